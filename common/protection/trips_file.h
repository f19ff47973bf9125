#pragma once
// Output/Trips.txt: the outputs that tripped and are not yet acknowledged,
// kept across a restart, so that a latched output stays latched. One line a
// tripped output, CR LF ended:
//
//   HV1 tripped 2026-12-17T10:48:14.250+01:00 current_mA=2.345 level_mA=2.000 time_s=0.500 serial=A1 port=1-2 interface=0
//
// (the time of the reading that tripped it, local with its offset; the
// current it read, the level it was over, the trip time that was set, with
// 3 decimals; where known, the supply output that tripped: its USB serial
// number, port and interface number, '%', '=', white space and other bytes
// as %XX, so that the latch follows that output to whichever channel it
// has). No line for an output: not tripped; an empty file: neither.
//
// Fail safe: a damaged latch never clears a trip. A line for an output that
// cannot be read whole still counts the output tripped (its record all 0,
// the time the epoch); a line that names no output counts both tripped.
#include <optional>
#include <string>

#include "output_state.h"

namespace kolvane {

// The whole file for `trips` (output 0 is HV1); empty when neither tripped.
std::string FormatTripsFile(const std::optional<TripRecord> (&trips)[2]);

// Sets `trips` from the file `bytes`: each output tripped by a line for it,
// every other one not tripped. '#' comment lines and blank lines are
// skipped; LF or CR LF ends a line.
void ParseTripsFile(const std::string& bytes, std::optional<TripRecord> (&trips)[2]);

}  // namespace kolvane
