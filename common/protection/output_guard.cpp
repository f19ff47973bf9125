#include "output_guard.h"

#include <algorithm>
#include <cmath>

namespace kolvane {
namespace {

bool Positive(std::uint8_t polarity) { return polarity != 0; }

double Seconds(OutputGuard::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::uint16_t WholeVolts(double volts) { return static_cast<std::uint16_t>(std::lround(volts)); }

}  // namespace

OutputGuard::Reconfigured OutputGuard::Configure(const ProtectionSetting& setting) {
  if (setting.trip_milliamps != setting_.trip_milliamps || setting.trip_seconds != setting_.trip_seconds) {
    over_since_.reset();
  }
  setting_ = setting;
  const std::uint16_t limit = setting_.limit_volts;
  Reconfigured asked;
  if (waiting_target_ && waiting_target_->volts > limit) waiting_target_.reset();
  if (ramp_target_ && ramp_target_->volts > limit) {
    ramp_target_.reset();  // holds at the last set-point the supply took
    asked.ramp_ended = true;
  }
  // A ramp still under way goes to a set-point within the limit: down to
  // it, if it is above.
  if (!on_ || ramp_target_) return asked;
  const SetPoint at = Present();
  if (at.volts > limit) asked.down_to = SetPoint{limit, at.polarity};
  return asked;
}

OutputView OutputGuard::View() const {
  OutputView view;
  if (trip_) {
    view.state = OutputState::kTripped;
    view.trip = trip_;
  } else if (!on_) {
    view.state = OutputState::kOff;
  } else if (!ramp_target_) {
    view.state = OutputState::kOn;
  } else {
    const SetPoint target = *ramp_target_;
    const bool away_from_zero =
        !stopping_ && Positive(target.polarity) == Positive(polarity_) && target.volts > position_;
    if (away_from_zero) {
      view.state = OutputState::kRampingUp;
      view.target_volts = Positive(target.polarity) ? target.volts : -static_cast<int>(target.volts);
    } else {
      view.state = OutputState::kRampingDown;
    }
  }
  return view;
}

OutputGuard::Refusal OutputGuard::CheckGo() const { return trip_ ? Refusal::kTripped : Refusal::kNone; }

OutputGuard::Refusal OutputGuard::CheckSet(std::uint16_t volts) const {
  if (trip_) return Refusal::kTripped;
  if (volts > setting_.limit_volts) return Refusal::kOverLimit;
  return Refusal::kNone;
}

SetPoint OutputGuard::Present() const {
  if (taken_) return *taken_;
  if (measured_) return *measured_;
  return SetPoint{0, 1};
}

std::optional<SetPoint> OutputGuard::SetPointBeforeGo() const {
  if (on_) return std::nullopt;
  if (RateAwayFromZero() > 0) return SetPoint{0, waiting_target_ ? waiting_target_->polarity : Present().polarity};
  const bool limited = setting_.limit_volts < kMaxSetPointVolts;
  if (!limited || (taken_ && taken_->volts <= setting_.limit_volts)) return std::nullopt;
  return SetPoint{0, Present().polarity};
}

void OutputGuard::SwitchedOn(Clock::time_point now) {
  on_ = true;
  if (!waiting_target_) return;
  const SetPoint from = Present();
  position_ = from.volts;
  polarity_ = from.polarity;
  last_step_ = now;
  ramp_target_ = waiting_target_;
  waiting_target_.reset();
}

void OutputGuard::SwitchedOff() {
  on_ = false;
  Halt();
  waiting_target_.reset();
}

void OutputGuard::Halt() {
  ramp_target_.reset();
  stopping_ = false;
}

void OutputGuard::SupplyChanged() {
  Halt();
  waiting_target_.reset();
  taken_.reset();
  measured_.reset();
}

std::optional<SetPoint> OutputGuard::AskSet(SetPoint target, Clock::time_point now) {
  waiting_target_.reset();
  if (!on_) {
    // Sent now, the set-point would be where the output jumps to at Go.
    if (RateAwayFromZero() <= 0) return target;
    waiting_target_ = target;
    return std::nullopt;
  }
  // From where a ramp under way is, or from the set-point the supply took.
  const SetPoint from = ramp_target_ ? SetPoint{WholeVolts(position_), polarity_} : Present();
  const bool flip = Positive(from.polarity) != Positive(target.polarity) && from.volts > 0;
  const bool down = flip || target.volts < from.volts;
  const bool up = flip ? target.volts > 0 : target.volts > from.volts;
  if (!(down && RateTowardZero() > 0) && !(up && RateAwayFromZero() > 0)) {
    ramp_target_.reset();
    return target;  // no rate to keep to: it jumps, as a set-point always did
  }
  if (!ramp_target_) {
    position_ = from.volts;
    polarity_ = from.polarity;
    last_step_ = now;
  }
  ramp_target_ = target;  // a ramp under way goes on from where it is
  return std::nullopt;
}

void OutputGuard::Took(SetPoint sent) {
  taken_ = sent;
  if (ramp_target_ && sent == *ramp_target_ && position_ == sent.volts) ramp_target_.reset();
}

std::optional<SetPoint> OutputGuard::NextStep(Clock::time_point now) {
  if (!Ramping()) return std::nullopt;
  const double elapsed = std::min(Seconds(now - last_step_), Seconds(kRampStepPeriod));
  if (elapsed <= 0) return std::nullopt;
  const SetPoint target = *ramp_target_;
  // Through 0 V when the polarity changes: down at the old polarity, a step
  // of its own that switches the polarity at 0 V, then up.
  const bool flip = Positive(polarity_) != Positive(target.polarity);
  if (flip && position_ == 0) {
    // Switched only once the output reads 0 V after the set-point did: it
    // may still be coming down. Not for ever: then it holds at 0 V.
    const bool read_since = measured_at_ >= at_zero_since_;
    if (measured_ && (!read_since || measured_->volts > kPolaritySwitchVolts)) {
      if (now - at_zero_since_ >= kPolaritySwitchWait) ramp_target_.reset();
      return std::nullopt;
    }
    polarity_ = target.polarity;
    last_step_ = now;
    return SetPoint{0, polarity_};
  }
  const double goal = flip ? 0.0 : target.volts;
  const bool up = goal > position_;
  const double rate = up ? RateAwayFromZero() : RateTowardZero();
  double next = goal;
  if (rate > 0) {
    const double most = rate * elapsed;
    next = up ? std::min(goal, position_ + most) : std::max(goal, position_ - most);
  }
  const std::uint16_t before = WholeVolts(position_);
  position_ = next;
  last_step_ = now;
  if (!flip && next == goal) polarity_ = target.polarity;  // the same sign, another byte
  if (flip && next == 0) at_zero_since_ = now;
  const SetPoint step{WholeVolts(next), polarity_};
  // Less than a volt since the last step: nothing to send yet.
  if (next != goal && step.volts == before) return std::nullopt;
  return step;
}

void OutputGuard::StepSent(Clock::time_point answered) {
  if (answered > last_step_) last_step_ = answered;
}

void OutputGuard::StepNotTaken() {
  const SetPoint from = Present();
  position_ = from.volts;
  polarity_ = from.polarity;
}

bool OutputGuard::BeginStopRamp(Clock::time_point now) {
  if (setting_.stop != StopMode::kRampDown || !on_ || RateTowardZero() <= 0) return false;
  if (!ramp_target_) {
    const SetPoint from = Present();
    if (from.volts == 0) return false;  // at 0 V already: 'C' at once
    position_ = from.volts;
    polarity_ = from.polarity;
    last_step_ = now;
  }
  ramp_target_ = SetPoint{0, polarity_};
  waiting_target_.reset();
  stopping_ = true;
  return true;
}

void OutputGuard::CancelStopRamp() {
  if (!stopping_) return;
  stopping_ = false;
  ramp_target_.reset();  // holds at the last set-point the supply took
}

bool OutputGuard::TripsOn(double current_milliamps, std::uint16_t volts, bool positive, Clock::time_point now,
                          WallClock::time_point wall, TripRecord& record) {
  measured_ = SetPoint{volts, static_cast<std::uint8_t>(positive ? 1 : 0)};
  measured_at_ = now;
  if (trip_) return false;
  if (setting_.trip_milliamps <= 0 || current_milliamps <= setting_.trip_milliamps) {
    over_since_.reset();
    return false;
  }
  if (!over_since_) over_since_ = now;
  // Counted in readings: one that the read timer brings a little early
  // still counts its full period.
  if (Seconds(now - *over_since_) + Seconds(kTripTimeSlack) < setting_.trip_seconds) return false;
  record = TripRecord{wall, current_milliamps, setting_.trip_milliamps, setting_.trip_seconds, {}};
  return true;
}

void OutputGuard::Latch(const TripRecord& record) {
  trip_ = record;
  on_ = false;
  Halt();
  waiting_target_.reset();
  over_since_.reset();
}

void OutputGuard::Acknowledge() {
  trip_.reset();
  over_since_.reset();
}

}  // namespace kolvane
