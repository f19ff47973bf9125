#pragma once
// What a station publishes, as bytes. JSON for people's tools and the board;
// InfluxDB line protocol for Telegraf's MQTT consumer, which takes it as it
// is. Times are local with their offset from UTC (IsoLocalTime), numbers
// use '.', whatever the locale.
//
//   reading     {"time":"2026-12-17T17:02:03.123+01:00","current_mA":1.234,
//                "voltage_V":1500,"status":3,"seq":17}
//   state       {"state":"tripped","target_V":0,"text":"Tripped: ...",
//                "trip":{"time":"...","current_mA":2.345,"level_mA":2,
//                        "seconds":0.5}}
//               state is one of off, ramping_up, on, ramping_down, tripped;
//               trip only when tripped
//   protection  {"HV1":{"limit_V":3100,"ramp_up_V_per_s":0,
//                "ramp_down_V_per_s":0,"trip_mA":0,"trip_time_s":0,
//                "stop":"at once"},"HV2":{...}}
//   event       {"time":"...","text":"HV 1: On"}, and for readings not kept
//               while the broker was away, "gap":{"output":1,
//               "first_seq":120,"last_seq":3719}; for events and answers
//               not kept, "notices_not_kept":12
//   influx      kolvane_reading,station=bench-3,output=1 current_mA=1.234,
//               voltage_V=1500i,status=3i,seq=17i 1797526923123000000
//
// seq counts an output's readings from 1 at the program's start, so a
// reader tells a missing reading from one not yet taken.
#include <wx/string.h>

#include <cstdint>
#include <string>

#include "iso_local_time.h"
#include "output_state.h"
#include "protection_setting.h"
#include "reading.h"

namespace kolvane {

std::string ReadingPayload(const Reading& reading, std::uint64_t seq, const UtcOffset& offset = SystemUtcOffset);
std::string StatePayload(const OutputView& view, const UtcOffset& offset = SystemUtcOffset);
std::string ProtectionPayload(const ProtectionSettings& settings);
std::string EventPayload(WallClock::time_point time, const wxString& text, const UtcOffset& offset = SystemUtcOffset);
// {"keep_alive_s":30}: the station is there, and is to be taken as gone
// when not heard for 1.5 such periods.
std::string HeartbeatPayload(int keep_alive_seconds);
// Readings first_seq to last_seq of `channel` were not kept.
std::string GapPayload(WallClock::time_point time, int channel, std::uint64_t first_seq, std::uint64_t last_seq,
                       const UtcOffset& offset = SystemUtcOffset);
// `count` notices (events, answers to commands) were not kept.
std::string NoticesNotKeptPayload(WallClock::time_point time, std::uint64_t count,
                                  const UtcOffset& offset = SystemUtcOffset);
std::string InfluxLine(const std::string& station, int channel, const Reading& reading, std::uint64_t seq);

// The words of the "state" field.
const char* StateWord(OutputState state);

}  // namespace kolvane
