#pragma once
// The readings of many stations for their charts, one ReadingHistory each,
// made when a station's first reading comes and kept while the program
// runs, so that a chart opened late shows what came before. Each is bounded
// as ReadingHistory is, with a bound of its own: the board keeps many.
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "reading_history.h"

namespace kolvane {

class StationHistories {
 public:
  // Six hours a channel at one reading a second: 2.2 MB a station when
  // full (measured: twenty stations filled, the process's resident memory
  // before and after), so a board of fifty stations holds about 110 MB
  // after a working day.
  static constexpr std::size_t kKeptPerChannel = 6 * 3600;
  // Past this many stations, the rest are not kept.
  static constexpr std::size_t kMostStations = 1000;

  explicit StationHistories(std::size_t kept_per_channel = kKeptPerChannel, std::size_t most = kMostStations)
      : kept_(kept_per_channel), most_(most) {}

  // Adds the reading to the station's history, made if there is room;
  // false when there was none.
  bool Add(const std::string& station, int channel, const Reading& reading);
  // The station's history, which lives as long as this; null when none.
  const ReadingHistory* Find(const std::string& station) const;

 private:
  std::size_t kept_;
  std::size_t most_;
  std::map<std::string, std::unique_ptr<ReadingHistory>> histories_;
};

}  // namespace kolvane
