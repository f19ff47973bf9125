#pragma once
// A station's payloads read back (station_payloads.h gives their bytes),
// for the board. Each gives nothing for bytes that are not that payload as
// a station writes it: not JSON, a field missing or of another type, a
// number out of its range. Never an exception.
#include <cstdint>
#include <optional>
#include <string>

#include "output_state.h"
#include "reading.h"

namespace kolvane {

struct ReadingNews {
  Reading reading;
  std::uint64_t seq = 0;
};
// {"time":"...","current_mA":1.234,"voltage_V":1500,"status":3,"seq":17}
std::optional<ReadingNews> ReadReadingPayload(const std::string& payload);

// {"state":"tripped","target_V":0,"text":"...","trip":{"time":"...",
// "current_mA":2.345,"level_mA":2,"seconds":0.5}}; the text is the
// station's, in its language and time zone, and is not read: the board says
// it again from the fields.
std::optional<OutputView> ReadStatePayload(const std::string& payload);

// {"keep_alive_s":30}: the keep-alive period, 1 s to an hour.
std::optional<int> ReadHeartbeatPayload(const std::string& payload);

}  // namespace kolvane
