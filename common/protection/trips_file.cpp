#include "trips_file.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "iso_local_time.h"
#include "plain_text.h"

namespace kolvane {
namespace {

constexpr int kOutputs = 2;

std::string OutputName(int output) { return "HV" + std::to_string(output + 1); }

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0;;) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return words;
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
}

// The number after `name=` in `word`; false when `word` is not that.
bool Field(std::string_view word, std::string_view name, double& value) {
  return word.size() > name.size() && word.substr(0, name.size()) == name && word[name.size()] == '=' &&
         ReadPlainNumber(word.substr(name.size() + 1), value) && std::isfinite(value);
}

// The record of a whole line's words after its output's name; false when
// they are not one.
bool ReadRecord(const std::vector<std::string_view>& words, TripRecord& record) {
  if (words.size() != 6 || words[1] != "tripped") return false;
  const std::optional<WallClock::time_point> time = ParseIsoLocalTime(words[2]);
  if (!time) return false;
  record.time = *time;
  return Field(words[3], "current_mA", record.current_milliamps) &&
         Field(words[4], "level_mA", record.level_milliamps) && Field(words[5], "time_s", record.seconds);
}

}  // namespace

std::string FormatTripsFile(const std::optional<TripRecord> (&trips)[2]) {
  std::string text;
  for (int output = 0; output < kOutputs; ++output) {
    if (!trips[output]) continue;
    const TripRecord& trip = *trips[output];
    text += OutputName(output) + " tripped " + IsoLocalTime(trip.time) +
            " current_mA=" + PlainNumber(trip.current_milliamps, 3) +
            " level_mA=" + PlainNumber(trip.level_milliamps, 3) + " time_s=" + PlainNumber(trip.seconds, 3) + "\r\n";
  }
  return text;
}

void ParseTripsFile(const std::string& bytes, std::optional<TripRecord> (&trips)[2]) {
  bool read_whole[kOutputs] = {};
  for (std::optional<TripRecord>& trip : trips) trip.reset();
  for (const std::string_view line : TextLines(bytes)) {
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0].front() == '#') continue;
    int named = -1;
    for (int output = 0; output < kOutputs; ++output) {
      if (words[0] == OutputName(output)) named = output;
    }
    for (int output = 0; output < kOutputs; ++output) {
      if (named >= 0 && output != named) continue;
      TripRecord record;
      // A whole record wins over a damaged one: either way the output is
      // tripped.
      if (named >= 0 && ReadRecord(words, record)) {
        trips[output] = record;
        read_whole[output] = true;
      } else if (!read_whole[output]) {
        trips[output] = TripRecord();
      }
    }
  }
}

}  // namespace kolvane
