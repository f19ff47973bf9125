#pragma once
// Where a station's news goes on the broker, all under
// "<root_topic>/<station>/":
//
//   status               "online", or "offline" (the last will, or a quit);
//                        retained
//   output/1/reading     the latest reading of HV 1 (JSON); retained
//   output/1/state       HV 1's state, a trip's reason with it (JSON); retained
//   output/2/...         the same for HV 2
//   protection           the protection in force, both outputs (JSON); retained
//   events               each event-log line, and gaps in the readings (JSON)
//   influx               each reading in InfluxDB line protocol
//   heartbeat            {"keep_alive_s":30} every half keep-alive while
//                        connected, so that a board can tell a silent
//                        station within 1.5 keep-alive periods (the broker's
//                        will may come seconds later); not retained
//   command              commands to the station, when it takes them
//   ack                  the station's answer to each command (JSON)
#include <string>

namespace kolvane {

class StationTopics {
 public:
  // Both are topic levels (IsTopicLevel).
  StationTopics(const std::string& root, const std::string& station);

  const std::string& Status() const { return status_; }
  // channel 0 is output/1.
  std::string Reading(int channel) const;
  std::string State(int channel) const;
  const std::string& Protection() const { return protection_; }
  const std::string& Events() const { return events_; }
  const std::string& Influx() const { return influx_; }
  const std::string& Heartbeat() const { return heartbeat_; }
  const std::string& Command() const { return command_; }
  const std::string& Ack() const { return ack_; }

 private:
  std::string base_;
  std::string status_, protection_, events_, influx_, heartbeat_, command_, ack_;
};

}  // namespace kolvane
