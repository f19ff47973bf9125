// What the board makes of the stations' messages, with times given: rows,
// a station gone offline (said, or silent for 1.5 keep-alives), a stale
// reading, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_model.h"
#include "station_payloads.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;

// A zero offset keeps the payload times independent of the time zone of the machine running the
// tests.
const UtcOffset kUtc = [](std::time_t) { return 0L; };

// The board's start: the steady clock at an arbitrary point, the wall clock
// at 2026-12-17 16:02:00 UTC.
BoardMoment At(std::chrono::milliseconds after) {
  // Both clocks move by the same amount, so a moment's steady and wall times stay in step. A
  // negative amount gives a moment before the start.
  return BoardMoment{SteadyClock::time_point(1000h) + after,
                     WallClock::time_point(std::chrono::milliseconds(1797523320000LL)) + after};
}

// The time given here is when the reading was taken, written into the payload; when it arrives is
// set apart from it, in Message::came. A gap between the two makes a backlog.
std::string ReadingAt(std::chrono::milliseconds taken, std::uint16_t counts, std::uint64_t seq) {
  return ReadingPayload(Reading{At(taken).wall, counts, 1500, 1}, seq, kUtc);
}

std::string StateOf(OutputState state) {
  OutputView view;
  view.state = state;
  // Just the tripped state carries a trip record; its 2.5 is the current the rows test looks for.
  if (state == OutputState::kTripped) view.trip = TripRecord{At(0ms).wall, 2.5, 2.0, 0.5, DeviceIdentity()};
  return StatePayload(view, kUtc);
}

// One message as the broker would deliver it. Unless retained is set it counts as live, which
// decides whether a reading can be fresh.
struct Message {
  std::string topic;
  std::string payload;
  std::chrono::milliseconds came;
  bool retained = false;
};

// Messages are taken in list order, each at its own arrival time, so a case must list them in the
// order they are meant to come. The model is then asked about a moment of the caller's choice.
BoardModel Fed(const std::vector<Message>& messages) {
  BoardModel model("kolvane");
  for (const Message& m : messages) model.Take(m.topic, m.payload, m.retained, At(m.came));
  return model;
}

TEST(BoardModelTest, RowsByStationThenOutputWithTheirStateAndReading) {
  // Fed out of order on purpose: bench-2 comes before bench-1, and output 2 before output 1, so
  // the sorted rows cannot come from arrival order.
  const BoardModel model = Fed({
      {"kolvane/bench-2/status", "online", 0ms},
      {"kolvane/bench-1/output/2/state", StateOf(OutputState::kTripped), 0ms},
      {"kolvane/bench-1/output/1/reading", ReadingAt(0ms, 1234, 1), 100ms},
      {"kolvane/bench-1/output/1/state", StateOf(OutputState::kOn), 100ms},
      {"kolvane/bench-1/status", "online", 200ms},
  });
  const std::vector<BoardRow> rows = model.Rows(At(1000ms));
  ASSERT_EQ(rows.size(), 3u);
  // Where has_state or has_reading is false, the state or counts beside it is a filler and is not
  // compared. A station known just by its status still gets one row, with output 0, and a row
  // without a reading is stale.
  const struct {
    const char* station;
    int output;
    bool has_state;
    OutputState state;
    bool has_reading;
    std::uint16_t counts;
    bool stale;
  } expected[] = {
      {"bench-1", 1, true, OutputState::kOn, true, 1234, false},
      {"bench-1", 2, true, OutputState::kTripped, false, 0, true},
      {"bench-2", 0, false, OutputState::kOff, false, 0, true},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].station, expected[i].station);
    EXPECT_EQ(rows[i].output, expected[i].output);
    EXPECT_TRUE(rows[i].online);
    ASSERT_EQ(rows[i].state.has_value(), expected[i].has_state);
    if (expected[i].has_state) {
      EXPECT_EQ(rows[i].state->state, expected[i].state);
    }
    ASSERT_EQ(rows[i].reading.has_value(), expected[i].has_reading);
    if (expected[i].has_reading) {
      EXPECT_EQ(rows[i].reading->reading.current_counts, expected[i].counts);
    }
    EXPECT_EQ(rows[i].stale, expected[i].stale);
  }
  // Age runs from when the reading was taken, 0 ms, and not from its arrival at 100 ms, which
  // would give 900 ms.
  EXPECT_EQ(rows[0].age, 1000ms);
  EXPECT_EQ(rows[1].state->trip->current_milliamps, 2.5);
  const BoardCounts counts = model.Counts(At(1000ms));
  EXPECT_EQ(counts.stations, 2u);
  EXPECT_EQ(counts.offline, 0u);
  EXPECT_EQ(counts.tripped, 1u);
}

// Offline when its status says so, or when nothing came for 1.5 keep-alive
// periods: the heartbeat's, 30 s until one is heard.
TEST(BoardModelTest, AStationIsOfflineWhenItSaysSoOrIsSilentForOneAndAHalfKeepAlives) {
  // A keep-alive of 2 s allows 3 s of silence. The limit itself is still online: 3000 ms passes,
  // 3001 ms does not.
  const std::string heartbeat2 = "{\"keep_alive_s\":2}";
  const struct {
    const char* name;
    std::vector<Message> messages;
    std::chrono::milliseconds now;
    bool online;
  } cases[] = {
      {"no heartbeat yet: 30 s assumed, 45 s of silence", {{"kolvane/b/status", "online", 0ms}}, 45000ms, true},
      {"no heartbeat yet: past 45 s", {{"kolvane/b/status", "online", 0ms}}, 45001ms, false},
      {"keep-alive 2 s: 3 s of silence", {{"kolvane/b/heartbeat", heartbeat2, 0ms}}, 3000ms, true},
      {"keep-alive 2 s: past 3 s", {{"kolvane/b/heartbeat", heartbeat2, 0ms}}, 3001ms, false},
      {"silence counts from the last message of any kind",
       {{"kolvane/b/heartbeat", heartbeat2, 0ms}, {"kolvane/b/output/1/reading", ReadingAt(2000ms, 1, 1), 2000ms}},
       4900ms, true},
      {"a will or a quit", {{"kolvane/b/heartbeat", heartbeat2, 0ms}, {"kolvane/b/status", "offline", 10ms}}, 20ms,
       false},
      {"back online", {{"kolvane/b/status", "offline", 0ms}, {"kolvane/b/status", "online", 10ms}}, 20ms, true},
      {"a retained status counts as heard",
       {{"kolvane/b/status", "online", 0ms, true}}, 1000ms, true},
      {"a malformed heartbeat is not heard",
       {{"kolvane/b/heartbeat", heartbeat2, 0ms}, {"kolvane/b/heartbeat", "{\"keep_alive_s\":\"x\"}", 2000ms}},
       3001ms, false},
  };
  // In the any-kind case the reading at 2000 ms leaves 2900 ms of silence at 4900 ms, within the
  // limit of 3000. In the malformed case silence runs from 0 ms, giving 3001; had the bad
  // heartbeat counted, it would be 1001 and the station online.
  for (const auto& c : cases) {
    const BoardModel model = Fed(c.messages);
    // The same verdict has to come out of Online, Rows and Counts. With one station in the model,
    // the offline count is 0 or 1.
    EXPECT_EQ(model.Online("b", At(c.now)), c.online) << c.name;
    const std::vector<BoardRow> rows = model.Rows(At(c.now));
    ASSERT_FALSE(rows.empty()) << c.name;
    EXPECT_EQ(rows[0].online, c.online) << c.name;
    EXPECT_EQ(model.Counts(At(c.now)).offline, c.online ? 0u : 1u) << c.name;
  }
}

// A reading is news only while it is young by its own time and by the time
// it came, and only when it came live.
TEST(BoardModelTest, AReadingIsStaleWhenOldOrKeptByTheBroker) {
  // The limit is 3000 ms, inclusive. In the backlog case the reading arrives at the very moment
  // asked about but was taken 60 s earlier, so its own time makes it stale. The repeated reading
  // arrives again at 2500 ms, yet at 3500 ms it is judged by its first delivery and its own time,
  // both 3500 ms old.
  const struct {
    const char* name;
    std::vector<Message> messages;
    std::chrono::milliseconds now;
    bool stale;
    std::uint64_t seq;
  } cases[] = {
      {"live, 3 s old", {{"kolvane/b/output/1/reading", ReadingAt(0ms, 1, 1), 0ms}}, 3000ms, false, 1},
      {"live, past 3 s", {{"kolvane/b/output/1/reading", ReadingAt(0ms, 1, 1), 0ms}}, 3001ms, true, 1},
      {"kept by the broker, however young", {{"kolvane/b/output/1/reading", ReadingAt(0ms, 1, 1), 0ms, true}}, 0ms,
       true, 1},
      {"a backlog after an outage: came now, taken long ago",
       {{"kolvane/b/output/1/reading", ReadingAt(-60000ms, 1, 1), 0ms}}, 0ms, true, 1},
      {"the next live reading is news again",
       {{"kolvane/b/output/1/reading", ReadingAt(0ms, 1, 1), 0ms, true},
        {"kolvane/b/output/1/reading", ReadingAt(1000ms, 1, 2), 1000ms}},
       1000ms, false, 2},
      {"the same reading twice (QoS 1) is not news again",
       {{"kolvane/b/output/1/reading", ReadingAt(0ms, 1, 1), 0ms},
        {"kolvane/b/output/1/reading", ReadingAt(0ms, 1, 1), 2500ms}},
       3500ms, true, 1},
      {"an older reading after a newer one changes nothing",
       {{"kolvane/b/output/1/reading", ReadingAt(1000ms, 1, 2), 1000ms},
        {"kolvane/b/output/1/reading", ReadingAt(0ms, 1, 1), 1100ms, true}},
       1200ms, false, 2},
  };
  for (const auto& c : cases) {
    const std::vector<BoardRow> rows = Fed(c.messages).Rows(At(c.now));
    ASSERT_EQ(rows.size(), 1u) << c.name;
    ASSERT_TRUE(rows[0].reading) << c.name;
    EXPECT_EQ(rows[0].stale, c.stale) << c.name;
    // The sequence number shows which reading the row kept: in the last case the late seq 1 must
    // not replace seq 2, nor pass on its retained mark.
    EXPECT_EQ(rows[0].reading->seq, c.seq) << c.name;
  }
}

TEST(BoardModelTest, OnlyNewReadingsAreHandedOnForTheChart) {
  BoardModel model("kolvane");
  const auto first = model.Take("kolvane/b/output/2/reading", ReadingAt(0ms, 7, 1), false, At(0ms));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->station, "b");
  // Topics number the outputs from 1 and channels count from 0, so output 2 is channel 1.
  EXPECT_EQ(first->channel, 1);
  EXPECT_EQ(first->reading.current_counts, 7);
  // The same sequence number again gives nothing back, so a repeated delivery does not add a
  // second point to the chart.
  EXPECT_FALSE(model.Take("kolvane/b/output/2/reading", ReadingAt(0ms, 7, 1), false, At(10ms)));
  EXPECT_FALSE(model.Take("kolvane/b/output/2/state", StateOf(OutputState::kOn), false, At(10ms)));
}

TEST(BoardModelTest, WhatIsNotAStationsNewsIsCountedAndChangesNothing) {
  // A refused message lands in one of two counters. The topic decides first: an unknown one is not
  // also counted as malformed, whatever its payload. The last five cases have a known topic with a
  // payload that cannot be used.
  const struct {
    const char* topic;
    const char* payload;
    bool unknown_topic;
  } cases[] = {
      {"other/b/status", "online", true},
      {"kolvane/status", "online", true},
      {"kolvane/b/protection", "{}", true},
      {"kolvane/b/influx", "kolvane_reading", true},
      {"kolvane/b/output/3/reading", "{}", true},
      {"kolvane/b/output/1/readings", "{}", true},
      {"kolvane/b/output/1", "{}", true},
      {"kolvane//status", "online", true},
      {"kolvane/b/status", "gone", false},
      {"kolvane/b/status", "", false},
      {"kolvane/b/heartbeat", "{\"keep_alive_s\":0}", false},
      {"kolvane/b/output/1/reading", "{\"seq\":1}", false},
      {"kolvane/b/output/2/state", "\xff\xfe", false},
  };
  for (const auto& c : cases) {
    // A fresh model for each case, so the counters start at zero and one refusal reads as exactly
    // 1.
    BoardModel model("kolvane");
    EXPECT_FALSE(model.Take(c.topic, c.payload, false, At(0ms))) << c.topic;
    // A known topic with a bad payload must not bring station b into being either.
    EXPECT_TRUE(model.Rows(At(0ms)).empty()) << c.topic;
    const BoardCounts counts = model.Counts(At(0ms));
    EXPECT_EQ(counts.unknown_topics, c.unknown_topic ? 1u : 0u) << c.topic;
    EXPECT_EQ(counts.malformed, c.unknown_topic ? 0u : 1u) << c.topic;
  }
}

TEST(BoardModelTest, StationsPastTheBoundAreCountedNotKept) {
  BoardModel model("kolvane");
  // Runs one past the bound: s0 up to the last allowed station are kept, and the final one is the
  // single refusal counted below.
  for (std::size_t i = 0; i <= BoardModel::kMostStations; ++i) {
    model.Take("kolvane/s" + std::to_string(i) + "/status", "online", false, At(0ms));
  }
  model.Take("kolvane/s0/status", "offline", false, At(0ms));  // one kept still takes news
  const BoardCounts counts = model.Counts(At(0ms));
  EXPECT_EQ(counts.stations, BoardModel::kMostStations);
  EXPECT_EQ(counts.stations_refused, 1u);
  // The one offline station is s0, which shows that its later status was taken although the model
  // was full.
  EXPECT_EQ(counts.offline, 1u);
  EXPECT_EQ(model.Rows(At(0ms)).size(), BoardModel::kMostStations);
}

}  // namespace
}  // namespace kolvane
