/*
 * Turns a station's readings, states, settings, events and heartbeats into the text published for
 * them. No function keeps state between calls: the JSON ones fill an object in the order its
 * fields are to appear, which ordered_json keeps, while InfluxLine joins its text by hand.
 * Channels count from 0 in the arguments and from 1 in what goes out.
 */
#include "station_payloads.h"

#include <wx/intl.h>

#include <nlohmann/json.hpp>

#include "output_state_text.h"
#include "reading_text.h"

namespace kolvane {
namespace {

using Json = nlohmann::ordered_json;

// Compact, and never an exception for text that is not UTF-8: such bytes
// become U+FFFD.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Influx's tag values escape commas, equal signs and spaces.
std::string InfluxTag(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == ',' || c == '=' || c == ' ' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

const char* StateWord(OutputState state) {
  // ReadStatePayload finds a state by comparing with these same words, so a word changed here is
  // no longer understood by a board built before the change.
  switch (state) {
    case OutputState::kOff: return "off";
    case OutputState::kRampingUp: return "ramping_up";
    case OutputState::kOn: return "on";
    case OutputState::kRampingDown: return "ramping_down";
    case OutputState::kTripped: return "tripped";
  }
  // Reached only by a value with no case above. The switch has no default, so that a compiler can
  // warn of a state without a word.
  return "off";
}

std::string ReadingPayload(const Reading& reading, std::uint64_t seq, const UtcOffset& offset) {
  Json json = Json::object();
  json["time"] = IsoLocalTime(reading.time, offset);
  json["current_mA"] = reading.CurrentMilliamps();  // written shortest: 1234 counts give 1.234
  json["voltage_V"] = reading.voltage;
  json["status"] = reading.status;
  json["seq"] = seq;
  return Dump(json);
}

std::string StatePayload(const OutputView& view, const UtcOffset& offset) {
  Json json = Json::object();
  json["state"] = StateWord(view.state);
  json["target_V"] = view.target_volts;
  json["text"] = OutputStateText(view, offset).utf8_string();
  // A view may be tripped and hold no record; the payload then has no "trip", which
  // ReadStatePayload accepts.
  if (view.state == OutputState::kTripped && view.trip) {
    json["trip"] = {{"time", IsoLocalTime(view.trip->time, offset)},
                    {"current_mA", view.trip->current_milliamps},
                    {"level_mA", view.trip->level_milliamps},
                    {"seconds", view.trip->seconds}};
  }
  return Dump(json);
}

std::string ProtectionPayload(const ProtectionSettings& settings) {
  Json json = Json::object();
  for (int output = 0; output < 2; ++output) {
    const ProtectionSetting& setting = settings.output[output];
    json["HV" + std::to_string(output + 1)] = {{"limit_V", setting.limit_volts},
                                               {"ramp_up_V_per_s", setting.ramp_up_volts_per_second},
                                               {"ramp_down_V_per_s", setting.ramp_down_volts_per_second},
                                               {"trip_mA", setting.trip_milliamps},
                                               {"trip_time_s", setting.trip_seconds},
                                               {"stop", setting.stop == StopMode::kRampDown ? "ramp down" : "at once"}};
  }
  return Dump(json);
}

std::string EventPayload(WallClock::time_point time, const wxString& text, const UtcOffset& offset) {
  return Dump(Json{{"time", IsoLocalTime(time, offset)}, {"text", text.utf8_string()}});
}

std::string GapPayload(WallClock::time_point time, int channel, std::uint64_t first_seq, std::uint64_t last_seq,
                       const UtcOffset& offset) {
  // The sentence is translated, so programs should take the numbers from "gap" below. The casts
  // make the arguments match %llu where uint64_t is unsigned long.
  const wxString text = wxString::Format(_("HV %d: readings %llu to %llu were not kept while the broker was away"),
                                         channel + 1, static_cast<unsigned long long>(first_seq),
                                         static_cast<unsigned long long>(last_seq));
  Json json{{"time", IsoLocalTime(time, offset)}, {"text", text.utf8_string()}};
  json["gap"] = {{"output", channel + 1}, {"first_seq", first_seq}, {"last_seq", last_seq}};
  return Dump(json);
}

std::string NoticesNotKeptPayload(WallClock::time_point time, std::uint64_t count, const UtcOffset& offset) {
  const wxString text =
      wxString::Format(wxPLURAL("%llu event or answer to a command was not kept while the broker was away or slow",
                                "%llu events and answers to commands were not kept while the broker was away or slow",
                                count),
                       static_cast<unsigned long long>(count));
  Json json{{"time", IsoLocalTime(time, offset)}, {"text", text.utf8_string()}};
  json["notices_not_kept"] = count;
  return Dump(json);
}

std::string InfluxLine(const std::string& station, int channel, const Reading& reading, std::uint64_t seq) {
  const long long nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(reading.time.time_since_epoch()).count();
  // Tags stand before the first bare space, fields after it, the timestamp last. An i marks a
  // whole number; current_mA has none and is stored as a float. Influx refuses a field whose type
  // differs from the one it already stores, so the suffixes must stay as they are.
  return "kolvane_reading,station=" + InfluxTag(station) + ",output=" + std::to_string(channel + 1) +
         " current_mA=" + CurrentText(reading) + ",voltage_V=" + std::to_string(reading.voltage) +
         "i,status=" + std::to_string(reading.status) + "i,seq=" + std::to_string(seq) + "i " +
         std::to_string(nanoseconds);
}

std::string HeartbeatPayload(int keep_alive_seconds) {
  // A null value becomes an object at its first key. Plain dump() is enough here, as it throws
  // only for text that is not UTF-8, and this holds an ASCII key and a number.
  Json json;
  json["keep_alive_s"] = keep_alive_seconds;
  return json.dump();
}

}  // namespace kolvane
