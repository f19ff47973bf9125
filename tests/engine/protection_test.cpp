// The engine with each output's protection, on simulated supplies: what a
// command does in each state, and what reaches the supply.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "report_layout.h"

namespace kolvane {
namespace {

using testing::EngineRig;
using Clock = OutputGuard::Clock;

// A rig whose engine runs on a clock the test moves.
struct ProtectedRig : EngineRig {
  explicit ProtectedRig(int channels, const ProtectionSetting& setting = ProtectionSetting()) {
    engine_.SetClock([this] { return now; });
    Connect(channels);
    ProtectionSettings settings;
    settings.output[0] = settings.output[1] = setting;
    engine_.Configure(settings);
    const std::optional<TripRecord> none[2];
    engine_.StartWithTrips(none);
  }
  void Tick() {
    now += kRampStepPeriod;
    engine_.RampStep();
  }
  OutputState State(int channel) const { return window_.state[channel].state; }
  // The set-points sent to channel 0, in volts (S reports only).
  std::vector<int> SetPointsSent() const {
    std::vector<int> volts;
    for (const auto& s : bus_.sent()) {
      if (s.member_index == 0 && s.report[1] == kCommandSet) volts.push_back(s.report[3] | (s.report[4] << 8));
    }
    return volts;
  }
  Clock::time_point now{};
};

ProtectionSetting Ramps(double up, double down, StopMode stop = StopMode::kAtOnce) {
  ProtectionSetting s;
  s.ramp_up_volts_per_second = up;
  s.ramp_down_volts_per_second = down;
  s.stop = stop;
  return s;
}

ProtectionSetting Trip(double milliamps) {
  ProtectionSetting s;
  s.trip_milliamps = milliamps;
  return s;
}

enum class From { kOff, kOn, kOnAt1500, kRampingUp, kTripped };
enum class Event { kGo, kSet, kSettingsGo, kStop, kRead, kReadASecondLater, kAcknowledge, kRampTick };

void BringTo(ProtectedRig& t, From from) {
  t.window_.set_point[0] = "1500";
  switch (from) {
    case From::kOff: break;
    case From::kOn: t.engine_.UsbGo(); break;
    case From::kOnAt1500:  // where no ramp up is set: it jumps
    case From::kRampingUp:
      t.engine_.UsbGo();
      t.engine_.UsbSetFromPanel(t.window_.Clicked());
      break;
    case From::kTripped:
      t.engine_.UsbGo();
      t.window_.set_point[0] = "1500";
      t.engine_.UsbSetFromPanel(t.window_.Clicked());  // 1.5 mA: over 1 mA, trips on the reading
      break;
  }
}

void Perform(ProtectedRig& t, Event event) {
  switch (event) {
    case Event::kGo: t.engine_.UsbGo(); break;
    case Event::kSet:
      t.window_.set_point[0] = "1000";
      t.engine_.UsbSetFromPanel(t.window_.Clicked());
      break;
    case Event::kSettingsGo:
      t.WriteSettings(0, "G 1000 1\r\n");
      t.PollSettings();
      break;
    case Event::kStop: t.engine_.Stop(); break;
    case Event::kRead: t.engine_.UsbRead(); break;
    case Event::kReadASecondLater:
      t.now += std::chrono::seconds(1);
      t.engine_.UsbRead();
      break;
    case Event::kAcknowledge: t.engine_.AcknowledgeTrip(0); break;
    case Event::kRampTick: t.Tick(); break;
  }
}

TEST(ProtectedEngine, EachStateTakesEachCommandAsItShould) {
  const ProtectionSetting ramps = Ramps(100, 100);
  const ProtectionSetting ramp_down_stop = Ramps(0, 100, StopMode::kRampDown);
  const ProtectionSetting trips = Trip(1.0);
  ProtectionSetting trips_after_a_second = trips;
  trips_after_a_second.trip_seconds = 1.0;
  using S = OutputState;
  const struct Row {
    const char* name;
    ProtectionSetting setting;
    From from;
    Event event;
    OutputState next;
    const char* sent;  // after the state was reached
  } rows[] = {
      {"off, go", {}, From::kOff, Event::kGo, S::kOn, "0G"},
      {"off, go with a ramp up: on at 0 V", ramps, From::kOff, Event::kGo, S::kOn, "0S 0G"},
      {"off, set: go flag clear", {}, From::kOff, Event::kSet, S::kOff, ""},
      {"on, set jumps", {}, From::kOn, Event::kSet, S::kOn, "0S"},
      {"on, set ramps", ramps, From::kOn, Event::kSet, S::kRampingUp, ""},
      {"ramping, a tick steps", ramps, From::kRampingUp, Event::kRampTick, S::kRampingUp, "0S"},
      {"ramping, read goes on", ramps, From::kRampingUp, Event::kRead, S::kRampingUp, "0R"},
      {"ramping, stop at once", ramps, From::kRampingUp, Event::kStop, S::kOff, "0C"},
      {"on, stop ramps down", ramp_down_stop, From::kOnAt1500, Event::kStop, S::kRampingDown, ""},
      {"on at 0 V, stop that ramps down goes at once", ramp_down_stop, From::kOn, Event::kStop, S::kOff, "0C"},
      {"on, over the level, not yet for the trip time", trips_after_a_second, From::kOnAt1500, Event::kRead,
       S::kOn, "0R"},
      {"on, over the level for the trip time: trips", trips_after_a_second, From::kOnAt1500,
       Event::kReadASecondLater, S::kTripped, "0R 0C"},
      {"tripped, go refused", trips, From::kTripped, Event::kGo, S::kTripped, ""},
      {"tripped, set refused", trips, From::kTripped, Event::kSet, S::kTripped, ""},
      {"tripped, settings go refused", trips, From::kTripped, Event::kSettingsGo, S::kTripped, ""},
      {"tripped, stop", trips, From::kTripped, Event::kStop, S::kTripped, "0C"},
      {"tripped, acknowledged", trips, From::kTripped, Event::kAcknowledge, S::kOff, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProtectedRig t(1, row.setting);
    BringTo(t, row.from);
    if (row.from == From::kTripped) {
      ASSERT_EQ(t.State(0), S::kTripped);
      EXPECT_EQ(t.Sent(), "0G 0S 0C");  // the reading of the Set tripped it at once
    }
    t.ForgetHistory();
    Perform(t, row.event);
    EXPECT_EQ(t.Sent(), row.sent);
    EXPECT_EQ(t.State(0), row.next);
  }
}

TEST(ProtectedEngine, AnOverCurrentSendsStopToThatOutputAtOnceAndTheOtherGoesOn) {
  ProtectedRig t(2, Trip(1.0));  // 1500 V: 1.5 mA on HV 1, 0.75 mA on HV 2
  t.window_.set_point[0] = t.window_.set_point[1] = "1500";
  t.engine_.UsbGo();
  t.engine_.UsbSetFromPanel(t.window_.Clicked());
  // The Set's own reading of HV 1 trips it: 'C' before anything else goes.
  EXPECT_EQ(t.Sent(), "0G 1G 0S 0C 1S");
  EXPECT_EQ(t.State(0), OutputState::kTripped);
  EXPECT_EQ(t.State(1), OutputState::kOn);
  EXPECT_FALSE(t.supplies_[0]->output_on());
  EXPECT_TRUE(t.supplies_[1]->output_on());
  ASSERT_TRUE(t.window_.trips[0]);
  EXPECT_DOUBLE_EQ(t.window_.trips[0]->current_milliamps, 1.5);
  EXPECT_FALSE(t.window_.trips[1]);
  EXPECT_EQ(t.window_.status.substr(0, 23), "HV 1: Tripped: 1.500 mA");

  // No Go and no Set reaches HV 1 from any source; HV 2 takes them.
  t.ForgetHistory();
  t.engine_.UsbGo();
  t.engine_.UsbSetFromPanel(t.window_.Clicked());
  t.WriteSettings(0, "S 1500 1\r\n");
  t.PollSettings();
  t.WriteSettings(0, "G 1500 1\r\n");
  t.PollSettings();
  t.engine_.UsbRead();
  EXPECT_EQ(t.Sent(), "1G 1S 1S 1G 0R 1R");
  EXPECT_EQ(t.window_.status, "HV 1 is tripped; acknowledge the trip first");
  EXPECT_EQ(t.engine_.last_command(0), 'G');  // the file's letters are taken as acted on

  t.engine_.AcknowledgeTrip(0);
  EXPECT_EQ(t.State(0), OutputState::kOff);
  EXPECT_FALSE(t.window_.trips[0]);
  t.ForgetHistory();
  t.engine_.UsbGo();
  EXPECT_EQ(t.Sent(), "0G 1G");
}

TEST(ProtectedEngine, ATripLeftByTheLastRunStaysLatchedAndNothingIsSentAtStart) {
  ProtectedRig t(2);
  std::optional<TripRecord> left[2];
  left[1] = TripRecord{WallClock::now(), 3.0, 2.0, 0.5, {}};
  t.engine_.StartWithTrips(left);
  EXPECT_EQ(t.Sent(), "");
  EXPECT_EQ(t.State(1), OutputState::kTripped);
  EXPECT_EQ(t.window_.status, "The last run ended in a trip on HV 2; acknowledge it to switch HV 2 on again");
  t.engine_.UsbGo();
  EXPECT_EQ(t.Sent(), "0G");
}

TEST(ProtectedEngine, ASetPointOverTheLimitIsRefusedNeverCutWhateverItsSourceAndSign) {
  ProtectionSetting limited;
  limited.limit_volts = 2000;
  const struct Row {
    const char* name;
    ProtectionSetting setting;
    bool from_panel;
    const char* text;  // the entry, or the settings file
    bool positive;
    const char* sent;
    int volts_sent;
    const char* status;
    const char* entry_after;
  } rows[] = {
      {"panel, positive, over", limited, true, "2500", true, "", 0, "HV 1: 2500 V is over the limit of 2000 V; not set",
       "2500"},
      {"panel, negative, over", limited, true, "2500", false, "", 0,
       "HV 1: 2500 V is over the limit of 2000 V; not set", "2500"},
      {"panel, beyond the supply", limited, true, "99999", true, "", 0,
       "HV 1: 99999 V is over the limit of 2000 V; not set", "99999"},
      {"panel, at the limit", limited, true, "2000", false, "0S", 2000, "", "2000"},
      // A minus sign is not a polarity: 0 V, and the entry says so.
      {"panel, minus sign", limited, true, "-2500", true, "0S", 0, "", "0"},
      // Without a limit of its own, the supply's 3100 V: the entry shows
      // what was sent, as it always did.
      {"panel, no limit set", {}, true, "3200", true, "0S", 3100, "", "3100"},
      {"settings, positive, over", limited, false, "S 2500 1\r\n", true, "", 0,
       "HV 1: 2500 V is over the limit of 2000 V; not set", ""},
      {"settings, negative, over", limited, false, "S 2500 0\r\n", true, "", 0,
       "HV 1: 2500 V is over the limit of 2000 V; not set", ""},
      {"settings, at the limit", limited, false, "S 2000 0\r\n", true, "0S", 2000, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProtectedRig t(1, row.setting);
    t.engine_.UsbGo();
    t.ForgetHistory();
    if (row.from_panel) {
      t.window_.set_point[0] = row.text;
      t.window_.positive[0] = row.positive;
      t.engine_.UsbSetFromPanel(t.window_.Clicked());
      EXPECT_EQ(t.window_.set_point[0], row.entry_after);
    } else {
      t.WriteSettings(0, row.text);
      t.PollSettings();
      EXPECT_EQ(t.engine_.last_command(0), 'S');  // acted on, refused or not
    }
    EXPECT_EQ(t.Sent(), row.sent);
    if (*row.sent) {
      EXPECT_EQ(t.SetPointsSent(), std::vector<int>{static_cast<int>(VoltsToCounts(row.volts_sent))});
    }
    EXPECT_EQ(t.window_.status, row.status);
    if (*row.status) {
      ASSERT_FALSE(t.window_.events.empty());
      EXPECT_EQ(t.window_.events.back(), row.status);
    }
  }
}

TEST(ProtectedEngine, AStopThatRampsDownStepsToZeroVoltsThenSwitchesOff) {
  ProtectedRig t(2, Ramps(0, 500, StopMode::kRampDown));  // jumps up, ramps down
  t.window_.set_point[0] = t.window_.set_point[1] = "1000";
  t.engine_.UsbGo();
  t.engine_.UsbSetFromPanel(t.window_.Clicked());
  t.ForgetHistory();
  t.engine_.Stop();
  EXPECT_EQ(t.State(0), OutputState::kRampingDown);
  EXPECT_TRUE(t.engine_.go_flag());  // readings go on meanwhile
  t.engine_.UsbSetFromPanel(t.window_.Clicked());  // a Set does nothing while it stops
  for (int i = 0; i < 4; ++i) t.Tick();
  EXPECT_EQ(t.Sent(), "0S 1S 0S 1S 0S 1S 0S 1S 0C 1C");
  EXPECT_EQ(t.SetPointsSent(), (std::vector<int>{static_cast<int>(VoltsToCounts(750)),
                                                 static_cast<int>(VoltsToCounts(500)),
                                                 static_cast<int>(VoltsToCounts(250)), 0}));
  EXPECT_EQ(t.State(0), OutputState::kOff);
  EXPECT_FALSE(t.engine_.go_flag());

  // Asked again while it ramps down, a Stop switches off at once.
  t.engine_.UsbGo();
  t.engine_.UsbSetFromPanel(t.window_.Clicked());
  t.engine_.Stop();
  t.ForgetHistory();
  t.engine_.Stop();
  EXPECT_EQ(t.Sent(), "0C 1C");
}

}  // namespace
}  // namespace kolvane

namespace kolvane {
namespace {

TEST(ProtectedEngine, AStopAfterAnUnansweredStopStillSendsStopAtOnce) {
  // A Stop whose 'C' went unanswered leaves the go flag clear: a ramp down
  // would never be stepped, so the next Stop goes at once.
  ProtectedRig t(1, Ramps(0, 100, StopMode::kRampDown));
  t.window_.set_point[0] = "1000";
  t.engine_.UsbGo();
  t.engine_.UsbSetFromPanel(t.window_.Clicked());
  t.supplies_[0]->SetAnswer(SimulatedSupply::Answer::kSilent);
  t.engine_.UsbStop();
  t.supplies_[0]->SetAnswer(SimulatedSupply::Answer::kNormal);
  t.ForgetHistory();
  t.engine_.Stop();
  EXPECT_EQ(t.Sent(), "0C");
  EXPECT_EQ(t.State(0), OutputState::kOff);
}

TEST(ProtectedEngine, BothFilesStoppingInOneReadingIsOneStopThatRampsDown) {
  ProtectedRig t(2, Ramps(0, 100, StopMode::kRampDown));
  t.WriteSettings(0, "G 1000 1\r\n");
  t.WriteSettings(1, "G 1000 1\r\n");
  t.PollSettings();
  t.WriteSettings(0, "S 1000 1\r\n");
  t.PollSettings();
  t.ForgetHistory();
  t.WriteSettings(0, "C 1000 1\r\n");
  t.WriteSettings(1, "C 1000 1\r\n");
  t.PollSettings();
  EXPECT_EQ(t.Sent(), "");  // no 'C' yet: both ramp down
  EXPECT_EQ(t.State(0), OutputState::kRampingDown);
}

TEST(ProtectedEngine, ALowerLimitEndsARampThatWouldGoAboveIt) {
  ProtectedRig t(1, Ramps(100, 100));
  t.window_.set_point[0] = "3000";
  t.engine_.UsbGo();
  t.engine_.UsbSetFromPanel(t.window_.Clicked());
  t.Tick();
  t.Tick();  // at 100 V
  ProtectionSettings lower;
  lower.output[0] = Ramps(100, 100);
  lower.output[0].limit_volts = 1000;
  t.engine_.Configure(lower);
  EXPECT_EQ(t.State(0), OutputState::kOn);
  EXPECT_EQ(t.window_.status, "HV 1: the ramp ended where it was, above the new limit of 1000 V");
  t.ForgetHistory();
  t.Tick();
  EXPECT_EQ(t.Sent(), "");
}

// A limit holds on Go: the supply keeps its set-point through a Stop (and
// through a restart of ours, when we never saw it), so an output is given
// 0 V before 'G' unless the set-point it holds is known to be within the
// limit.
TEST(ProtectedEngine, GoNeverBringsAnOutputOnAboveTheLimit) {
  const struct Row {
    const char* name;
    const char* set_before;  // set and stopped before the limit, "" for none
    int limit;
    const char* sent_at_go;
    std::vector<int> set_points;  // every 'S' to HV 1 at Go, in counts
  } rows[] = {
      {"ran at 2500 V, limit lowered to 1000 V", "2500", 1000, "0S 0G", {0}},
      {"ran at 800 V, within the limit of 1000 V", "800", 1000, "0G", {}},
      {"set-point never seen (a restart), limit 1000 V", "", 1000, "0S 0G", {0}},
      {"no limit in force", "2500", kMaxSetPointVolts, "0G", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProtectedRig t(1);
    if (*row.set_before) {
      t.engine_.UsbGo();
      t.window_.set_point[0] = row.set_before;
      t.engine_.UsbSetFromPanel(t.window_.Clicked());
      t.engine_.Stop();
    }
    ProtectionSettings limited;
    limited.output[0].limit_volts = static_cast<std::uint16_t>(row.limit);
    t.engine_.Configure(limited);
    t.ForgetHistory();
    t.engine_.UsbGo();
    EXPECT_EQ(t.Sent(), row.sent_at_go);
    EXPECT_EQ(t.SetPointsSent(), row.set_points);
    EXPECT_EQ(t.State(0), OutputState::kOn);
  }
}

// A limit lowered under an output that is on above it brings the output
// down to it: at once without a ramp-down rate, else step by step at that
// rate; the event log says so. One below the new limit is left alone.
TEST(ProtectedEngine, ALimitLoweredUnderAnOutputBringsItDownToTheLimit) {
  const struct Row {
    const char* name;
    ProtectionSetting setting;
    const char* at;
    std::vector<int> set_points;  // volts, after the limit, and five ticks
    const char* event;
  } rows[] = {
      {"no ramp: at once", {}, "2500", {1000}, "HV 1 was above the new limit of 1000 V; set to 1000 V"},
      {"ramp down at 1000 V/s", Ramps(0, 1000), "2500", {2000, 1500, 1000},
       "HV 1 is above the new limit of 1000 V; it ramps down to it"},
      {"below the new limit", {}, "800", {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProtectedRig t(1, row.setting);
    t.engine_.UsbGo();
    t.window_.set_point[0] = row.at;
    t.engine_.UsbSetFromPanel(t.window_.Clicked());
    t.ForgetHistory();
    t.window_.events.clear();
    ProtectionSettings lower;
    lower.output[0] = row.setting;
    lower.output[0].limit_volts = 1000;
    t.engine_.Configure(lower);
    for (int i = 0; i < 5; ++i) t.Tick();
    std::vector<int> counts;
    for (int volts : row.set_points) counts.push_back(VoltsToCounts(static_cast<std::uint16_t>(volts)));
    EXPECT_EQ(t.SetPointsSent(), counts);
    EXPECT_EQ(t.State(0), OutputState::kOn);
    const std::string events = t.window_.events.empty() ? "" : t.window_.events.front();
    EXPECT_EQ(events, row.event);
  }
}

TEST(ProtectedEngine, ATripFollowsItsSupplyOutputToTheChannelDiscoveryGivesIt) {
  ProtectedRig t(0, Trip(1.0));
  AddSupply(t.bus_, 0, 1000);
  AddSupply(t.bus_, 1, 2000);
  t.bus_.SetIdentity(0, "SN-A", "1-1", 0);
  t.bus_.SetIdentity(1, "SN-B", "1-2", 0);
  ASSERT_EQ(t.link_.UsbFindDevices(), 2);
  t.window_.set_point[0] = "1500";
  t.engine_.UsbGo();
  t.engine_.UsbSetFromPanel(t.window_.Clicked());  // SN-A trips on HV 1
  ASSERT_EQ(t.State(0), OutputState::kTripped);
  ASSERT_TRUE(t.window_.trips[0]);
  EXPECT_EQ(t.window_.trips[0]->output.serial, "SN-A");

  // The system lists them the other way round now.
  t.bus_.SetIdentity(0, "SN-B", "1-2", 0);
  t.bus_.SetIdentity(1, "SN-A", "1-1", 0);
  const DeviceIdentity before[2] = {t.link_.Identity(0), t.link_.Identity(1)};
  ASSERT_EQ(t.link_.UsbFindDevices(), 2);
  t.engine_.DevicesFound(before);
  EXPECT_EQ(t.State(0), OutputState::kOff);
  EXPECT_EQ(t.State(1), OutputState::kTripped);
  EXPECT_FALSE(t.window_.trips[0]);
  ASSERT_TRUE(t.window_.trips[1]);
  EXPECT_EQ(t.window_.status, "The supply output that tripped on HV 1 is HV 2 now; the trip stays with it");
  t.ForgetHistory();
  t.engine_.UsbGo();
  EXPECT_EQ(t.Sent(), "0G");
}

TEST(ProtectedEngine, TwoTripsStayTwoLatchesWhenOneOutputIsGone) {
  ProtectedRig t(0, Trip(0.5));  // 1500 V trips both outputs
  AddSupply(t.bus_, 0, 1000);
  AddSupply(t.bus_, 1, 2000);
  t.bus_.SetIdentity(0, "SN-A", "1-1", 0);
  t.bus_.SetIdentity(1, "SN-B", "1-2", 0);
  ASSERT_EQ(t.link_.UsbFindDevices(), 2);
  t.window_.set_point[0] = t.window_.set_point[1] = "1500";
  t.engine_.UsbGo();
  t.engine_.UsbSetFromPanel(t.window_.Clicked());
  ASSERT_EQ(t.State(0), OutputState::kTripped);
  ASSERT_EQ(t.State(1), OutputState::kTripped);
  // Now another supply C where A was, A where B was, and B gone.
  t.bus_.SetIdentity(0, "SN-C", "1-3", 0);
  t.bus_.SetIdentity(1, "SN-A", "1-1", 0);
  const DeviceIdentity before[2] = {t.link_.Identity(0), t.link_.Identity(1)};
  ASSERT_EQ(t.link_.UsbFindDevices(), 2);
  t.engine_.DevicesFound(before);
  EXPECT_EQ(t.State(0), OutputState::kTripped);  // B's latch: never cleared unasked
  EXPECT_EQ(t.State(1), OutputState::kTripped);  // A's, with A
  ASSERT_TRUE(t.window_.trips[1]);
  EXPECT_EQ(t.window_.trips[1]->output.serial, "SN-A");
  t.ForgetHistory();
  t.engine_.UsbGo();
  EXPECT_EQ(t.Sent(), "");
}

TEST(ProtectedEngine, NoGoOrSetIsTakenUntilTheProtectionIsKnown) {
  ProtectedRig t(1);
  t.engine_.ProtectionNotKnownYet();
  t.engine_.UsbGo();
  EXPECT_EQ(t.Sent(), "");
  EXPECT_EQ(t.window_.status, "HV 1: the protection settings are not read yet; not taken");
  const std::optional<TripRecord> none[2];
  t.engine_.StartWithTrips(none);
  t.engine_.UsbGo();
  EXPECT_EQ(t.Sent(), "0G");
}

}  // namespace
}  // namespace kolvane
