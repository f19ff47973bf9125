#pragma once
// One HID report as the layer moves it, in either direction: the report-ID
// byte, then the 64 bytes of the report itself.
//
//   @0       length 1   report ID (0x00 for a device that uses no report numbers)
//   @1..64   length 64  payload
#include <array>
#include <cstddef>
#include <cstdint>

namespace kolvane {

constexpr std::size_t kHidReportLength = 65;
using HidReport = std::array<std::uint8_t, kHidReportLength>;

}  // namespace kolvane
