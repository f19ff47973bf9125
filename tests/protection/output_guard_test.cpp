#include "output_guard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace kolvane {
namespace {

using Clock = OutputGuard::Clock;
using std::chrono::milliseconds;

int Signed(SetPoint p) { return p.polarity != 0 ? p.volts : -static_cast<int>(p.volts); }

struct RampRun {
  std::vector<SetPoint> steps;
  std::vector<Clock::time_point> times;
};

// Switches the guard on at `from` (a set-point the supply took), asks for
// `to`, and takes every step the guard gives on ticks `tick` apart until it
// stops ramping (or 10,000 ticks). `retarget`, at tick `retarget_at`, asks
// again.
RampRun Ramp(OutputGuard& guard, SetPoint from, SetPoint to, milliseconds tick = kRampStepPeriod,
             std::optional<SetPoint> retarget = std::nullopt, int retarget_at = 0) {
  Clock::time_point now{};
  guard.SwitchedOn(now);
  guard.Took(from);
  RampRun run;
  const std::optional<SetPoint> at_once = guard.AskSet(to, now);
  if (at_once) {
    guard.Took(*at_once);
    run.steps.push_back(*at_once);
    run.times.push_back(now);
  }
  for (int n = 1; guard.Ramping() && n < 10000; ++n) {
    now += tick;
    if (retarget && n == retarget_at) {
      EXPECT_FALSE(guard.AskSet(*retarget, now));
    }
    if (const std::optional<SetPoint> step = guard.NextStep(now)) {
      guard.Took(*step);
      run.steps.push_back(*step);
      run.times.push_back(now);
    }
  }
  return run;
}

// No step moves further than its rate allows in the time since the one
// before (plus a volt of rounding); the polarity changes only at 0 V.
void ExpectWithinRates(const RampRun& run, SetPoint from, const ProtectionSetting& s) {
  SetPoint before = from;
  Clock::time_point before_time{};
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    const SetPoint step = run.steps[i];
    const double seconds =
        std::min(std::chrono::duration<double>(run.times[i] - before_time).count(), 0.5);
    const bool up = std::abs(Signed(step)) > std::abs(Signed(before));
    const double rate = up ? s.ramp_up_volts_per_second : s.ramp_down_volts_per_second;
    if (rate > 0) {
      EXPECT_LE(std::abs(Signed(step) - Signed(before)), rate * seconds + 1.0) << "step " << i;
    }
    if ((step.polarity != 0) != (before.polarity != 0)) {
      EXPECT_EQ(step.volts, 0) << "polarity changed above 0 V at step " << i;
      EXPECT_EQ(before.volts, 0) << "polarity changed above 0 V at step " << i;
    }
    before = step;
    before_time = run.times[i];
  }
}

TEST(OutputGuardRamp, StepsStayWithinTheRatesAndEndAtTheTarget) {
  const struct Row {
    const char* name;
    double up, down;
    SetPoint from, to;
    std::size_t steps;
    milliseconds tick;
  } rows[] = {
      {"up from 0 V", 100, 100, {0, 1}, {1500, 1}, 30, kRampStepPeriod},
      {"down", 50, 200, {1500, 1}, {500, 1}, 10, kRampStepPeriod},
      {"negative up", 100, 100, {0, 0}, {1000, 0}, 20, kRampStepPeriod},
      // Down to 0 V at 400 V/s, a step that switches the polarity there,
      // then up at 100 V/s.
      {"polarity change", 100, 400, {1000, 1}, {1000, 0}, 5 + 1 + 20, kRampStepPeriod},
      {"jump up, ramp down", 0, 100, {0, 1}, {1500, 1}, 1, kRampStepPeriod},
      // 3.5 V a step: whole volts, never more than a volt over.
      {"slow, rounded", 7, 7, {0, 1}, {70, 1}, 20, kRampStepPeriod},
      // Ticks come late (2 s apart): a step is still no more than the rate
      // times the step period.
      {"late ticks", 100, 100, {0, 1}, {500, 1}, 10, milliseconds(2000)},
      // Ticks come early: smaller steps.
      {"early ticks", 100, 100, {0, 1}, {100, 1}, 10, milliseconds(100)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OutputGuard guard;
    ProtectionSetting setting;
    setting.ramp_up_volts_per_second = row.up;
    setting.ramp_down_volts_per_second = row.down;
    guard.Configure(setting);
    const RampRun run = Ramp(guard, row.from, row.to, row.tick);
    ASSERT_FALSE(run.steps.empty());
    EXPECT_EQ(run.steps.back(), row.to);
    EXPECT_EQ(run.steps.size(), row.steps);
    EXPECT_FALSE(guard.Ramping());
    EXPECT_EQ(guard.View().state, OutputState::kOn);
    if (row.tick <= kRampStepPeriod) ExpectWithinRates(run, row.from, setting);
  }
}

// A step's time counts from the answer to the one before, not from when
// that one was worked out: a step worked out late (or answered late) is
// followed by a smaller one, never by a full step a short while after it
// reached the wire.
TEST(OutputGuardRamp, AStepCountsItsTimeFromTheAnswerToTheStepBefore) {
  const struct Row {
    const char* name;
    int answered_ms;  // after the first step was worked out at 500 ms
    int next_ms;      // when the second is worked out
    int second_step;  // volts
  } rows[] = {
      {"answered at once", 500, 1000, 100},
      {"answered 300 ms late", 800, 1000, 40},
      {"worked out late, the next on time", 750, 1000, 50},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OutputGuard guard;
    ProtectionSetting setting;
    setting.ramp_up_volts_per_second = 200;
    guard.Configure(setting);
    guard.SwitchedOn(Clock::time_point{});
    guard.Took({0, 1});
    ASSERT_FALSE(guard.AskSet({3000, 1}, Clock::time_point{}));
    const std::optional<SetPoint> first = guard.NextStep(Clock::time_point{} + milliseconds(500));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->volts, 100);
    guard.Took(*first);
    guard.StepSent(Clock::time_point{} + milliseconds(row.answered_ms));
    const std::optional<SetPoint> second = guard.NextStep(Clock::time_point{} + milliseconds(row.next_ms));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->volts - first->volts, row.second_step);
  }
}

TEST(OutputGuardRamp, WithoutRatesASetJumpsAsItAlwaysDid) {
  OutputGuard guard;
  guard.SwitchedOn(Clock::time_point{});
  const std::optional<SetPoint> now = guard.AskSet({1500, 1}, Clock::time_point{});
  ASSERT_TRUE(now);
  EXPECT_EQ(*now, (SetPoint{1500, 1}));
  EXPECT_FALSE(guard.Ramping());
  EXPECT_FALSE(guard.SetPointBeforeGo());
}

TEST(OutputGuardRamp, ANewSetRetargetsTheRampFromWhereItIs) {
  OutputGuard guard;
  ProtectionSetting setting;
  setting.ramp_up_volts_per_second = 100;
  setting.ramp_down_volts_per_second = 100;
  guard.Configure(setting);
  // Up at 50 V a step; at the 5th tick (250 V) the target becomes 100 V.
  const RampRun run = Ramp(guard, {0, 1}, {1500, 1}, kRampStepPeriod, SetPoint{100, 1}, 5);
  std::vector<int> volts;
  for (const SetPoint& s : run.steps) volts.push_back(s.volts);
  EXPECT_EQ(volts, (std::vector<int>{50, 100, 150, 200, 150, 100}));
  EXPECT_EQ(run.steps.back(), (SetPoint{100, 1}));
  ExpectWithinRates(run, {0, 1}, setting);
}

TEST(OutputGuardRamp, AStopThatRampsDownEndsAtZeroVolts) {
  OutputGuard guard;
  ProtectionSetting setting;
  setting.ramp_down_volts_per_second = 500;
  setting.stop = StopMode::kRampDown;
  guard.Configure(setting);
  Clock::time_point now{};
  guard.SwitchedOn(now);
  guard.Took({1000, 1});
  ASSERT_TRUE(guard.BeginStopRamp(now));
  EXPECT_EQ(guard.View().state, OutputState::kRampingDown);
  std::vector<int> volts;
  while (!guard.StopRampDone() && volts.size() < 100) {
    now += kRampStepPeriod;
    if (const std::optional<SetPoint> step = guard.NextStep(now)) {
      guard.Took(*step);
      volts.push_back(step->volts);
    }
  }
  EXPECT_EQ(volts, (std::vector<int>{750, 500, 250, 0}));

  // At once: no ramp, whatever the rates.
  OutputGuard at_once;
  setting.stop = StopMode::kAtOnce;
  at_once.Configure(setting);
  at_once.SwitchedOn(Clock::time_point{});
  at_once.Took({1000, 1});
  EXPECT_FALSE(at_once.BeginStopRamp(Clock::time_point{}));
}

TEST(OutputGuardRamp, ASetWhileOffWaitsForGoWhichStartsAtZeroVolts) {
  OutputGuard guard;
  ProtectionSetting setting;
  setting.ramp_up_volts_per_second = 200;
  guard.Configure(setting);
  EXPECT_FALSE(guard.AskSet({1000, 0}, Clock::time_point{}));  // nothing sent while off
  const std::optional<SetPoint> zero = guard.SetPointBeforeGo();
  ASSERT_TRUE(zero);
  EXPECT_EQ(*zero, (SetPoint{0, 0}));  // at the polarity it will ramp at
  guard.Took(*zero);
  guard.SwitchedOn(Clock::time_point{});
  EXPECT_EQ(guard.View().state, OutputState::kRampingUp);
  EXPECT_EQ(guard.View().target_volts, -1000);
}

TEST(OutputGuardTrip, TripsOnlyAfterTheTripTimeOverTheLevel) {
  const struct Row {
    const char* name;
    double level, seconds;
    std::vector<std::pair<int, double>> readings;  // ms since start, mA
    int trips_at;                                  // index of the reading that trips, -1 none
  } rows[] = {
      {"off", 0, 0, {{0, 50.0}, {1000, 50.0}}, -1},
      {"at once", 2.0, 0, {{0, 1.0}, {1000, 2.5}}, 1},
      {"after the trip time", 2.0, 1.5, {{0, 2.5}, {1000, 2.5}, {2000, 2.5}}, 2},
      {"a dip starts it again", 2.0, 1.5, {{0, 2.5}, {1000, 1.0}, {2000, 2.5}, {3000, 2.5}, {4000, 2.5}}, 4},
      {"at the level is not over", 2.0, 0, {{0, 2.0}}, -1},
      // Readings a second apart, the second a little early: it still
      // counts its second; one a good deal early does not.
      {"a reading a little early", 2.0, 1.0, {{0, 2.5}, {990, 2.5}}, 1},
      {"a reading much too early", 2.0, 1.0, {{0, 2.5}, {900, 2.5}, {1900, 2.5}}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OutputGuard guard;
    ProtectionSetting setting;
    setting.trip_milliamps = row.level;
    setting.trip_seconds = row.seconds;
    guard.Configure(setting);
    int tripped = -1;
    for (std::size_t i = 0; i < row.readings.size(); ++i) {
      TripRecord record;
      const Clock::time_point at = Clock::time_point{} + milliseconds(row.readings[i].first);
      if (guard.TripsOn(row.readings[i].second, 100, true, at, WallClock::time_point{}, record)) {
        tripped = static_cast<int>(i);
        EXPECT_DOUBLE_EQ(record.current_milliamps, row.readings[i].second);
        EXPECT_DOUBLE_EQ(record.level_milliamps, row.level);
        guard.Latch(record);
        break;
      }
    }
    EXPECT_EQ(tripped, row.trips_at);
  }
}

TEST(OutputGuardTrip, ALatchedTripRefusesGoAndEverySetUntilAcknowledged) {
  OutputGuard guard;
  guard.SwitchedOn(Clock::time_point{});
  guard.Latch(TripRecord{});
  EXPECT_EQ(guard.View().state, OutputState::kTripped);
  EXPECT_EQ(guard.CheckGo(), OutputGuard::Refusal::kTripped);
  EXPECT_EQ(guard.CheckSet(0), OutputGuard::Refusal::kTripped);
  guard.SwitchedOff();  // a Stop leaves the latch
  EXPECT_EQ(guard.View().state, OutputState::kTripped);
  guard.Acknowledge();
  EXPECT_EQ(guard.View().state, OutputState::kOff);
  EXPECT_EQ(guard.CheckGo(), OutputGuard::Refusal::kNone);
}

TEST(OutputGuardLimit, ASetPointAboveTheLimitIsRefusedWhateverItsSign) {
  OutputGuard guard;
  ProtectionSetting setting;
  setting.limit_volts = 2000;
  guard.Configure(setting);
  EXPECT_EQ(guard.CheckSet(2000), OutputGuard::Refusal::kNone);
  EXPECT_EQ(guard.CheckSet(2001), OutputGuard::Refusal::kOverLimit);
  EXPECT_EQ(guard.CheckSet(kMaxSetPointVolts), OutputGuard::Refusal::kOverLimit);
}

}  // namespace
}  // namespace kolvane
