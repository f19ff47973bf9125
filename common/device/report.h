#pragma once
// One HID report as it crosses the wire in either direction.
//
//   @0       length 1   report ID, always 0x00 (the supply uses no report numbers)
//   @1..64   length 64  payload
#include <array>
#include <cstddef>
#include <cstdint>

namespace kolvane {

constexpr std::size_t kReportLength = 65;
using Report = std::array<std::uint8_t, kReportLength>;

}  // namespace kolvane
