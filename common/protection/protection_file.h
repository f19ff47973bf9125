#pragma once
// Protection.txt: each output's protection as plain text, for a person in an
// editor and a script alike:
//
//   # (comment lines, saying the units and what 0 means)
//   HV1.limit_V = 3100
//   HV1.ramp_up_V_per_s = 0
//   HV1.ramp_down_V_per_s = 0
//   HV1.trip_mA = 0
//   HV1.trip_time_s = 0
//   HV1.stop = at once
//   HV2.limit_V = 3100
//   ... (the same six for HV2)
//
// Written with CR LF line ends; read with LF or CR LF, a UTF-8 byte-order
// mark ignored, '#' comment lines and blank lines skipped, spaces and tabs
// around a key and a value ignored. Keys are case-sensitive. Numbers use a
// '.' whatever the locale. `stop` is "at once" or "ramp down".
//
// Each number is written in the shortest form that reads back as exactly
// the same value, so ParseProtectionFile(FormatProtectionFile(x)) gives x
// for every valid x; a value set with at most 3 decimals (the window's
// precision) is written with just those ("2.345", "0.5", "10").
#include <wx/string.h>

#include <string>
#include <vector>

#include "protection_setting.h"

namespace kolvane {

// The largest values the file takes (limit_V: kMaxSetPointVolts, a whole
// number). A ramp of 10000 V/s crosses the whole range in a third of a
// second; 65.535 mA is the most a reading can show; an hour is longer than
// any trip time that still protects.
constexpr double kMaxRampVoltsPerSecond = 10000;
constexpr double kMaxTripMilliamps = 65.535;
constexpr double kMaxTripSeconds = 3600;

// The whole file for `settings`, comment included.
std::string FormatProtectionFile(const ProtectionSettings& settings);

struct ProtectionFileReading {
  ProtectionSettings settings;
  // One text per line not understood or value refused, in file order, for
  // the user ("Protection.txt line 4: ...; HV 1 keeps 3100").
  std::vector<wxString> problems;
};

// The settings the file `bytes` gives: `start_from`, with each value that a
// valid line sets (a later line for the same key wins). A line not
// understood, or a value out of its range, leaves its value as in
// `start_from` and is told in `problems`.
ProtectionFileReading ParseProtectionFile(const std::string& bytes, const ProtectionSettings& start_from);

}  // namespace kolvane
