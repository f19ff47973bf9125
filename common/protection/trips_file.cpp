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

// A serial number or port as one word: '%', '=', white space and bytes
// outside printable ASCII as %XX.
std::string Escaped(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (c > ' ' && c < 0x7F && c != '%' && c != '=') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text after `name=` in `word`, unescaped; false when `word` is not that.
bool TextField(std::string_view word, std::string_view name, std::string& text) {
  if (word.size() <= name.size() || word.substr(0, name.size()) != name || word[name.size()] != '=') return false;
  text.clear();
  for (std::size_t i = name.size() + 1; i < word.size(); ++i) {
    if (word[i] != '%') {
      text += word[i];
      continue;
    }
    if (i + 2 >= word.size()) return false;
    const int high = HexDigit(word[i + 1]), low = HexDigit(word[i + 2]);
    if (high < 0 || low < 0) return false;
    text += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// The record of a whole line's words after its output's name; false when
// they are not one. The supply output's identity (three words) may follow;
// a record without it stays where its output's name puts it.
bool ReadRecord(const std::vector<std::string_view>& words, TripRecord& record) {
  if ((words.size() != 6 && words.size() != 9) || words[1] != "tripped") return false;
  const std::optional<WallClock::time_point> time = ParseIsoLocalTime(words[2]);
  if (!time) return false;
  record.time = *time;
  if (!Field(words[3], "current_mA", record.current_milliamps) ||
      !Field(words[4], "level_mA", record.level_milliamps) || !Field(words[5], "time_s", record.seconds)) {
    return false;
  }
  if (words.size() == 6) return true;
  double interface_number = 0;
  if (!TextField(words[6], "serial", record.output.serial) || !TextField(words[7], "port", record.output.port) ||
      !Field(words[8], "interface", interface_number)) {
    return false;
  }
  record.output.interface_number = static_cast<int>(interface_number);
  return true;
}

}  // namespace

std::string FormatTripsFile(const std::optional<TripRecord> (&trips)[2]) {
  std::string text;
  for (int output = 0; output < kOutputs; ++output) {
    if (!trips[output]) continue;
    const TripRecord& trip = *trips[output];
    text += OutputName(output) + " tripped " + IsoLocalTime(trip.time) +
            " current_mA=" + PlainNumber(trip.current_milliamps, 3) +
            " level_mA=" + PlainNumber(trip.level_milliamps, 3) + " time_s=" + PlainNumber(trip.seconds, 3);
    if (trip.output.Known()) {
      text += " serial=" + Escaped(trip.output.serial) + " port=" + Escaped(trip.output.port) +
              " interface=" + std::to_string(trip.output.interface_number);
    }
    text += "\r\n";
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
