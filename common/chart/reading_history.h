#pragma once
// The readings a program has taken since it started, per channel, for the
// chart: bounded (a day of readings at one a second, and a margin for the
// Sets, then the oldest go), in the order they came, each with the time it
// was taken and the time the chart puts it at. A time without readings (a
// stop, a lost supply) is a gap: the chart draws each run of readings on its
// own. What the chart needs of a span (the readings in it, its runs, the
// least and greatest values of any part of it) is kept as the readings
// come, so that a day of readings costs the chart no more than a minute.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "extremes_tree.h"
#include "reading.h"

namespace kolvane {

// Readings further apart than this belong to two runs: 2.5 read periods,
// so that one late tick is not a gap and a missed reading is.
constexpr std::chrono::milliseconds kGapAfter{2500};
// Per channel: 24 h at one reading a second, and room for the Sets.
constexpr std::size_t kReadingsKept = 100000;

enum class ChartSpan { kOneMinute, kTenMinutes, kOneHour, kAll };

class ReadingHistory {
 public:
  static constexpr int kChannels = 2;

  explicit ReadingHistory(std::size_t kept_per_channel = kReadingsKept) : kept_(kept_per_channel) {}

  void Add(int channel, const Reading& reading);
  // The channel's readings as they were taken, each with the clock's time
  // then, which goes back where the clock was set back.
  const std::deque<Reading>& Channel(int channel) const { return readings_[channel]; }
  // Where the chart puts reading `i` of the channel: the time it was taken,
  // or, where that is before the reading ahead of it (the clock was set
  // back), that reading's chart time. So the chart's times never go back,
  // and the order of arrival is kept.
  WallClock::time_point ChartTime(int channel, std::size_t i) const { return chart_times_[channel][i]; }
  bool Empty() const { return readings_[0].empty() && readings_[1].empty(); }
  // The last reading of the channel, or null.
  const Reading* Latest(int channel) const;
  // How many readings went to keep the bound, both channels.
  std::size_t Dropped() const { return dropped_; }

  // One run: readings [first, last] of a channel, none further apart than
  // kGapAfter from the one before.
  struct Run {
    std::size_t first;
    std::size_t last;
  };
  // The runs of the channel that reach into [from, to] in chart time, each
  // cut to the readings inside it.
  std::vector<Run> RunsWithin(int channel, WallClock::time_point from, WallClock::time_point to) const;

  // The channel's readings [begin, end) whose chart times lie in [from, to].
  struct Indices {
    std::size_t begin;
    std::size_t end;
  };
  Indices IndicesWithin(int channel, WallClock::time_point from, WallClock::time_point to) const;
  // The least and greatest values of the channel's readings [first, last].
  ReadingExtremes Extremes(int channel, std::size_t first, std::size_t last) const {
    return extremes_[channel].Within(first, last);
  }

 private:
  std::size_t kept_;
  std::deque<Reading> readings_[kChannels];
  std::deque<WallClock::time_point> chart_times_[kChannels];  // one for each reading
  ExtremesTree extremes_[kChannels];
  // Where each run of the channel starts, as sequence numbers (how many
  // readings the channel took before that one); the first is always the
  // oldest reading kept.
  std::deque<std::uint64_t> run_starts_[kChannels];
  std::uint64_t front_sequence_[kChannels] = {};  // the oldest reading kept's
  std::size_t dropped_ = 0;
};

// The time a span shows, ending at `now`: the last minute, ten minutes or
// hour; All from the first reading held (or the last minute when none).
struct TimeWindow {
  WallClock::time_point from;
  WallClock::time_point to;
};
TimeWindow SpanWindow(const ReadingHistory& history, ChartSpan span, WallClock::time_point now);

}  // namespace kolvane
