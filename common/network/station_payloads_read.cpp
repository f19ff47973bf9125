/*
 * Reads a station's JSON back into readings, output views and keep-alive periods, taking nothing
 * on trust. Each reader first gets an object from the bytes, then takes its fields through helpers
 * that check type and range and give an empty optional on any mismatch. One bad field that is read
 * refuses the whole payload, and fields that are not asked for are ignored.
 */
#include "station_payloads_read.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <nlohmann/json.hpp>

#include "iso_local_time.h"
#include "station_payloads.h"

namespace kolvane {
namespace {

using Json = nlohmann::json;

// The object `payload` holds, or a discarded value.
Json Object(const std::string& payload) {
  // Without exceptions, a parse error gives a discarded value. Valid JSON that is no object, such
  // as 5 or [1], is turned into the same, so callers need one test for both.
  Json json = Json::parse(payload, nullptr, /*allow_exceptions=*/false);
  return json.is_object() ? json : Json(Json::value_t::discarded);
}

// `json[key]` when it is a JSON whole number from `low` to `high`.
std::optional<std::int64_t> Whole(const Json& json, const char* key, std::int64_t low, std::int64_t high) {
  const auto found = json.find(key);
  if (found == json.end()) return std::nullopt;
  std::int64_t number = 0;
  if (found->is_number_unsigned()) {
    const std::uint64_t value = found->get<std::uint64_t>();
    // Compared while still unsigned: 18446744073709551615 cast first would become -1 and could
    // pass a range that allows negatives. `high` itself must not be negative, or this cast would
    // make it huge.
    if (value > static_cast<std::uint64_t>(high)) return std::nullopt;
    number = static_cast<std::int64_t>(value);
  } else if (found->is_number_integer()) {
    number = found->get<std::int64_t>();
  } else {
    // A number written with a fraction or exponent is stored as floating point and ends here, so
    // 1500.0 is refused where 1500 is taken.
    return std::nullopt;
  }
  if (number < low || number > high) return std::nullopt;
  return number;
}

// `json[key]` when it is a finite JSON number from `low` to `high`.
std::optional<double> Number(const Json& json, const char* key, double low, double high) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  // NaN would pass both comparisons, as each is false for it; isfinite stops it.
  if (!std::isfinite(value) || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<WallClock::time_point> Time(const Json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_string()) return std::nullopt;
  return ParseIsoLocalTime(found->get_ref<const std::string&>());
}

// Every state that can be read back. One that StateWord can write but that is missing here would
// be refused by ReadStatePayload.
constexpr OutputState kStates[] = {OutputState::kOff, OutputState::kRampingUp, OutputState::kOn,
                                   OutputState::kRampingDown, OutputState::kTripped};

}  // namespace

std::optional<ReadingNews> ReadReadingPayload(const std::string& payload) {
  const Json json = Object(payload);
  if (json.is_discarded()) return std::nullopt;
  const auto time = Time(json, "time");
  // Counts of 0.001 mA in 16 bits.
  const auto current = Number(json, "current_mA", 0, 65.535);
  const auto voltage = Whole(json, "voltage_V", 0, 0xFFFF);
  const auto status = Whole(json, "status", 0, 0xFF);
  // The upper limits of these fields are what makes the narrowing casts below lossless; a wider
  // range needs a wider field in Reading.
  const auto seq = Whole(json, "seq", 1, INT64_MAX);
  if (!time || !current || !voltage || !status || !seq) return std::nullopt;
  ReadingNews news;
  news.reading.time = *time;
  // Rounded, not cut off: a product a hair under 1234 must give 1234 counts, not 1233. The limit
  // of 65.535 mA gives 65535, the most that 16 bits hold.
  news.reading.current_counts = static_cast<std::uint16_t>(std::lround(*current * 1000));
  news.reading.voltage = static_cast<std::uint16_t>(*voltage);
  news.reading.status = static_cast<std::uint8_t>(*status);
  news.seq = static_cast<std::uint64_t>(*seq);
  return news;
}

std::optional<OutputView> ReadStatePayload(const std::string& payload) {
  const Json json = Object(payload);
  if (json.is_discarded()) return std::nullopt;
  const auto word = json.find("state");
  if (word == json.end() || !word->is_string()) return std::nullopt;
  OutputView view;
  const auto state = std::find_if(std::begin(kStates), std::end(kStates),
                                  [&](OutputState s) { return word->get_ref<const std::string&>() == StateWord(s); });
  if (state == std::end(kStates)) return std::nullopt;
  view.state = *state;
  const auto target = Whole(json, "target_V", -0xFFFF, 0xFFFF);
  if (!target) return std::nullopt;
  view.target_volts = static_cast<int>(*target);
  if (view.state != OutputState::kTripped) return view;
  // A trip without its reason is still a trip.
  const auto trip = json.find("trip");
  if (trip == json.end()) return view;
  // A missing "trip" is allowed, but one that is there must be complete, or the whole state is
  // refused.
  if (!trip->is_object()) return std::nullopt;
  const auto time = Time(*trip, "time");
  const auto current = Number(*trip, "current_mA", 0, 1e6);
  const auto level = Number(*trip, "level_mA", 0, 1e6);
  const auto seconds = Number(*trip, "seconds", 0, 1e6);
  if (!time || !current || !level || !seconds) return std::nullopt;
  // The payload does not name the device, so the record gets a default identity.
  view.trip = TripRecord{*time, *current, *level, *seconds, DeviceIdentity()};
  return view;
}

std::optional<int> ReadHeartbeatPayload(const std::string& payload) {
  const Json json = Object(payload);
  if (json.is_discarded()) return std::nullopt;
  const auto seconds = Whole(json, "keep_alive_s", 1, 3600);
  if (!seconds) return std::nullopt;
  return static_cast<int>(*seconds);
}

}  // namespace kolvane
