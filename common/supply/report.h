#pragma once
// One of the supply's reports, as it crosses the wire in either direction:
// the HID layer's 65-byte report.
//
//   @0       length 1   report ID, always 0x00 (the supply uses no report numbers)
//   @1..64   length 64  payload
#include <cstddef>

#include "hid_report.h"

namespace kolvane {

constexpr std::size_t kReportLength = kHidReportLength;
using Report = HidReport;

}  // namespace kolvane
