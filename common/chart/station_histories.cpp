/*
 * Routes each reading to its station's history, which Add creates on demand and Find only looks
 * up.
 */
#include "station_histories.h"

namespace kolvane {

bool StationHistories::Add(const std::string& station, int channel, const Reading& reading) {
  auto found = histories_.find(station);
  if (found == histories_.end()) {
    // The limit applies only to new stations; those already held go on recording when the map is
    // full.
    if (histories_.size() >= most_) return false;
    found = histories_.emplace(station, std::make_unique<ReadingHistory>(kept_)).first;
  }
  found->second->Add(channel, reading);
  return true;
}

const ReadingHistory* StationHistories::Find(const std::string& station) const {
  const auto found = histories_.find(station);
  return found == histories_.end() ? nullptr : found->second.get();
}

}  // namespace kolvane
