// The outbox: the oldest of each kind go at its bound, readings told as a
// gap per series and notices counted, neither pushing the other out; what
// was in flight comes back first, in its order.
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

TEST(OutboxTest, TheOldestReadingsGoAtTheirBoundAndEachSeriesToldItsGap) {
  Outbox outbox(3, 10);
  outbox.Add(BrokerMessage{"event", "first"});
  for (std::uint64_t seq = 1; seq <= 3; ++seq) {
    outbox.Add(Reading(0, seq));
    outbox.Add(Reading(1, seq));
  }
  // Gone: r0:1, r1:1, r0:2; the event is no reading and stays.
  const std::vector<SeriesGap> gaps = outbox.TakeGaps();
  ASSERT_EQ(gaps.size(), 2u);
  EXPECT_EQ(gaps[0].series, 0);
  EXPECT_EQ(gaps[0].first_seq, 1u);
  EXPECT_EQ(gaps[0].last_seq, 2u);
  EXPECT_EQ(gaps[1].series, 1);
  EXPECT_EQ(gaps[1].first_seq, 1u);
  EXPECT_EQ(gaps[1].last_seq, 1u);
  EXPECT_TRUE(outbox.TakeGaps().empty()) << "told once";
  EXPECT_EQ(outbox.TakeNoticesDropped(), 0u);
  EXPECT_EQ(Drain(outbox), (std::vector<std::string>{"event:first", "r1:2", "r0:3", "r1:3"}));
}

TEST(OutboxTest, AFloodOfNoticesPushesOutOnlyNoticesAndIsCounted) {
  Outbox outbox(4, 3);
  outbox.Add(Reading(0, 1));
  outbox.Add(BrokerMessage{"ack", "0"});
  outbox.Add(Reading(0, 2));
  for (int n = 1; n <= 1000; ++n) outbox.Add(BrokerMessage{"ack", std::to_string(n)});
  outbox.Add(Reading(0, 3));
  EXPECT_TRUE(outbox.TakeGaps().empty()) << "no reading went";
  EXPECT_EQ(outbox.TakeNoticesDropped(), 998u);
  EXPECT_EQ(outbox.TakeNoticesDropped(), 0u) << "told once";
  // The rest in the order given.
  EXPECT_EQ(Drain(outbox), (std::vector<std::string>{"r0:1", "r0:2", "ack:998", "ack:999", "ack:1000", "r0:3"}));
}

TEST(OutboxTest, MessagesPutBackGoFirstInTheirOrder) {
  Outbox outbox(10, 10);
  outbox.Add(Reading(0, 3));
  outbox.Add(BrokerMessage{"event", "after"});
  outbox.PutBack({Reading(0, 1), BrokerMessage{"ack", "between"}, Reading(0, 2)});
  EXPECT_EQ(Drain(outbox), (std::vector<std::string>{"r0:1", "ack:between", "r0:2", "r0:3", "event:after"}));
}

TEST(OutboxTest, EachRetainedTopicKeepsItsLatestValueInTheOrderFirstSet) {
  Outbox outbox(10, 10);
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
