// The outbox: the oldest go at the bound and are told as a gap per series;
// what was in flight comes back first, in its order.
#include <gtest/gtest.h>

#include "outbox.h"

namespace kolvane {
namespace {

BrokerMessage Reading(int series, std::uint64_t seq) {
  return BrokerMessage{"r" + std::to_string(series), std::to_string(seq), true, series, seq};
}

std::vector<std::string> Drain(Outbox& outbox) {
  std::vector<std::string> taken;
  while (!outbox.Empty()) {
    const BrokerMessage message = outbox.Take();
    taken.push_back(message.topic + ":" + message.payload);
  }
  return taken;
}

TEST(OutboxTest, TheOldestGoAtTheBoundAndEachSeriesToldItsGap) {
  Outbox outbox(3);
  outbox.Add(BrokerMessage{"event", "first"});
  for (std::uint64_t seq = 1; seq <= 3; ++seq) {
    outbox.Add(Reading(0, seq));
    outbox.Add(Reading(1, seq));
  }
  // Gone: the event, r0:1, r1:1, r0:2.
  const std::vector<SeriesGap> gaps = outbox.TakeGaps();
  ASSERT_EQ(gaps.size(), 2u);
  EXPECT_EQ(gaps[0].series, 0);
  EXPECT_EQ(gaps[0].first_seq, 1u);
  EXPECT_EQ(gaps[0].last_seq, 2u);
  EXPECT_EQ(gaps[1].series, 1);
  EXPECT_EQ(gaps[1].first_seq, 1u);
  EXPECT_EQ(gaps[1].last_seq, 1u);
  EXPECT_TRUE(outbox.TakeGaps().empty()) << "told once";
  EXPECT_EQ(Drain(outbox), (std::vector<std::string>{"r1:2", "r0:3", "r1:3"}));
}

TEST(OutboxTest, MessagesPutBackGoFirstInTheirOrder) {
  Outbox outbox(10);
  outbox.Add(Reading(0, 3));
  outbox.PutBack({Reading(0, 1), Reading(0, 2)});
  EXPECT_EQ(Drain(outbox), (std::vector<std::string>{"r0:1", "r0:2", "r0:3"}));
}

TEST(OutboxTest, EachRetainedTopicKeepsItsLatestValueInTheOrderFirstSet) {
  Outbox outbox(10);
  outbox.SetLatest("status", "online");
  outbox.SetLatest("state/1", "off");
  outbox.SetLatest("state/1", "on");
  const std::vector<BrokerMessage> latest = outbox.AllLatest();
  ASSERT_EQ(latest.size(), 2u);
  EXPECT_EQ(latest[0].topic + "=" + latest[0].payload, "status=online");
  EXPECT_EQ(latest[1].topic + "=" + latest[1].payload, "state/1=on");
  EXPECT_TRUE(latest[1].retained);
  EXPECT_TRUE(outbox.Empty()) << "latest values are no series";
}

}  // namespace
}  // namespace kolvane
