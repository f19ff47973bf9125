// Many stations' histories: one each, kept, bounded in stations and readings.
#include <gtest/gtest.h>

#include "station_histories.h"

namespace kolvane {
namespace {

Reading At(int second) {
  return Reading{WallClock::time_point(std::chrono::seconds(second)), static_cast<std::uint16_t>(second), 1500, 1};
}

TEST(StationHistoriesTest, EachStationHasItsOwnBoundedHistory) {
  StationHistories histories(/*kept_per_channel=*/3, /*most=*/2);
  EXPECT_EQ(histories.Find("a"), nullptr);
  for (int second = 0; second < 5; ++second) EXPECT_TRUE(histories.Add("a", 0, At(second)));
  EXPECT_TRUE(histories.Add("b", 1, At(7)));
  EXPECT_FALSE(histories.Add("c", 0, At(8))) << "past the bound of stations";
  ASSERT_NE(histories.Find("a"), nullptr);
  const ReadingHistory* a = histories.Find("a");
  EXPECT_EQ(a->Channel(0).size(), 3u);
  EXPECT_EQ(a->Latest(0)->current_counts, 4);
  EXPECT_EQ(a->Latest(1), nullptr);
  EXPECT_EQ(histories.Find("b")->Latest(1)->current_counts, 7);
  EXPECT_EQ(histories.Find("c"), nullptr);
  // The history a chart holds stays where it is as others come.
  EXPECT_TRUE(histories.Add("b", 0, At(9)));
  EXPECT_EQ(histories.Find("a"), a);
}

}  // namespace
}  // namespace kolvane
