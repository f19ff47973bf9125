#include "reading_history.h"

#include <algorithm>

namespace kolvane {

void ReadingHistory::Add(int channel, const Reading& reading) {
  if (channel < 0 || channel >= kChannels) return;
  std::deque<Reading>& readings = readings_[channel];
  Reading kept = reading;
  if (!readings.empty() && kept.time < readings.back().time) kept.time = readings.back().time;
  readings.push_back(kept);
  while (readings.size() > kept_) {
    readings.pop_front();
    ++dropped_;
  }
}

const Reading* ReadingHistory::Latest(int channel) const {
  const std::deque<Reading>& readings = readings_[channel];
  return readings.empty() ? nullptr : &readings.back();
}

std::vector<ReadingHistory::Run> ReadingHistory::RunsWithin(int channel, WallClock::time_point from,
                                                            WallClock::time_point to) const {
  const std::deque<Reading>& readings = readings_[channel];
  const auto earlier = [](const Reading& r, WallClock::time_point t) { return r.time < t; };
  const std::size_t begin = static_cast<std::size_t>(
      std::lower_bound(readings.begin(), readings.end(), from, earlier) - readings.begin());
  const std::size_t end = static_cast<std::size_t>(
      std::upper_bound(readings.begin(), readings.end(), to,
                       [](WallClock::time_point t, const Reading& r) { return t < r.time; }) -
      readings.begin());
  std::vector<Run> runs;
  for (std::size_t i = begin; i < end; ++i) {
    if (runs.empty() || readings[i].time - readings[i - 1].time > kGapAfter) {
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
    if (!history.Channel(i).empty()) first = std::min(first, history.Channel(i).front().time);
  }
  if (now - first < minutes(1)) first = now - minutes(1);
  return {first, now};
}

}  // namespace kolvane
