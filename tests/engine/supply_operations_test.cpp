/*
 * Drives the engine's Go, Stop, Read and both kinds of Set against simulated supplies, then checks
 * the reports sent, the status bar, the displays, the log lines, the go flag and the read timer. A
 * test connects its channels, brings the engine to a starting state, arranges how a supply
 * answers, performs the operation and compares. The outcome table and the state table build a new
 * rig for each row, so no row inherits state from another. The other tests work on the fixture's
 * one engine and clear its history where earlier reports or lines would spoil a count.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "engine_fixture.h"
#include "panel_set_point.h"
#include "report_layout.h"

namespace kolvane {
namespace {

using testing::EngineRig;
using SupplyOperations = testing::EngineFixture;
using Outcome = EngineRig::Outcome;

enum class Op { kGo, kStop, kRead, kSetFromSettings, kSetFromPanel };

// Lets a table row name its operation as a value. The panel's Set takes the window's entries
// through Clicked() at the moment of the call, so set_point has to be filled in beforehand.
void Perform(EngineRig& t, Op op) {
  switch (op) {
    case Op::kGo: t.engine_.UsbGo(); break;
    case Op::kStop: t.engine_.UsbStop(); break;
    case Op::kRead: t.engine_.UsbRead(); break;
    case Op::kSetFromSettings: t.engine_.UsbSetFromSettings(); break;
    case Op::kSetFromPanel: t.engine_.UsbSetFromPanel(t.window_.Clicked()); break;
  }
}

// Channel 1 answers as the row says, channel 2 always well. Go starts from
// Idle, the others from Running. Sets ask for 1500 V positive.
TEST_F(SupplyOperations, EachOperationByOutcomeAndChannelCount) {
  using O = Outcome;
  // A row's sent text gives channel index and command letter in sending order. When channel 1
  // fails, Go, Stop and Read still go on to channel 2 ("0G 1G"), but a Set ends there ("0S"). One
  // good answer is enough to switch the timer: a Go with a bad echo leaves it off with one
  // channel, yet channel 2's answer starts it with two, and Stop ends it by the same rule.
  const struct Row {
    Op op;
    Outcome first;
    int channels;
    const char* sent;
    const char* status;
    int lines_1, lines_2;
    bool timer_running;
  } rows[] = {
      {Op::kGo, O::kGood, 1, "0G", "", 0, 0, true},
      {Op::kGo, O::kBadEcho, 1, "0G", "Error, command = Q", 0, 0, false},
      {Op::kGo, O::kNoReply, 1, "0G", "Error, no reply, command = G", 0, 0, false},
      {Op::kGo, O::kGood, 2, "0G 1G", "", 0, 0, true},
      {Op::kGo, O::kBadEcho, 2, "0G 1G", "Error, command = Q", 0, 0, true},
      {Op::kGo, O::kNoReply, 2, "0G 1G", "Error, no reply, command = G", 0, 0, true},
      {Op::kStop, O::kGood, 1, "0C", "", 0, 0, false},
      {Op::kStop, O::kBadEcho, 1, "0C", "Error, command = Q", 0, 0, true},
      {Op::kStop, O::kNoReply, 1, "0C", "Error, no reply, command = C", 0, 0, true},
      {Op::kStop, O::kGood, 2, "0C 1C", "", 0, 0, false},
      {Op::kStop, O::kBadEcho, 2, "0C 1C", "Error, command = Q", 0, 0, false},
      {Op::kStop, O::kNoReply, 2, "0C 1C", "Error, no reply, command = C", 0, 0, false},
      {Op::kRead, O::kGood, 1, "0R", "", 1, 0, true},
      {Op::kRead, O::kBadEcho, 1, "0R", "Error, command = Q", 0, 0, true},
      {Op::kRead, O::kNoReply, 1, "0R", "Error, no reply, command = R", 0, 0, true},
      {Op::kRead, O::kGood, 2, "0R 1R", "", 1, 1, true},
      {Op::kRead, O::kBadEcho, 2, "0R 1R", "Error, command = Q", 0, 1, true},
      {Op::kRead, O::kNoReply, 2, "0R 1R", "Error, no reply, command = R", 0, 1, true},
      {Op::kSetFromSettings, O::kGood, 1, "0S", "", 1, 0, true},
      {Op::kSetFromSettings, O::kBadEcho, 1, "0S", "Error, command = Q", 0, 0, true},
      {Op::kSetFromSettings, O::kNoReply, 1, "0S", "Error, no reply, command = S", 0, 0, true},
      {Op::kSetFromSettings, O::kGood, 2, "0S 1S", "", 1, 1, true},
      {Op::kSetFromSettings, O::kBadEcho, 2, "0S", "Error, command = Q", 0, 0, true},
      {Op::kSetFromSettings, O::kNoReply, 2, "0S", "Error, no reply, command = S", 0, 0, true},
      {Op::kSetFromPanel, O::kGood, 1, "0S", "", 1, 0, true},
      {Op::kSetFromPanel, O::kBadEcho, 1, "0S", "Error, command = Q", 0, 0, true},
      {Op::kSetFromPanel, O::kNoReply, 1, "0S", "Error, no reply, command = S", 0, 0, true},
      {Op::kSetFromPanel, O::kGood, 2, "0S 1S", "", 1, 1, true},
      {Op::kSetFromPanel, O::kBadEcho, 2, "0S", "Error, command = Q", 0, 0, true},
      {Op::kSetFromPanel, O::kNoReply, 2, "0S", "Error, no reply, command = S", 0, 0, true},
  };
  // Current, voltage and status. The currents differ at the same 1500 V because the simulated
  // loads do: 1500 / 1000 gives 1.500 and 1500 / 2000 gives 0.750.
  const char* expected_line[2] = {"1.500\t1500\t3\r\n", "0.750\t1500\t3\r\n"};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(n++));
    EngineRig t;  // a fresh engine, bus and folder for each row
    t.Connect(row.channels);
    // Both files are written even for one channel: the poll reads both, and a missing one would be
    // reported in log_.Errors(), which has to be empty at the end of the row.
    for (int i = 0; i < 2; ++i) t.WriteSettings(i, "C 1500 1\r\n");
    t.PollSettings();  // takes the records; 'C' performs nothing
    t.window_.set_point[0] = t.window_.set_point[1] = "1500";
    if (row.op != Op::kGo) {
      t.engine_.UsbGo();
      ASSERT_TRUE(t.window_.timer_running);
      // A Read row needs the outputs at 1500 V already, or its log line would not match
      // expected_line.
      if (row.op != Op::kStop) t.engine_.UsbSetFromPanel(t.window_.Clicked());  // outputs at 1500 V
    }
    // Drops what the preparation sent and logged, which the comparisons below would otherwise
    // count. The bad answer is arranged after the preparation, since it would make the Go above
    // fail and leave the timer off.
    t.ForgetHistory();
    t.Arrange(0, row.first);

    Perform(t, row.op);

    EXPECT_EQ(t.Sent(), row.sent);
    EXPECT_EQ(t.window_.status, row.status);
    EXPECT_EQ(t.LogLines(0), row.lines_1);
    EXPECT_EQ(t.LogLines(1), row.lines_2);
    if (row.lines_1) {
      EXPECT_EQ(t.Log(0), expected_line[0]);
    }
    if (row.lines_2) {
      EXPECT_EQ(t.Log(1), expected_line[1]);
    }
    EXPECT_EQ(t.window_.timer_running, row.timer_running);
    // The go flag follows the request and not the answer: a Stop without a reply clears it
    // although the timer runs on, and a Go without a reply still sets it.
    EXPECT_EQ(t.engine_.go_flag(), row.op != Op::kStop);
    EXPECT_TRUE(t.log_.Errors().empty());
  }
}

TEST_F(SupplyOperations, NoChannelsSendNothingButTheGoFlagStillFollows) {
  Connect(0);
  window_.voltage[0] = "1234";
  engine_.UsbGo();
  EXPECT_TRUE(engine_.go_flag());
  // The timer waits for a supply to answer Go, and here there is none.
  EXPECT_FALSE(window_.timer_running);
  engine_.UsbRead();
  engine_.UsbSetFromSettings();
  engine_.UsbSetFromPanel(window_.Clicked());
  engine_.UsbStop();
  EXPECT_FALSE(engine_.go_flag());
  // The mark set above survives, because Stop resets the displays on an answer and none came.
  EXPECT_EQ(window_.voltage[0], "1234");
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(window_.status, "");
}

TEST_F(SupplyOperations, AnEchoOfZeroEndsTheErrorTextAfterTheEqualsSign) {
  Connect(1);
  supplies_[0]->SetAnswer(SimulatedSupply::Answer::kWrongLetter);
  supplies_[0]->SetWrongLetter(0);
  engine_.UsbGo();
  EXPECT_EQ(window_.status, "Error, command = ");
}

// An echo byte of 0x80-0xFF under a UTF-8 locale: shown as the Latin-1
// character of its value, with no wx assertion (the test entry fails on one),
// and the run goes on as after any bad echo.
TEST_F(SupplyOperations, AnEchoByteAbove127ShowsAsItsLatin1Character) {
#ifndef _WIN32  // Windows' C runtime has no UTF-8 locale; wx is wide there
  // Kept as a copy, because the text setlocale returns may be overwritten by the next call to it.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
#endif
  Connect(2);
  engine_.UsbGo();
  ForgetHistory();
  // The echo's value is taken as the code point: 0xC8 shows as U+00C8, which is the two bytes C3
  // 88 in UTF-8.
  const struct {
    std::uint8_t echo;
    const char* status;  // UTF-8
  } rows[] = {{0x80, "Error, command = \u0080"}, {0xC8, "Error, command = \u00C8"},
              {0xFF, "Error, command = \u00FF"}};
  for (const auto& row : rows) {
    supplies_[0]->SetAnswer(SimulatedSupply::Answer::kWrongLetter);
    supplies_[0]->SetWrongLetter(row.echo);
    engine_.UsbRead();
    EXPECT_EQ(window_.status, row.status) << int(row.echo);
    EXPECT_TRUE(engine_.go_flag());
    EXPECT_TRUE(window_.timer_running);
    EXPECT_EQ(LogLines(1), 1) << "channel 2 still read";
    // Starts the count again; without it the second row would find two lines for channel 2.
    ForgetHistory();
  }
#ifndef _WIN32
  // The locale belongs to the whole process, so later tests would inherit it. The checks in the
  // loop are EXPECTs, which do not return early and skip this.
  std::setlocale(LC_ALL, before.c_str());
#endif
}

TEST_F(SupplyOperations, ReadingsAreShownThenLogged) {
  Connect(2);
  window_.set_point[0] = "1500";
  window_.set_point[1] = "100";
  window_.positive[1] = false;
  engine_.UsbGo();
  // The Set's own answer carries the reading, so displays and log fill without a UsbRead. Channel
  // 2's load of 2000 makes 100 V read as 0.050.
  engine_.UsbSetFromPanel(window_.Clicked());
  EXPECT_EQ(window_.voltage[0], "1500");
  EXPECT_EQ(window_.current[0], "1.500");
  EXPECT_EQ(window_.voltage[1], "100");
  EXPECT_EQ(window_.current[1], "0.050");
  EXPECT_EQ(Log(1), "0.050\t100\t1\r\n");  // negative: status without the polarity bit
  // Channels are served in index order, so the last report is channel 2's Set; its byte 5 is the
  // polarity, 0 for negative.
  EXPECT_EQ(bus_.sent().back().report[5], 0);
}

TEST_F(SupplyOperations, AGoodStopFromChannelTwoAloneResetsAllFourDisplays) {
  Connect(2);
  engine_.UsbGo();
  // Put on the channel that will not answer, so the zeros below show that channel 2's answer
  // clears channel 1's displays too.
  window_.current[0] = "1.500";
  window_.voltage[0] = "1500";
  Arrange(0, Outcome::kNoReply);
  engine_.UsbStop();
  EXPECT_EQ(window_.current[0], "0.000");
  EXPECT_EQ(window_.voltage[0], "0000");
  EXPECT_FALSE(window_.timer_running);
}

TEST_F(SupplyOperations, SetHvBeforeGoSendsShowsAndLogsNothing) {
  Connect(2);
  window_.set_point[0] = "1500";
  // The go flag is still false, which ends either kind of Set before a report goes out, and
  // without an error text.
  engine_.UsbSetFromPanel(window_.Clicked());
  engine_.UsbSetFromSettings();
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(window_.status, "");
  EXPECT_EQ(LogLines(0), 0);
}

TEST_F(SupplyOperations, SettingsVoltageUpToTheLimitAndPolarityByteAreSentAsTheyAre) {
  Connect(1);
  // The letter 'C' lets the poll store the record without performing a Set, so the one report
  // examined below comes from UsbSetFromSettings.
  WriteSettings(0, "C 3100 2\r\n");
  WriteSettings(1, "C 0000 0\r\n");
  PollSettings();
  engine_.UsbGo();
  engine_.UsbSetFromSettings();
  const Report sent = bus_.sent().back().report;
  // The counts travel low byte first: 61563 is 0xF07B, so byte 3 is 0x7B and byte 4 is 0xF0. The
  // polarity byte 2 is passed on without being reduced to 1.
  EXPECT_EQ(sent[3] | (sent[4] << 8), 61563);
  EXPECT_EQ(sent[5], 2);
  EXPECT_EQ(engine_.settings(0).voltage, 3100);
}

TEST_F(SupplyOperations, PanelSetPointIsKeptWithinZeroTo3100Volts) {
  // The limit applies before the value is narrowed to 16 bits: 65636 would otherwise wrap to 100
  // V. Leading spaces and trailing letters are ignored, and text without a number counts as 0. The
  // entry is rewritten just where the limit changed the value, so "3101" becomes "3100" while
  // "abc" stays as typed.
  const struct {
    const char* text;
    unsigned volts;
    const char* shown;  // the entry afterwards
  } rows[] = {
      {"3100", 3100, "3100"},   {"3101", 3100, "3100"}, {"-1", 0, "0"},
      {"65636", 3100, "3100"},  {"  250abc", 250, "  250abc"}, {"abc", 0, "abc"},
      {"", 0, ""},              {"99999999999999999999999", 3100, "3100"},
      {"-99999999999", 0, "0"}, {"+42", 42, "+42"}, {"-0", 0, "-0"},
  };
  Connect(1);
  engine_.UsbGo();
  for (const auto& row : rows) {
    window_.set_point[0] = row.text;
    bus_.ClearSent();
    engine_.UsbSetFromPanel(window_.Clicked());
    // An ASSERT, because the next line indexes the first report.
    ASSERT_EQ(bus_.sent().size(), 1u) << row.text;
    const Report sent = bus_.sent()[0].report;
    EXPECT_EQ(sent[3] | (sent[4] << 8), VoltsToCounts(static_cast<std::uint16_t>(row.volts))) << row.text;
    EXPECT_EQ(window_.set_point[0], row.shown) << row.text;
  }
}

TEST_F(SupplyOperations, AnUnpluggedSupplyIsReportedAndNotLoggedWhileTheOtherGoesOn) {
  Connect(2);
  engine_.UsbGo();
  engine_.UsbRead();
  ASSERT_EQ(LogLines(0), 1);
  ASSERT_EQ(LogLines(1), 1);
  bus_.Unplug(0);
  engine_.UsbRead();
  // A second Read shows that the loss lasts: channel 1 stays at its one line while channel 2 goes
  // from 1 to 3.
  engine_.UsbRead();
  EXPECT_EQ(window_.status, "HV 1 supply lost");
  EXPECT_EQ(LogLines(0), 1);
  EXPECT_EQ(LogLines(1), 3);
}

// A write given up while the supply may still take it: the status bar says
// the channel is in doubt, not only lost, for as long as it is; it is sent
// nothing more but a Stop, which reaches it through a handle of its own.
TEST_F(SupplyOperations, AChannelWhoseWriteMayStillLandIsInDoubtAndAStopStillReachesIt) {
  Connect(2);
  engine_.UsbGo();
  bus_.ClearSent();
  bus_.FailAt(SimulatedHidBus::Call::kWriteNotEnded, 0);
  window_.set_point[0] = window_.set_point[1] = "3000";
  engine_.UsbSetFromPanel(window_.Clicked());
  EXPECT_EQ(window_.status, "HV 1 did not confirm; it may have taken the last command");
  // From here the bus would take a write to channel 1 again, so the Read missing from the sent
  // list is the engine's own choice.
  bus_.ClearFailures();
  engine_.UsbRead();
  EXPECT_EQ(window_.status, "HV 1 did not confirm; it may have taken the last command");
  engine_.UsbStop();
  EXPECT_EQ(Sent(), "0S 1R 0C 1C") << "the Set ends at the channel in doubt; its Read is not sent";
  EXPECT_FALSE(window_.timer_running) << "the other channel's Stop was answered";
}

// The four states as (go flag, read timer), and what Go and Stop make of them.
TEST_F(SupplyOperations, StatesAndTheirTransitions) {
  // Unscoped so that a state can index names, which has to keep the same order.
  enum State { kIdle, kRunning, kArmed, kCoasting };
  const char* names[] = {"Idle", "Running", "Armed", "Coasting"};
  // The go flag changes with the request, the timer with a good answer. So a failed Go leads from
  // Idle to Armed, and a failed Stop from Running to Coasting. From Coasting even a failed Go
  // gives Running, because the timer never stopped.
  const struct {
    State from;
    bool go;  // else Stop
    bool good;
    State to;
  } rows[] = {
      {kIdle, true, true, kRunning},      {kIdle, true, false, kArmed},
      {kIdle, false, true, kIdle},        {kIdle, false, false, kIdle},
      {kRunning, true, true, kRunning},   {kRunning, true, false, kRunning},
      {kRunning, false, true, kIdle},     {kRunning, false, false, kCoasting},
      {kArmed, true, true, kRunning},     {kArmed, true, false, kArmed},
      {kArmed, false, true, kIdle},       {kArmed, false, false, kIdle},
      {kCoasting, true, true, kRunning},  {kCoasting, true, false, kRunning},
      {kCoasting, false, true, kIdle},    {kCoasting, false, false, kCoasting},
  };
  auto state_of = [](const EngineRig& t) {
    const bool go = t.engine_.go_flag(), timer = t.window_.timer_running;
    return go ? (timer ? kRunning : kArmed) : (timer ? kCoasting : kIdle);
  };
  for (const auto& row : rows) {
    EngineRig t;
    t.Connect(1);
    switch (row.from) {
      case kIdle: break;
      case kRunning: t.engine_.UsbGo(); break;
      // The bad echo comes before the Go here, to keep the timer off; Coasting needs a good Go
      // first and the silence after it.
      case kArmed: t.Arrange(0, Outcome::kBadEcho); t.engine_.UsbGo(); break;
      case kCoasting:
        t.engine_.UsbGo();
        t.Arrange(0, Outcome::kNoReply);
        t.engine_.UsbStop();
        break;
    }
    ASSERT_EQ(state_of(t), row.from) << names[row.from];
    // Set for good rows too, since reaching Armed or Coasting leaves the supply answering badly or
    // not at all.
    t.Arrange(0, row.good ? Outcome::kGood : Outcome::kBadEcho);
    row.go ? t.engine_.UsbGo() : t.engine_.UsbStop();
    EXPECT_EQ(state_of(t), row.to) << names[row.from] << (row.go ? " Go " : " Stop ")
                                   << (row.good ? "good" : "no good");
  }
}

}  // namespace
}  // namespace kolvane
