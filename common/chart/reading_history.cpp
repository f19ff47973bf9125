/*
 * Stores each channel's readings up to a bound and answers queries by time. Add extends the
 * readings, chart times, extremes and run starts together, then trims them together, so one index
 * means the same reading in each. RunsWithin builds on IndicesWithin, and SpanWindow supplies a
 * window to ask about. Run starts are sequence numbers, so trimming does not renumber them;
 * subtracting the front sequence gives an index.
 */
#include "reading_history.h"

#include <algorithm>
#include <iterator>

namespace kolvane {

void ReadingHistory::Add(int channel, const Reading& reading) {
  // A reading for an unknown channel is ignored. The other methods index by channel without this
  // check, so their callers must pass a valid one.
  if (channel < 0 || channel >= kChannels) return;
  std::deque<Reading>& readings = readings_[channel];
  std::deque<WallClock::time_point>& times = chart_times_[channel];
  std::deque<std::uint64_t>& starts = run_starts_[channel];
  // The binary searches need times that never decrease: a reading taken at 12:00:05 after one at
  // 12:00:10 is placed at 12:00:10.
  const WallClock::time_point chart_time = times.empty() ? reading.time : std::max(reading.time, times.back());
  // This must come before the pushes, while times.back() is still the previous reading and
  // times.size() the new one's index. A distance of exactly kGapAfter stays in the run.
  if (times.empty() || chart_time - times.back() > kGapAfter) starts.push_back(front_sequence_[channel] + times.size());
  readings.push_back(reading);
  times.push_back(chart_time);
  extremes_[channel].Push(reading);
  while (readings.size() > kept_) {
    readings.pop_front();
    times.pop_front();
    extremes_[channel].PopFront();
    const std::uint64_t front = ++front_sequence_[channel];
    // The run the oldest reading started now starts at the one after it,
    // unless that one started a run of its own.
    if (readings.empty()) {
      starts.clear();
    } else if (starts.size() > 1 && starts[1] == front) {
      starts.pop_front();
    } else {
      // With starts {0, 5}, dropping reading 0 gives {1, 5}; once the front reaches 5, only {5} is
      // left.
      starts.front() = front;
    }
    ++dropped_;
  }
}

const Reading* ReadingHistory::Latest(int channel) const {
  const std::deque<Reading>& readings = readings_[channel];
  return readings.empty() ? nullptr : &readings.back();
}

ReadingHistory::Indices ReadingHistory::IndicesWithin(int channel, WallClock::time_point from,
                                                      WallClock::time_point to) const {
  const std::deque<WallClock::time_point>& times = chart_times_[channel];
  const auto begin = std::lower_bound(times.begin(), times.end(), from);
  // Readings exactly at `to` are included. If `to` is before `from`, the result is an empty range.
  const auto end = std::upper_bound(begin, times.end(), to);
  return {static_cast<std::size_t>(begin - times.begin()), static_cast<std::size_t>(end - times.begin())};
}

std::vector<ReadingHistory::Run> ReadingHistory::RunsWithin(int channel, WallClock::time_point from,
                                                            WallClock::time_point to) const {
  const Indices within = IndicesWithin(channel, from, to);
  std::vector<Run> runs;
  // Past this point the channel holds a reading, so starts is not empty and std::prev below has an
  // element to step back to.
  if (within.begin >= within.end) return runs;
  const std::deque<std::uint64_t>& starts = run_starts_[channel];
  const std::uint64_t front = front_sequence_[channel];
  // The run that holds the first reading within: the last to start at or
  // before it (the first run starts at the oldest reading kept).
  auto run = std::prev(std::upper_bound(starts.begin(), starts.end(), front + within.begin));
  // With front 100, starts {100, 104, 110} and indices [2, 7) within, the walk begins at 100 and
  // gives the runs [2, 3] and [4, 6].
  for (; run != starts.end() && *run - front < within.end; ++run) {
    const auto next = std::next(run);
    const std::size_t run_end = next == starts.end() ? readings_[channel].size() : static_cast<std::size_t>(*next - front);
    runs.push_back({std::max(within.begin, static_cast<std::size_t>(*run - front)), std::min(within.end, run_end) - 1});
  }
  return runs;
}

TimeWindow SpanWindow(const ReadingHistory& history, ChartSpan span, WallClock::time_point now) {
  using std::chrono::minutes;
  switch (span) {
    case ChartSpan::kOneMinute:
      return {now - minutes(1), now};
    case ChartSpan::kTenMinutes:
      return {now - minutes(10), now};
    case ChartSpan::kOneHour:
      return {now - minutes(60), now};
    case ChartSpan::kAll:
      break;
  }
  WallClock::time_point first = now;
  for (int i = 0; i < ReadingHistory::kChannels; ++i) {
    // Index 0 is the channel's earliest chart time, because chart times never go back.
    if (!history.Channel(i).empty()) first = std::min(first, history.ChartTime(i, 0));
  }
  // Widens a short history to a full minute: with 20 seconds of readings the window still covers
  // 60.
  if (now - first < minutes(1)) first = now - minutes(1);
  return {first, now};
}

}  // namespace kolvane
