// The board's inbox: what the client's thread hands over, taken whole by the
// window's, bounded.
#include <gtest/gtest.h>

#include "board_inbox.h"

namespace kolvane {
namespace {

TEST(BoardInboxTest, KeepsTheNewestUpToItsBoundAndCountsWhatItLost) {
  // With room for three, the five messages t/0 to t/4 push out t/0 and t/1, which gives the
  // dropped count of 2.
  BoardInbox inbox(3);
  const BoardMoment before = BoardNow();
  for (int i = 0; i < 5; ++i) inbox.MessageArrived("t/" + std::to_string(i), "p", i == 4);
  // Link changes do not use up the room for messages: both are kept, in order, beside three
  // messages.
  inbox.LinkChanged(BrokerClient::Link::kUnreachable, "Broker unreachable");
  inbox.LinkChanged(BrokerClient::Link::kConnected, wxString());
  BoardInbox::Taken taken = inbox.Take();
  ASSERT_EQ(taken.messages.size(), 3u);
  EXPECT_EQ(taken.messages[0].topic, "t/2");
  EXPECT_EQ(taken.messages[2].topic, "t/4");
  EXPECT_TRUE(taken.messages[2].retained);
  EXPECT_GE(taken.messages[0].came.steady, before.steady);
  EXPECT_EQ(taken.dropped, 2u);
  ASSERT_EQ(taken.links.size(), 2u);
  EXPECT_EQ(taken.links[0].text, "Broker unreachable");
  EXPECT_EQ(taken.links[1].link, BrokerClient::Link::kConnected);

  // Taking empties the messages and links but leaves the dropped count, so a caller must not add
  // up the counts of successive takes.
  taken = inbox.Take();
  EXPECT_TRUE(taken.messages.empty());
  EXPECT_TRUE(taken.links.empty());
  EXPECT_EQ(taken.dropped, 2u) << "counted since the start";
}

TEST(BoardInboxTest, APayloadLargerThanAnyStationsIsNotKept) {
  BoardInbox inbox;
  inbox.MessageArrived("kolvane/a/status", std::string(BoardInbox::kLargestPayload + 1, 'x'), false);
  // The limit is inclusive: a payload of exactly this size is kept, while one byte more is refused
  // and counted as dropped.
  inbox.MessageArrived("kolvane/a/status", std::string(BoardInbox::kLargestPayload, 'x'), false);
  const BoardInbox::Taken taken = inbox.Take();
  ASSERT_EQ(taken.messages.size(), 1u);
  EXPECT_EQ(taken.messages[0].payload.size(), BoardInbox::kLargestPayload);
  EXPECT_EQ(taken.dropped, 1u);
}

}  // namespace
}  // namespace kolvane
