/*
 * Converts the protection settings of both outputs to and from "HV1.key = value" text. One table,
 * kKeys, drives both directions: the writer walks it for each output, and the parser looks each
 * name up in it, then checks and stores the value by the key's kind. Parsing starts from settings
 * the caller gives and changes them line by line, so a bad line costs only itself and leaves a
 * problem text behind.
 */
#include "protection_file.h"

#include <wx/intl.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "plain_text.h"

namespace kolvane {
namespace {

constexpr const char* kFileName = "Protection.txt";
constexpr int kOutputs = 2;

// One key of an output's six: its name after "HV1.", and how its value is
// read, checked and written.
enum class Kind { kLimit, kNumber, kStop };
// For a kNumber key, `number` points to the member that holds the value, so one code path serves
// all such keys. The other kinds leave it null and must not go through it.
struct Key {
  const char* name;
  Kind kind;
  double ProtectionSetting::*number;  // kNumber's member
  double max;                         // kNumber's largest value
};
// The order here is the order of the lines written for each output. A new kNumber key needs only a
// row; a new kind also needs a case in ValueText, SetValue and RangeText.
const Key kKeys[] = {
    {"limit_V", Kind::kLimit, nullptr, kMaxSetPointVolts},
    {"ramp_up_V_per_s", Kind::kNumber, &ProtectionSetting::ramp_up_volts_per_second, kMaxRampVoltsPerSecond},
    {"ramp_down_V_per_s", Kind::kNumber, &ProtectionSetting::ramp_down_volts_per_second, kMaxRampVoltsPerSecond},
    {"trip_mA", Kind::kNumber, &ProtectionSetting::trip_milliamps, kMaxTripMilliamps},
    {"trip_time_s", Kind::kNumber, &ProtectionSetting::trip_seconds, kMaxTripSeconds},
    {"stop", Kind::kStop, nullptr, 0},
};

// SetValue compares against these same words, so what is written reads back. They stay
// untranslated for that reason.
const char* StopText(StopMode stop) { return stop == StopMode::kRampDown ? "ramp down" : "at once"; }

std::string ValueText(const Key& key, const ProtectionSetting& setting) {
  switch (key.kind) {
    case Kind::kLimit: return std::to_string(setting.limit_volts);
    case Kind::kNumber: return PlainNumber(setting.*key.number);
    case Kind::kStop: return StopText(setting.stop);
  }
  return std::string();
}

// Sets the key's value from `text`; false, leaving `setting` alone, when
// the text is not a value the key takes.
bool SetValue(const Key& key, std::string_view text, ProtectionSetting& setting) {
  switch (key.kind) {
    case Kind::kLimit: {
      unsigned volts = 0;
      const char* const last = text.data() + text.size();
      const std::from_chars_result read = std::from_chars(text.data(), last, volts);
      // Parsing into an unsigned refuses a minus sign, and "300.5" stops at the '.', short of the
      // end. The range is checked before the cast to 16 bits, which would otherwise wrap a large
      // number into a small limit.
      if (text.empty() || read.ec != std::errc() || read.ptr != last || volts > kMaxSetPointVolts) return false;
      setting.limit_volts = static_cast<std::uint16_t>(volts);
      return true;
    }
    case Kind::kNumber: {
      double value = 0;
      // Parsed into a local first, so that a refused value never reaches the setting.
      if (!ReadPlainNumber(text, value) || !std::isfinite(value) || value < 0 || value > key.max) return false;
      setting.*key.number = value == 0 ? 0 : value;  // "-0" is 0
      return true;
    }
    case Kind::kStop:
      for (const StopMode stop : {StopMode::kAtOnce, StopMode::kRampDown}) {
        if (text == StopText(stop)) {
          setting.stop = stop;
          return true;
        }
      }
      return false;
  }
  return false;
}

// What the key takes, for the problem text.
wxString RangeText(const Key& key) {
  switch (key.kind) {
    case Kind::kLimit: return wxString::Format(_("a whole number from 0 to %d"), int{kMaxSetPointVolts});
    case Kind::kNumber: return wxString::Format(_("a number from 0 to %s"), wxString::FromUTF8(PlainNumber(key.max)));
    case Kind::kStop: return _("\"at once\" or \"ramp down\"");
  }
  return wxString();
}

// Which output and key `name` is ("HV2.trip_mA"); false for none.
bool FindKey(std::string_view name, int& output, const Key*& key) {
  // For "HV2.trip_mA" the pass with output 1 matches the prefix "HV2." and looks up "trip_mA".
  // When nothing matches, output ends at kOutputs, past the last one, so it must not be used as an
  // index after false.
  for (output = 0; output < kOutputs; ++output) {
    const std::string prefix = "HV" + std::to_string(output + 1) + ".";
    if (name.substr(0, prefix.size()) != prefix) continue;
    for (const Key& candidate : kKeys) {
      if (name.substr(prefix.size()) == candidate.name) {
        key = &candidate;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::string FormatProtectionFile(const ProtectionSettings& settings) {
  std::string text =
      "# Protection of the supply outputs, HV1 and HV2.\r\n"
      "# limit_V: no set-point above it, in volts (a whole number, 0 to 3100).\r\n"
      "# ramp_up_V_per_s, ramp_down_V_per_s: how fast the set-point moves, in\r\n"
      "#   volts a second; 0 jumps.\r\n"
      "# trip_mA, trip_time_s: a current above trip_mA (milliamps) for longer\r\n"
      "#   than trip_time_s (seconds) switches the output off until the trip is\r\n"
      "#   acknowledged; 0 mA is no trip.\r\n"
      "# stop: how a Stop switches the output off: at once, or ramp down.\r\n"
      "# Numbers use a '.' for decimals.\r\n";
  for (int output = 0; output < kOutputs; ++output) {
    for (const Key& key : kKeys) {
      text += "HV" + std::to_string(output + 1) + "." + key.name + " = " +
              ValueText(key, settings.output[output]) + "\r\n";
    }
  }
  return text;
}

ProtectionFileReading ParseProtectionFile(const std::string& bytes, const ProtectionSettings& start_from) {
  // A key that the file leaves out keeps its value from start_from.
  ProtectionFileReading reading{start_from, {}};
  for (const ContentLine& line : ContentLines(bytes)) {
    const int number = line.number;
    const std::string_view content = line.text;
    const std::size_t equals = content.find('=');
    int output = 0;
    const Key* key = nullptr;
    if (equals == std::string_view::npos || !FindKey(TrimmedText(content.substr(0, equals)), output, key)) {
      reading.problems.push_back(wxString::Format(_("%s line %d: \"%s\" is not understood; it changes nothing"),
                                                  kFileName, number, ShownLine(content)));
      continue;
    }
    ProtectionSetting& setting = reading.settings.output[output];
    // Lines apply in order, so when a key appears twice the later valid one wins.
    if (!SetValue(*key, TrimmedText(content.substr(equals + 1)), setting)) {
      // SetValue left the setting alone, so ValueText here gives the value still in force: the one
      // from start_from or from an earlier line.
      reading.problems.push_back(wxString::Format(_("%s line %d: \"%s\" is not understood (%s takes %s); HV %d keeps %s"),
                                                  kFileName, number, ShownLine(content), key->name, RangeText(*key),
                                                  output + 1, wxString::FromUTF8(ValueText(*key, setting))));
    }
  }
  return reading;
}

}  // namespace kolvane
