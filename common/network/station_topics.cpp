/*
 * Builds the broker topic strings of one station, the fixed ones once at construction and the
 * per-output ones on each call.
 */
#include "station_topics.h"

namespace kolvane {

// base_ is declared first, so it is ready for the others.
StationTopics::StationTopics(const std::string& root, const std::string& station)
    : base_(root + "/" + station + "/"),
      status_(base_ + "status"),
      protection_(base_ + "protection"),
      events_(base_ + "events"),
      influx_(base_ + "influx"),
      heartbeat_(base_ + "heartbeat"),
      command_(base_ + "command"),
      ack_(base_ + "ack") {}

std::string StationTopics::Reading(int channel) const {
  return base_ + "output/" + std::to_string(channel + 1) + "/reading";
}

std::string StationTopics::State(int channel) const {
  return base_ + "output/" + std::to_string(channel + 1) + "/state";
}

}  // namespace kolvane
