// What only the flow of commands shows: old news the broker kept, an id sent
// again; and what each verdict publishes at once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "remote_command_desk.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;

// Feeds a command desk payloads in sequence and checks how what it took before decides what it
// does next. Each Take is given its time as an argument, so the tests step past expiries without
// waiting. The verdict holds either a command to run or the messages that refuse it; once a
// command was run, or was turned down later, Answer makes the messages for it. An id taken in one
// test is unknown in the next, because each builds its own desk.
const UtcOffset kUtc = [](std::time_t) { return 0L; };
const StationTopics kMine("kolvane", "bench-3");

// 2026-12-17 17:02:03.123 UTC; commands expire half a minute later.
WallClock::time_point Now() { return WallClock::time_point(std::chrono::milliseconds(1797526923123LL)); }
// The expiry is fixed at 17:02:33.000, which is 29.877 seconds after Now(), so the time handed to
// Take decides whether the command is still valid. Neither argument is escaped, so they must hold
// no quotes.
std::string Command(const std::string& id, const std::string& op) {
  return R"({"id":")" + id + R"(","op":")" + op + R"(","expires":"2026-12-17T17:02:33.000Z"})";
}

std::vector<std::string> Topics(const std::vector<BrokerMessage>& messages) {
  std::vector<std::string> topics;
  for (const BrokerMessage& message : messages) topics.push_back(message.topic);
  return topics;
}

// One delivery to the desk. The steps of a table run against the same desk, so a row's result
// depends on the rows above it and their order matters.
struct Step {
  const char* what;
  std::string payload;
  bool retained;
  std::chrono::milliseconds later;  // after Now()
  Refusal refusal;                  // kNone: taken
};

// A refused command does not use up its id: c-1 is refused as retained, then taken when sent anew.
// After that the id alone decides, so an acknowledge under c-1 is a repeat too. A Stop is held
// back neither by the retained flag nor by an id already seen.
TEST(RemoteCommandDeskTest, RetainedAndRepeatedCommandsAreRefusedButAStopIsAlwaysTaken) {
  const std::vector<Step> steps = {
      {"a retained go is old news", Command("c-1", "go"), true, 0ms, Refusal::kRetained},
      {"the same go, sent anew", Command("c-1", "go"), false, 0ms, Refusal::kNone},
      {"the go again (a redelivery)", Command("c-1", "go"), false, 1s, Refusal::kRepeated},
      {"another op under a taken id", Command("c-1", "acknowledge").insert(1, R"("output":1,)"), false, 2s,
       Refusal::kRepeated},
      {"a retained stop", R"({"id":"s-1","op":"stop"})", true, 0ms, Refusal::kNone},
      {"the same stop again", R"({"id":"s-1","op":"stop"})", false, 0ms, Refusal::kNone},
      {"a new id", Command("c-2", "go"), false, 3s, Refusal::kNone},
  };
  RemoteCommandDesk desk(kMine, kUtc);
  RemoteCommandDesk::RefusalCounts expected{};
  for (const Step& step : steps) {
    const RemoteCommandDesk::Verdict verdict =
        desk.Take(kMine.Command(), step.payload, step.retained, Now() + step.later);
    EXPECT_EQ(verdict.run.has_value(), step.refusal == Refusal::kNone) << step.what;
    if (step.refusal == Refusal::kNone) {
      EXPECT_TRUE(verdict.answers.empty()) << step.what << ": a taken command is answered once it ran";
    } else {
      ++expected[static_cast<std::size_t>(step.refusal)];
      // The order matters as well: the answer to the sender comes first, the event second.
      EXPECT_EQ(Topics(verdict.answers), (std::vector<std::string>{kMine.Ack(), kMine.Events()})) << step.what;
    }
  }
  EXPECT_EQ(desk.refusals(), expected);
  // The go under c-1, the Stop twice, and the go under c-2.
  EXPECT_EQ(desk.taken(), 4u);
}

TEST(RemoteCommandDeskTest, AnIdIsFreeAgainOnceItsCommandHasExpired) {
  RemoteCommandDesk desk(kMine, kUtc);
  ASSERT_TRUE(desk.Take(kMine.Command(), Command("c-1", "go"), false, Now()).run);
  // Until 17:02:33 the command may come again; after it, that id with a
  // fresh expiry is a new command.
  const std::string later = R"({"id":"c-1","op":"go","expires":"2026-12-17T17:30:00.000Z"})";
  // At 29 s it is 17:02:32.123, before the first expiry, so the id is still held; at 30 s it is
  // 17:02:33.123 and the id is free. The refused try does not extend the hold, although its own
  // expiry is 17:30.
  EXPECT_FALSE(desk.Take(kMine.Command(), later, false, Now() + 29s).run);
  EXPECT_TRUE(desk.Take(kMine.Command(), later, false, Now() + 30s).run);
  EXPECT_EQ(desk.refusals()[static_cast<std::size_t>(Refusal::kRepeated)], 1u);
}

TEST(RemoteCommandDeskTest, ACommandDeliveredAgainAfterThousandsOfOthersRunsOnce) {
  RemoteCommandDesk desk(kMine, kUtc);
  ASSERT_TRUE(desk.Take(kMine.Command(), Command("c-first", "go"), false, Now()).run);
  // More than the 4,096 a memory by count would have kept, all in time.
  for (int n = 0; n < 5000; ++n) {
    // Sent 1 ms apart, the last one arrives at 4.999 s, so no id has expired by then and all must
    // still be known at 20 s.
    ASSERT_TRUE(desk.Take(kMine.Command(), Command("c-" + std::to_string(n), "go"), false, Now() + 1ms * n).run);
  }
  EXPECT_FALSE(desk.Take(kMine.Command(), Command("c-first", "go"), false, Now() + 20s).run);
  EXPECT_FALSE(desk.Take(kMine.Command(), Command("c-0", "go"), false, Now() + 20s).run);
  EXPECT_EQ(desk.refusals()[static_cast<std::size_t>(Refusal::kRepeated)], 2u);
}

TEST(RemoteCommandDeskTest, ADeskForTheSameStationRemembersWhatTheOneBeforeTook) {
  // The memory of ids is held apart from the desk and shared by both, so replacing the desk does
  // not make a command run twice. The refusal is counted on the desk that made it.
  auto ids = std::make_shared<CommandIdMemory>();
  RemoteCommandDesk before(kMine, kUtc, ids);
  ASSERT_TRUE(before.Take(kMine.Command(), Command("c-1", "go"), false, Now()).run);
  RemoteCommandDesk after(kMine, kUtc, ids);
  const auto again = after.Take(kMine.Command(), Command("c-1", "go"), false, Now() + 1s);
  EXPECT_FALSE(again.run);
  EXPECT_EQ(after.refusals()[static_cast<std::size_t>(Refusal::kRepeated)], 1u);
}

// The memory has room for two ids. c-soon expires at 17:02:10.000, so at 1 s both places are held
// and c-3 is refused; at 7 s it is 17:02:10.123, and c-3 gets the place that came free. c-2 is
// still in time and must not be pushed out. The Stop is taken while the memory is full, so it
// needs no place in it.
TEST(RemoteCommandDeskTest, AFullMemoryRefusesNewCommandsAndForgetsNothingBeforeItsExpiry) {
  RemoteCommandDesk desk(kMine, kUtc, std::make_shared<CommandIdMemory>(2));
  const std::string soon = R"({"id":"c-soon","op":"go","expires":"2026-12-17T17:02:10.000Z"})";
  const std::vector<Step> steps = {
      {"first", soon, false, 0ms, Refusal::kNone},
      {"second", Command("c-2", "go"), false, 0ms, Refusal::kNone},
      {"a third while both are in time", Command("c-3", "go"), false, 1s, Refusal::kIdMemoryFull},
      {"the first again: still remembered", soon, false, 2s, Refusal::kRepeated},
      {"a Stop is taken all the same", R"({"id":"s-1","op":"stop"})", false, 3s, Refusal::kNone},
      {"the third once the first expired", Command("c-3", "go"), false, 7s, Refusal::kNone},
      {"the second again: still remembered", Command("c-2", "go"), false, 8s, Refusal::kRepeated},
  };
  for (const Step& step : steps) {
    const auto verdict = desk.Take(kMine.Command(), step.payload, step.retained, Now() + step.later);
    EXPECT_EQ(verdict.run.has_value(), step.refusal == Refusal::kNone) << step.what;
    if (step.refusal == Refusal::kIdMemoryFull) {
      ASSERT_EQ(verdict.answers.size(), 2u);
      EXPECT_NE(verdict.answers[0].payload.find("memory of ids is full"), std::string::npos)
          << verdict.answers[0].payload;
    }
  }
  EXPECT_EQ(desk.refusals()[static_cast<std::size_t>(Refusal::kIdMemoryFull)], 1u);
  EXPECT_EQ(desk.refusals()[static_cast<std::size_t>(Refusal::kRepeated)], 2u);
}

TEST(RemoteCommandDeskTest, ARefusalRepeatsLittleOfALongCommand) {
  RemoteCommandDesk desk(kMine, kUtc);
  // With this key the payload comes to 4,064 bytes, below the 4,096 a station reads, so it is
  // refused for the unknown field and not for its size.
  const std::string key(4000, 'k');
  const auto verdict =
      desk.Take(kMine.Command(), Command("c-1", "go").insert(1, "\"" + key + "\":1,"), false, Now());
  ASSERT_EQ(Topics(verdict.answers), (std::vector<std::string>{kMine.Ack(), kMine.Events()}));
  for (const BrokerMessage& answer : verdict.answers) {
    // The reason's own quotes are escaped inside the JSON payload. 61 bytes of the key and the
    // three dots make 64.
    EXPECT_NE(answer.payload.find("unknown field \\\"" + std::string(61, 'k') + "...\\\""), std::string::npos)
        << answer.payload;
    EXPECT_EQ(answer.payload.find(std::string(62, 'k')), std::string::npos) << answer.payload;
  }
}

TEST(RemoteCommandDeskTest, ARefusalIsAnsweredByItsIdAndToldOnTheEvents) {
  RemoteCommandDesk desk(kMine, kUtc);
  const auto expired = desk.Take(kMine.Command(), Command("c-9", "go"), false, Now() + 1min);
  ASSERT_EQ(expired.answers.size(), 2u);
  // The time is that of the refusal, 17:03:03.123, and a zero offset is written as +00:00, not as
  // Z.
  EXPECT_EQ(expired.answers[0].payload,
            R"({"id":"c-9","result":"refused","reason":"expired at 17:02:33","time":"2026-12-17T17:03:03.123+00:00"})");
  EXPECT_NE(expired.answers[1].payload.find("Refused remote command c-9: expired at 17:02:33"), std::string::npos)
      << expired.answers[1].payload;

  // Without an id, nothing can be answered; the events still tell.
  const auto garbage = desk.Take(kMine.Command(), "{{{", false, Now());
  EXPECT_EQ(Topics(garbage.answers), std::vector<std::string>{kMine.Events()});
  EXPECT_EQ(desk.refusals()[static_cast<std::size_t>(Refusal::kNotJson)], 1u);

  // Refused on the station's side after it was taken (too late on its way).
  const auto taken = desk.Take(kMine.Command(), Command("c-10", "go"), false, Now());
  ASSERT_TRUE(taken.run);
  // A reason given to Answer makes it a refusal, told on both topics like one from Take;
  // std::nullopt means the command ran, and only the sender is answered.
  const auto late = desk.Answer(*taken.run, wxString("expired at 17:02:33"), Now() + 31s);
  EXPECT_EQ(Topics(late), (std::vector<std::string>{kMine.Ack(), kMine.Events()}));
  const auto ran = desk.Answer(*taken.run, std::nullopt, Now());
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_NE(ran[0].payload.find(R"("result":"accepted")"), std::string::npos);

  // A Stop without a valid id runs, and has nothing to be answered by.
  const auto stop = desk.Take(kMine.Command(), R"({"op":"stop","id":17})", false, Now());
  // The id is a number, so it is dropped, but that does not hold the Stop back.
  ASSERT_TRUE(stop.run);
  EXPECT_TRUE(desk.Answer(*stop.run, std::nullopt, Now()).empty());
}

}  // namespace
}  // namespace kolvane
