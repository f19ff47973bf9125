#pragma once
// The chart's readings as a CSV file for a spreadsheet or a script:
//   time,channel,current_mA,voltage_V,status
//   2026-12-16T16:40:01.250+01:00,1,1.234,1500,3
// One line per reading, both channels in time order (channel 1 first at the
// same time), CR LF after each line; where the clock was set back, each
// channel's lines stay in the order its readings came, placed where the
// chart puts them. The time is the clock's when the reading was taken, ISO
// 8601, local time with its offset from UTC; the current has three decimals
// after a '.' whatever the locale, as in the logs.
#include <string>

#include "iso_local_time.h"
#include "reading_history.h"

namespace kolvane {

std::string ReadingsCsv(const ReadingHistory& history, const UtcOffset& offset = SystemUtcOffset);

}  // namespace kolvane
