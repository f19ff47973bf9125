#pragma once
// A span with more readings than the plot has pixel columns is drawn a
// column at a time: each column from the least and greatest values of the
// readings that fall in it, so that a one-reading spike still shows, and
// joined to the column before it within a run. The columns come from the
// history's kept structures (binary search of the chart times for each
// column's border, the kept extremes for its values, the kept run starts
// for its gaps): their cost is the plot's width, not the readings'.
#include <vector>

#include "reading_history.h"

namespace kolvane {

// Where the plot puts a chart time: pixel columns left .. left + width
// from the window's start to its end.
class TimeAxis {
 public:
  TimeAxis(TimeWindow window, int left, int width);
  int X(WallClock::time_point t) const {
    return left_ + static_cast<int>(std::chrono::duration<double>(t - window_.from).count() / span_seconds_ * width_);
  }
  const TimeWindow& window() const { return window_; }
  double span_seconds() const { return span_seconds_; }

 private:
  TimeWindow window_;
  int left_;
  int width_;
  double span_seconds_;  // at least a second
};

struct ChartColumn {
  int x;
  bool run_start;     // the first column of a run: not joined to the one before
  std::size_t first;  // the channel's readings that fall in it, [first, last]
  std::size_t last;
  ReadingExtremes extremes;
};

// The columns of the channel's readings within the axis's window, left to
// right; one for each pixel column that holds a reading.
std::vector<ChartColumn> ChartColumns(const ReadingHistory& history, int channel, const TimeAxis& axis);

}  // namespace kolvane
