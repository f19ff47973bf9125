/*
 * Splits a channel's readings into drawable columns. RunsWithin gives index ranges, a binary
 * search over ChartTime finds where each column ends, and Extremes gives its values. Columns never
 * cross from one run into the next.
 */
#include "chart_columns.h"

#include <algorithm>

namespace kolvane {

// The span is held to at least one second, so X does not divide by zero when the window's ends
// coincide.
TimeAxis::TimeAxis(TimeWindow window, int left, int width)
    : window_(window),
      left_(left),
      width_(width),
      span_seconds_(std::max(1.0, std::chrono::duration<double>(window.to - window.from).count())) {}

std::vector<ChartColumn> ChartColumns(const ReadingHistory& history, int channel, const TimeAxis& axis) {
  std::vector<ChartColumn> columns;
  for (const ReadingHistory::Run& run : history.RunsWithin(channel, axis.window().from, axis.window().to)) {
    bool run_start = true;
    for (std::size_t first = run.first; first <= run.last;) {
      const int x = axis.X(history.ChartTime(channel, first));
      // The first reading of the run past this column: chart times never go
      // back, so the column's readings are one stretch.
      std::size_t lo = first + 1;
      std::size_t hi = run.last + 1;
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (axis.X(history.ChartTime(channel, mid)) <= x) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      // If readings 10 to 14 share x and 15 does not, lo stops at 15 and the column is [10, 14].
      columns.push_back({x, run_start, first, lo - 1, history.Extremes(channel, first, lo - 1)});
      run_start = false;
      first = lo;
    }
  }
  return columns;
}

}  // namespace kolvane
