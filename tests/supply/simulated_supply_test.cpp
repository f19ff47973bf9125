#include "simulated_supply.h"

#include <gtest/gtest.h>

#include "report_layout.h"

namespace kolvane {
namespace {

ReplyFields Send(SimulatedSupply& supply, const Report& report) {
  auto reply = supply.Receive(report);
  EXPECT_TRUE(reply.has_value());
  return reply ? DecodeReply(*reply) : ReplyFields{};
}

Report Command(std::uint8_t letter) {
  Report r;
  BuildCommandReport(letter, r);
  return r;
}

Report Set(std::uint16_t volts, std::uint8_t polarity) {
  Report r;
  BuildSetReport(VoltsToCounts(volts), polarity, r);
  return r;
}

TEST(SimulatedSupply, ReadsTheSetPointOnlyWhileTheOutputIsOn) {
  SimulatedSupply first(1000), second(2000);
  for (SimulatedSupply* s : {&first, &second}) {
    ReplyFields f = Send(*s, Set(1500, 1));
    EXPECT_EQ(f.echo, 'S');
    EXPECT_EQ(f.voltage, 0);
    EXPECT_EQ(f.status, 2);  // off, polarity set
    Send(*s, Command(kCommandGo));
  }
  ReplyFields a = Send(first, Command(kCommandRead));
  ReplyFields b = Send(second, Command(kCommandRead));
  EXPECT_EQ(a.voltage, 1500);
  EXPECT_EQ(a.current, 1500);  // 1.500 mA through 1000 kOhm
  EXPECT_EQ(a.status, 3);
  EXPECT_EQ(b.voltage, 1500);
  EXPECT_EQ(b.current, 750);  // 0.750 mA through 2000 kOhm

  Send(first, Set(100, 0));
  ReplyFields c = Send(first, Command(kCommandRead));
  EXPECT_EQ(c.voltage, 100);
  EXPECT_EQ(c.status, 1);
  ReplyFields d = Send(first, Command(kCommandStop));
  EXPECT_EQ(d.echo, 'C');
  EXPECT_EQ(d.voltage, 0);
  EXPECT_EQ(d.status, 0);
}

TEST(SimulatedSupply, TestModesSilenceOrMisechoButStillAct) {
  SimulatedSupply s(1000);
  s.SetAnswer(SimulatedSupply::Answer::kSilent);
  EXPECT_FALSE(s.Receive(Command(kCommandGo)).has_value());
  EXPECT_TRUE(s.output_on());
  s.SetAnswer(SimulatedSupply::Answer::kWrongLetter);
  EXPECT_EQ(Send(s, Command(kCommandGo)).echo, 'R');
}

// A shorted load: the current the reply carries is clipped to its 16 bits;
// the old load gives the old reading back.
TEST(SimulatedSupply, ALoadChangedWhileOnChangesTheCurrentClippedToWhatTheReplyCarries) {
  SimulatedSupply s(1000);
  Send(s, Set(1500, 1));
  Send(s, Command(kCommandGo));
  const struct {
    unsigned kilo_ohm;
    int micro_amps;
  } cases[] = {{10, 65535}, {100, 15000}, {1000, 1500}};
  for (const auto& c : cases) {
    s.SetLoad(c.kilo_ohm);
    ReplyFields f = Send(s, Command(kCommandRead));
    EXPECT_EQ(f.voltage, 1500) << c.kilo_ohm;
    EXPECT_EQ(f.current, c.micro_amps) << c.kilo_ohm;
  }
}

// With a slew the voltage moves toward the set-point at that rate, by the
// clock: up from 0 V at 'G', down to a lower set-point, to 0 V at once at
// 'C'.
// A paced demo's supplies: each reply a program logs (to 'R' or 'S') carries
// the count of those before it as its current, wrapping as the reply's 16
// bits do; 'G' and 'C' count nothing, and the voltage is still the real one.
TEST(SimulatedSupply, CountingGivesEachLoggedReplyTheNextCount) {
  SimulatedSupply supply(1000);
  supply.CountReadings();
  const struct {
    Report report;
    std::uint16_t current;
  } cases[] = {
      {Set(1500, 1), 0},        {Command(kCommandGo), 1500}, {Command(kCommandRead), 1},
      {Command(kCommandRead), 2}, {Command(kCommandStop), 0},  {Set(750, 1), 3},
      {Command(kCommandGo), 750}, {Command(kCommandRead), 4},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(supply, c.report).current, c.current);
  for (int i = 5; i < 65536; ++i) Send(supply, Command(kCommandRead));
  EXPECT_EQ(Send(supply, Command(kCommandRead)).current, 0);
  EXPECT_EQ(Send(supply, Command(kCommandRead)).voltage, 750);
}

TEST(SimulatedSupply, ASlewMovesTheVoltageAtItsRateByTheClock) {
  std::chrono::steady_clock::time_point now{};
  SimulatedSupply s(1000);
  s.SetSlew(500, [&now] { return now; });
  EXPECT_EQ(Send(s, Command(kCommandGo)).voltage, 0);
  const struct {
    std::uint16_t set_point;
    int after_ms;  // from the Set to the read
    int volts;
  } steps[] = {
      {1500, 1000, 500}, {1500, 1000, 1000}, {1500, 1500, 1500},
      {600, 500, 1250},  {600, 2000, 600},   {640, 100, 640},
  };
  for (const auto& step : steps) {
    Send(s, Set(step.set_point, 1));
    now += std::chrono::milliseconds(step.after_ms);
    ReplyFields f = Send(s, Command(kCommandRead));
    EXPECT_EQ(f.voltage, step.volts) << step.after_ms << " ms later, set " << step.set_point;
    EXPECT_EQ(f.current, step.volts) << "through 1000 kOhm";
  }
  EXPECT_EQ(Send(s, Command(kCommandStop)).voltage, 0);
  now += std::chrono::seconds(1);
  EXPECT_EQ(Send(s, Command(kCommandRead)).voltage, 0);
  EXPECT_EQ(Send(s, Command(kCommandGo)).voltage, 0) << "a new Go starts from 0 V";
  now += std::chrono::milliseconds(200);
  EXPECT_EQ(Send(s, Command(kCommandRead)).voltage, 100);
}

// Through the bus, as the demo's menu changes it: under the bus's lock, and
// only where a supply is.
TEST(SimulatedSupply, TheBusChangesTheEndpointAtAMemberIndex) {
  SimulatedHidBus bus;
  auto supply = AddSupply(bus, 1, 1000);
  int changed = 0;
  for (int member : {0, 1, 2}) {
    bus.ChangeEndpoint(member, [&](SimulatedEndpoint& endpoint) {
      ++changed;
      static_cast<SimulatedSupply&>(endpoint).SetLoad(10);
    });
  }
  EXPECT_EQ(changed, 1);
  Send(*supply, Set(1500, 1));
  Send(*supply, Command(kCommandGo));
  EXPECT_EQ(Send(*supply, Command(kCommandRead)).current, 65535);
}

}  // namespace
}  // namespace kolvane
