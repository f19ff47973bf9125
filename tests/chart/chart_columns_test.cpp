// The chart's columns, from the history's kept structures, against the
// same columns worked out by walking every reading: a spike, a gap, a clock
// set back and the bound rolling over the ring.
#include "chart_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kolvane {
namespace {

using std::chrono::seconds;

// 2026-12-16 15:40:01 UTC.
const WallClock::time_point kStart = WallClock::from_time_t(1797435601);
constexpr std::size_t kKept = 100;  // past the tree's first ring of 64

// Reading k of a channel: one a second; 10 s without readings before
// reading 80; the clock set back 20 s at reading 120 (readings 120 to 139
// share one chart time); a current spike at 60 and 90, a voltage spike at
// 130. Channel 2 reads other values.
Reading ReadingNumber(int channel, int k) {
  WallClock::time_point t = kStart + seconds(k);
  if (k >= 80) t += seconds(10);
  if (k >= 120) t -= seconds(20);
  std::uint16_t current = static_cast<std::uint16_t>(100 + (k * 37 + channel * 11) % 50);
  std::uint16_t voltage = static_cast<std::uint16_t>(1500 + (k * 13) % 20 - channel * 700);
  if (k == 60 || k == 90) current = 900;
  if (k == 130) voltage = 3000;
  return {t, current, voltage, 1};
}

// The columns as the chart drew them before it kept anything: every reading
// in the window walked, a run broken where two are more than kGapAfter
// apart, one column per pixel a reading falls in.
std::vector<ChartColumn> Walked(const ReadingHistory& history, int channel, TimeWindow window, int left, int width) {
  const double span = std::max(1.0, std::chrono::duration<double>(window.to - window.from).count());
  std::vector<ChartColumn> columns;
  const std::deque<Reading>& readings = history.Channel(channel);
  bool in_window = false;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const WallClock::time_point t = history.ChartTime(channel, i);
    if (t < window.from || t > window.to) continue;
    const bool run_start = !in_window || t - history.ChartTime(channel, i - 1) > kGapAfter;
    in_window = true;
    const int x = left + static_cast<int>(std::chrono::duration<double>(t - window.from).count() / span * width);
    if (run_start || columns.back().x != x) columns.push_back({x, run_start, i, i, ReadingExtremes()});
    ChartColumn& column = columns.back();
    column.last = i;
    column.extremes = column.extremes.With(ReadingExtremes::Of(readings[i]));
  }
  return columns;
}

TEST(ChartColumns, AreTheLeastAndGreatestOfEachPixelsReadingsAndBreakAtTheSameGaps) {
  const struct {
    const char* name;
    int added;  // per channel, into a history that keeps kKept
    int width;
    int from_s, to_s;  // the window, after kStart
  } cases[] = {
      {"all held, many readings a column", 100, 7, 0, 300},
      {"all held, a reading a column or fewer", 100, 400, 0, 300},
      {"bound rolled: the oldest run cut", 150, 33, 0, 300},
      {"bound rolled past the gap's end", 181, 13, 0, 300},
      {"bound rolled twice round the first ring", 250, 9, 0, 300},
      {"a window inside the runs", 181, 5, 85, 140},
      {"a window that ends in the gap", 100, 11, 20, 85},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadingHistory history(kKept);
    for (int k = 0; k < c.added; ++k) {
      for (int channel = 0; channel < 2; ++channel) history.Add(channel, ReadingNumber(channel, k));
    }
    const TimeWindow window{kStart + seconds(c.from_s), kStart + seconds(c.to_s)};
    const int left = 40;
    for (int channel = 0; channel < 2; ++channel) {
      const std::vector<ChartColumn> kept = ChartColumns(history, channel, TimeAxis(window, left, c.width));
      const std::vector<ChartColumn> walked = Walked(history, channel, window, left, c.width);
      ASSERT_EQ(kept.size(), walked.size()) << "channel " << channel;
      for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "channel " << channel << ", column " << i << " at x " << walked[i].x);
        EXPECT_EQ(kept[i].x, walked[i].x);
        EXPECT_EQ(kept[i].run_start, walked[i].run_start);
        EXPECT_EQ(kept[i].first, walked[i].first);
        EXPECT_EQ(kept[i].last, walked[i].last);
        EXPECT_EQ(kept[i].extremes.least_current, walked[i].extremes.least_current);
        EXPECT_EQ(kept[i].extremes.greatest_current, walked[i].extremes.greatest_current);
        EXPECT_EQ(kept[i].extremes.least_voltage, walked[i].extremes.least_voltage);
        EXPECT_EQ(kept[i].extremes.greatest_voltage, walked[i].extremes.greatest_voltage);
      }
    }
  }
}

// The fixture's own shape, so that the cases above test what they say: the
// spikes and the gap are where they are meant to be and the bound rolls.
TEST(ChartColumns, TheFixtureHoldsItsSpikeGapAndRollOver) {
  ReadingHistory history(kKept);
  for (int k = 0; k < 150; ++k) history.Add(0, ReadingNumber(0, k));
  EXPECT_EQ(history.Dropped(), 50u);
  const std::vector<ReadingHistory::Run> runs = history.RunsWithin(0, kStart, kStart + seconds(300));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].first, 30u);  // reading 80
  const std::vector<ChartColumn> one = ChartColumns(history, 0, TimeAxis({kStart, kStart + seconds(300)}, 0, 1));
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[1].extremes.greatest_current, 900);
  EXPECT_EQ(one[1].extremes.greatest_voltage, 3000);
}

}  // namespace
}  // namespace kolvane
