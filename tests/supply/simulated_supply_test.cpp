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

}  // namespace
}  // namespace kolvane
