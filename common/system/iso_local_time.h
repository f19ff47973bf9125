#pragma once
// Times as the programs write them for people and scripts: ISO 8601, local
// time with its offset from UTC, computed without the C library's time zone
// or locale state (safe on any thread).
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "local_time.h"

namespace kolvane {

// Seconds east of UTC of local time at `t`: the system's (SystemUtcOffset,
// local_time.h) or, in tests, a zone of their own.
using UtcOffset = std::function<long(std::time_t t)>;

// "2026-12-16T16:40:01.250+01:00": `time` in the local time `offset` gives.
std::string IsoLocalTime(std::chrono::system_clock::time_point time, const UtcOffset& offset = SystemUtcOffset);

// The moment a text IsoLocalTime gives stands for, its offset included, to
// the millisecond: IsoLocalTime's exact form ("2026-12-16T16:40:01.250+01:00",
// or "Z" for +00:00). Nothing for any other text or a date that does not
// exist.
std::optional<std::chrono::system_clock::time_point> ParseIsoLocalTime(std::string_view text);

}  // namespace kolvane
