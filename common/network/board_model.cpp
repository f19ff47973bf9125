/*
 * Turns broker messages into a table of stations and answers questions about it for a given
 * moment. Take splits the topic, parses the payload, and only then finds or makes the station and
 * updates it, so a rejected message just raises a counter. Rows and Counts change nothing: whether
 * a station is online and whether a reading is stale are worked out anew from the stored times at
 * each call. There is no lock here, so callers must not let Take overlap the other calls.
 */
#include "board_model.h"

#include <algorithm>
#include <utility>

#include "network_settings.h"
#include "station_payloads_read.h"

namespace kolvane {
namespace {

// What a topic below the root names: "<station>/<what>".
struct TopicParts {
  std::string station;
  std::string what;  // "status", "heartbeat", "output/1/reading", ...
};

std::optional<TopicParts> Split(const std::string& topic, const std::string& prefix) {
  if (topic.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  // The first slash after the prefix ends the station's name; later ones stay in the rest. With
  // prefix "kolvane/", "kolvane/lab1/output/1/reading" gives "lab1" and "output/1/reading".
  const std::size_t slash = topic.find('/', prefix.size());
  if (slash == std::string::npos) return std::nullopt;
  TopicParts parts{topic.substr(prefix.size(), slash - prefix.size()), topic.substr(slash + 1)};
  if (!IsTopicLevel(parts.station)) return std::nullopt;
  return parts;
}

// "output/N/<leaf>" with N 1 or 2: the channel (0 for HV 1).
std::optional<int> OutputChannel(const std::string& what, const std::string& leaf) {
  // Nine is "output/" plus the digit and its slash: "output/2/reading" is 9 + 7 = 16 characters
  // long, and the '2' at index 7 gives channel 1. The length is compared first, which keeps the
  // indexing below in range.
  if (what.size() != 9 + leaf.size() || what.compare(0, 7, "output/") != 0 || what[8] != '/' ||
      what.compare(9, std::string::npos, leaf) != 0) {
    return std::nullopt;
  }
  if (what[7] != '1' && what[7] != '2') return std::nullopt;
  return what[7] - '1';
}

}  // namespace

BoardModel::BoardModel(std::string root) : prefix_(std::move(root) + "/") {}

BoardModel::Station* BoardModel::Find(const std::string& name) {
  const auto found = stations_.find(name);
  if (found != stations_.end()) return &found->second;
  // At the bound only new names are refused; stations already in the map were returned above and
  // go on being updated. Nothing removes a station, so a refused name stays refused.
  if (stations_.size() >= kMostStations) return nullptr;
  return &stations_[name];
}

std::optional<StationReading> BoardModel::Take(const std::string& topic, const std::string& payload, bool retained,
                                               const BoardMoment& at) {
  const std::optional<TopicParts> parts = Split(topic, prefix_);
  const std::optional<int> reading_channel = parts ? OutputChannel(parts->what, "reading") : std::nullopt;
  const std::optional<int> state_channel = parts ? OutputChannel(parts->what, "state") : std::nullopt;
  if (!parts || !(reading_channel || state_channel || parts->what == "status" || parts->what == "heartbeat")) {
    ++counts_.unknown_topics;
    return std::nullopt;
  }
  // Read before a station is made for it: bytes that are not a payload
  // make no station.
  std::optional<ReadingNews> reading;
  std::optional<OutputView> state;
  std::optional<int> keep_alive;
  Status status = Status::kUnknown;
  if (reading_channel) {
    reading = ReadReadingPayload(payload);
  } else if (state_channel) {
    state = ReadStatePayload(payload);
  } else if (parts->what == "heartbeat") {
    keep_alive = ReadHeartbeatPayload(payload);
  } else if (payload == "online" || payload == "offline") {
    status = payload == "online" ? Status::kOnline : Status::kOffline;
  }
  // At most one of the four was tried, chosen by the topic, so all of them unset means that the
  // one payload did not parse.
  if (!reading && !state && !keep_alive && status == Status::kUnknown) {
    ++counts_.malformed;
    return std::nullopt;
  }
  Station* station = Find(parts->station);
  if (!station) {
    ++counts_.stations_refused;
    return std::nullopt;
  }
  // Retained messages count as heard too: the broker sends them just as the
  // board subscribes, and it holds "offline" for a station it has lost.
  station->last_heard = at.steady;
  if (keep_alive) station->keep_alive_seconds = *keep_alive;
  // Only a status message changes the status. A heartbeat or reading after "offline" renews
  // last_heard but leaves the station offline until "online" comes.
  if (status != Status::kUnknown) station->status = status;
  if (state) {
    std::optional<Output>& output = station->outputs[*state_channel];
    if (!output) output.emplace();
    output->state = *state;
  }
  if (!reading) return std::nullopt;
  std::optional<Output>& output = station->outputs[*reading_channel];
  if (!output) output.emplace();
  // Only a newer reading is news: QoS 1 may bring one twice, and the
  // retained one may come after a live one.
  if (output->reading && reading->reading.time <= output->reading->reading.time) return std::nullopt;
  output->reading = BoardReading{reading->reading, reading->seq, at.steady, retained};
  return StationReading{parts->station, *reading_channel, reading->reading};
}

bool BoardModel::Online(const Station& station, const BoardMoment& now) {
  if (station.status == Status::kOffline) return false;
  const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(now.steady - station.last_heard);
  // 1500 is 1.5 periods in milliseconds: a keep-alive of 30 s allows 45000 ms of silence, that
  // value included. A status of "online" does not exempt a station from this test.
  return silent.count() <= station.keep_alive_seconds * 1500LL;
}

bool BoardModel::Online(const std::string& station, const BoardMoment& now) const {
  const auto found = stations_.find(station);
  return found != stations_.end() && Online(found->second, now);
}

std::vector<BoardRow> BoardModel::Rows(const BoardMoment& now) const {
  std::vector<BoardRow> rows;
  for (const auto& [name, station] : stations_) {
    BoardRow row;
    row.station = name;
    row.online = Online(station, now);
    const bool any = station.outputs[0] || station.outputs[1];
    // This row keeps output 0 and the default stale mark; the loop below then adds nothing for the
    // station.
    if (!any) rows.push_back(row);
    for (int channel = 0; channel < 2; ++channel) {
      if (!station.outputs[channel]) continue;
      const Output& output = *station.outputs[channel];
      BoardRow out = row;
      out.output = channel + 1;
      out.state = output.state;
      out.reading = output.reading;
      if (output.reading) {
        const auto age =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.wall - output.reading->reading.time);
        const auto since_came = now.steady - output.reading->came;
        out.age = std::max(age, std::chrono::milliseconds(0));
        // The unclamped age is compared, but a station clock running ahead makes it negative and
        // would keep an old reading fresh. The steady time since it came catches that: a reading
        // dated 10 s ahead still goes stale once more than 3 s have passed since its arrival.
        out.stale = output.reading->retained || age > kStaleAfter || since_came > kStaleAfter;
      }
      rows.push_back(std::move(out));
    }
  }
  return rows;
}

BoardCounts BoardModel::Counts(const BoardMoment& now) const {
  BoardCounts counts = counts_;
  counts.stations = stations_.size();
  for (const auto& [name, station] : stations_) {
    // An offline station's last known trip is not counted, since its state may have changed
    // unheard.
    if (!Online(station, now)) {
      ++counts.offline;
      continue;
    }
    for (const std::optional<Output>& output : station.outputs) {
      if (output && output->state && output->state->state == OutputState::kTripped) ++counts.tripped;
    }
  }
  return counts;
}

}  // namespace kolvane
