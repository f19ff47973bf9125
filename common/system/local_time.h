#pragma once
// Local time as the system keeps it (its time zone and daylight-saving
// rules), for the times the programs write with their offset from UTC.
#include <ctime>

namespace kolvane {

// Seconds east of UTC of local time at `t`; 0 when the system cannot tell.
long SystemUtcOffset(std::time_t t);

}  // namespace kolvane
