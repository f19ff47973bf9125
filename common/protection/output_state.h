#pragma once
// What an output is doing, as the window shows it beside the output's
// readings and a screen reader speaks it, and as the event log records each
// change:
//   Off                  switched off (at start, after a Stop)
//   Ramping up to N V    the set-point moves away from 0 V toward N V (N
//                        carries the polarity's sign: -1500 V)
//   On                   switched on, at its set-point
//   Ramping down         the set-point moves toward 0 V (a lower set-point,
//                        a polarity change, a Stop that ramps down)
//   Tripped              switched off by an over-current and latched: no Go
//                        and no Set reach it until someone acknowledges the
//                        trip in the window
#include <wx/string.h>

#include <optional>

#include "device_link.h"
#include "reading.h"

namespace kolvane {

enum class OutputState { kOff, kRampingUp, kOn, kRampingDown, kTripped };

// Why an output tripped: the reading that tripped it, when, and the level
// it was over for how long. Kept across a restart (the trips file).
struct TripRecord {
  WallClock::time_point time;  // the reading that tripped it
  double current_milliamps = 0;
  double level_milliamps = 0;
  double seconds = 0;  // the trip time that was set
  // The supply output that tripped, so that the latch follows it to
  // whichever channel it has after discovery; unknown for a record that
  // could not be read.
  DeviceIdentity output;
};

struct OutputView {
  OutputState state = OutputState::kOff;
  // Ramping up: where to, in volts, negative for a negative polarity.
  int target_volts = 0;
  // Tripped: why.
  std::optional<TripRecord> trip;

  bool operator==(const OutputView& other) const {
    return state == other.state && target_volts == other.target_volts && trip.has_value() == other.trip.has_value() &&
           (!trip || (trip->time == other.trip->time && trip->current_milliamps == other.trip->current_milliamps));
  }
  bool operator!=(const OutputView& other) const { return !(*this == other); }
};

}  // namespace kolvane
