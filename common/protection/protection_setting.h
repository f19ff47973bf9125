#pragma once
// How each supply output is protected: a voltage limit of our own below the
// supply's, ramps for the set-point, an over-current trip, and how a Stop
// switches the output off. The defaults protect nothing beyond what the
// programs always did (set-points jump, no trip, 3100 V), so a lab that
// never sets them sees no change.
#include <cstdint>

#include "report_layout.h"

namespace kolvane {

// How a Stop (the button, a settings file's 'C', the menu) switches an
// output off. Quitting and a trip always switch off at once.
enum class StopMode : std::uint8_t {
  kAtOnce,    // 'C' at once
  kRampDown,  // the set-point ramps down to 0 V at the ramp-down rate, then 'C'
};

struct ProtectionSetting {
  // No set-point above this is sent; one asked for is refused, never cut.
  // At most kMaxSetPointVolts.
  std::uint16_t limit_volts = kMaxSetPointVolts;
  // Volts per second the set-point may move up (away from 0 V) and down
  // (toward 0 V); 0 jumps, as a set-point always did.
  double ramp_up_volts_per_second = 0;
  double ramp_down_volts_per_second = 0;
  // A current above trip_milliamps for longer than trip_seconds switches
  // the output off and latches it; 0 mA is no trip.
  double trip_milliamps = 0;
  double trip_seconds = 0;
  StopMode stop = StopMode::kAtOnce;

  bool operator==(const ProtectionSetting& other) const {
    return limit_volts == other.limit_volts && ramp_up_volts_per_second == other.ramp_up_volts_per_second &&
           ramp_down_volts_per_second == other.ramp_down_volts_per_second &&
           trip_milliamps == other.trip_milliamps && trip_seconds == other.trip_seconds && stop == other.stop;
  }
  bool operator!=(const ProtectionSetting& other) const { return !(*this == other); }
};

// Both outputs: output 0 is "HV 1".
struct ProtectionSettings {
  ProtectionSetting output[2];

  bool operator==(const ProtectionSettings& other) const {
    return output[0] == other.output[0] && output[1] == other.output[1];
  }
  bool operator!=(const ProtectionSettings& other) const { return !(*this == other); }
};

}  // namespace kolvane
