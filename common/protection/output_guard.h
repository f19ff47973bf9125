#pragma once
// The protection of one supply output: where its set-point is and where a
// ramp takes it, whether it is on, and whether it tripped. It decides and
// remembers; it sends nothing itself. The channel engine asks it before
// every Go and Set and tells it what the supply took, on the supplies'
// thread; times come from the caller, so that a test sets them.
//
// A ramp moves the set-point in steps: each step at most the rate times the
// time since the step before went out (and never more than the rate times
// kRampStepPeriod, however late the step comes), rounded to whole volts.
// The time is counted from the moment the supply answered the step before
// (StepSent) to the moment the next one is worked out, just before it is
// sent: so the time between two steps on the wire is never shorter than the
// time their difference was worked out for, however long an exchange or
// the thread's turn took.
// A polarity change while the output is above 0 V ramps down to 0 V, switches
// the polarity there, and ramps up. A rate of 0 jumps, as set-points always
// did; with both rates 0 a Set goes out at once, as it always did.
//
// The set-point a ramp starts from is the last one the supply took; before
// any, the last reading's voltage (and its polarity bit); before that, 0 V.
#include <chrono>
#include <cstdint>
#include <optional>

#include "output_state.h"
#include "protection_setting.h"

namespace kolvane {

// What an 'S' report carries: volts, and the polarity byte as it is sent
// (any byte but 0 is positive).
struct SetPoint {
  std::uint16_t volts = 0;
  std::uint8_t polarity = 1;

  bool operator==(const SetPoint& other) const { return volts == other.volts && polarity == other.polarity; }
  bool operator!=(const SetPoint& other) const { return !(*this == other); }
};

// The steps of a ramp come this often (the station's settings tick).
constexpr std::chrono::milliseconds kRampStepPeriod{500};
// How early a reading may come and still count its full read period
// toward a trip time (the timers' jitter).
constexpr std::chrono::milliseconds kTripTimeSlack{50};
// A polarity change waits for a reading at most this far from 0 V, taken
// after the set-point reached 0 V, for at most kPolaritySwitchWait; then
// the ramp ends, holding at 0 V with the polarity it had.
constexpr std::uint16_t kPolaritySwitchVolts = 5;
constexpr std::chrono::seconds kPolaritySwitchWait{10};

class OutputGuard {
 public:
  using Clock = std::chrono::steady_clock;

  // Why a command does not reach the output.
  enum class Refusal {
    kNone,
    kTripped,    // latched: no Go and no Set until the trip is acknowledged
    kOverLimit,  // the set-point asked for is above the output's limit
  };

  // What a new protection asks of the output.
  struct Reconfigured {
    // A ramp under way went above the new limit: it ended where it is.
    bool ramp_ended = false;
    // The output is on above the new limit: the set-point it is to be
    // brought down to (the limit, at the polarity it has), which the
    // caller asks for as a Set (AskSet: a ramp at the ramp-down rate, or at
    // once).
    std::optional<SetPoint> down_to;
  };
  // The protection in force from now on. A ramp under way goes on at the
  // new rates, unless it goes above the new limit. A trip that is counting
  // starts again when its level or time changed.
  Reconfigured Configure(const ProtectionSetting& setting);
  const ProtectionSetting& setting() const { return setting_; }

  OutputView View() const;
  // Switched on, as far as it is known: an output whose 'C' was not
  // answered still is.
  bool On() const { return on_; }
  bool Tripped() const { return trip_.has_value(); }
  const std::optional<TripRecord>& trip() const { return trip_; }

  // Go and Set ask first.
  Refusal CheckGo() const;
  Refusal CheckSet(std::uint16_t volts) const;

  // Go: with a ramp up set, an output that is off is first given 0 V (at
  // this set-point, which keeps the polarity it will ramp at), so that it
  // comes on at 0 V and ramps. With a limit in force (below the supply's
  // own), an output that is off never comes on above it: unless the
  // set-point the supply holds is known (it took it in this run) and
  // within the limit, it is given 0 V first. The supply keeps its
  // set-point through a Stop and through our restart, so one we did not
  // see it take counts as over. Otherwise Go sends 'G' alone, as always.
  std::optional<SetPoint> SetPointBeforeGo() const;
  // The supply answered 'G': the output is on. A Set asked for while it was
  // off ramps from here.
  void SwitchedOn(Clock::time_point now);
  // The supply answered 'C' (a Stop, a trip): off; no ramp. A trip stays.
  void SwitchedOff();
  // A 'C' that was not answered: the ramp ends all the same.
  void Halt();
  // Another supply output is on this channel now (discovery): what was
  // known of the set-point and the output goes; a trip stays.
  void SupplyChanged();

  // A Set asked for `target` (checked already): what goes out now, if
  // anything. Without ramps, the target itself. With a ramp, nothing: the
  // ramp starts (or, under way, takes the new target); an output that is off
  // keeps the target for its Go.
  std::optional<SetPoint> AskSet(SetPoint target, Clock::time_point now);
  // The supply took `sent` (the echo of a Set or of a step).
  void Took(SetPoint sent);
  // A Set went out and was not answered: what the supply holds is not
  // known (a Go with a limit in force gives it 0 V first).
  void SetPointUnknown() { taken_.reset(); }

  bool Ramping() const { return on_ && ramp_target_.has_value(); }
  // The step due at `now`, if the output ramps: sent, the caller tells Took
  // and StepSent, or StepNotTaken.
  std::optional<SetPoint> NextStep(Clock::time_point now);
  // The supply answered the step at `answered`: the next step counts its
  // time from then.
  void StepSent(Clock::time_point answered);
  // A step that was not answered: the next one starts from the last set-point
  // the supply took.
  void StepNotTaken();

  // A Stop that ramps down first: true when this output ramps to 0 V now
  // (then 'C'); false when it is to be sent 'C' at once.
  bool BeginStopRamp(Clock::time_point now);
  bool StopRamping() const { return stopping_; }
  // Down to 0 V: the output is to be sent 'C'.
  bool StopRampDone() const { return stopping_ && !ramp_target_ && position_ == 0; }
  // A Go while it ramps down to stop: it holds where it is.
  void CancelStopRamp();

  // A reading (current in mA) at `now`: true when it trips the output now,
  // having been over the trip level for the trip time; `record` then says
  // why. The caller sends 'C' and latches the trip.
  bool TripsOn(double current_milliamps, std::uint16_t volts, bool positive, Clock::time_point now,
               WallClock::time_point wall, TripRecord& record);
  // Latched: off, no ramp, and refused every Go and Set until Acknowledge.
  void Latch(const TripRecord& record);
  void Acknowledge();

 private:
  // Where the set-point is now, as a ramp starts from it.
  SetPoint Present() const;
  double RateTowardZero() const { return setting_.ramp_down_volts_per_second; }
  double RateAwayFromZero() const { return setting_.ramp_up_volts_per_second; }

  ProtectionSetting setting_;
  bool on_ = false;
  std::optional<SetPoint> taken_;     // the last set-point the supply took
  std::optional<SetPoint> measured_;  // the last reading's voltage and polarity
  Clock::time_point measured_at_{};
  Clock::time_point at_zero_since_{};  // a polarity change's set-point reached 0 V
  // A ramp: where it goes, where it is (volts, exact, at `polarity_`) and
  // when it last stepped.
  std::optional<SetPoint> ramp_target_;
  double position_ = 0;
  std::uint8_t polarity_ = 1;
  Clock::time_point last_step_{};
  // A Set asked for while the output was off, with a ramp up set: the ramp
  // runs to it once Go has switched the output on at 0 V.
  std::optional<SetPoint> waiting_target_;
  bool stopping_ = false;
  std::optional<Clock::time_point> over_since_;
  std::optional<TripRecord> trip_;
};

}  // namespace kolvane
