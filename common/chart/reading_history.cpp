#include "reading_history.h"

#include <algorithm>

namespace kolvane {

void ReadingHistory::Add(int channel, const Reading& reading) {
  if (channel < 0 || channel >= kChannels) return;
  std::deque<Reading>& readings = readings_[channel];
  std::deque<WallClock::time_point>& times = chart_times_[channel];
  readings.push_back(reading);
  times.push_back(times.empty() ? reading.time : std::max(reading.time, times.back()));
  while (readings.size() > kept_) {
    readings.pop_front();
    times.pop_front();
    ++dropped_;
  }
}

const Reading* ReadingHistory::Latest(int channel) const {
  const std::deque<Reading>& readings = readings_[channel];
  return readings.empty() ? nullptr : &readings.back();
}

std::vector<ReadingHistory::Run> ReadingHistory::RunsWithin(int channel, WallClock::time_point from,
                                                            WallClock::time_point to) const {
  const std::deque<WallClock::time_point>& times = chart_times_[channel];
  const std::size_t begin =
      static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), from) - times.begin());
  const std::size_t end = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), to) - times.begin());
  std::vector<Run> runs;
  for (std::size_t i = begin; i < end; ++i) {
    if (runs.empty() || times[i] - times[i - 1] > kGapAfter) {
      runs.push_back({i, i});
    } else {
      runs.back().last = i;
    }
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
    if (!history.Channel(i).empty()) first = std::min(first, history.ChartTime(i, 0));
  }
  if (now - first < minutes(1)) first = now - minutes(1);
  return {first, now};
}

}  // namespace kolvane
