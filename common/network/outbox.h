#pragma once
// The messages a client has not yet seen acknowledged by the broker, in the
// order they were given, bounded: while the broker is away they wait here,
// and are sent in order once it is back. When the bound is reached the
// oldest message goes; a reading that goes is remembered as a gap in its
// series (its output's sequence numbers), which the client then publishes
// as such, so that nothing is lost quietly.
//
// Retained latest values (a station's status, its outputs' states, its
// protection) are not series: only the latest of each topic matters, and
// each is sent again on every connection.
//
// Not thread-safe: the client keeps it under its own lock.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace kolvane {

struct BrokerMessage {
  std::string topic;
  std::string payload;
  bool retained = false;
  // Readings: the series (0 for HV 1, 1 for HV 2) and the reading's sequence
  // number; -1 for anything else.
  int series = -1;
  std::uint64_t seq = 0;
};

// Readings of one series that went unsent, first_seq to last_seq.
struct SeriesGap {
  int series = -1;
  std::uint64_t first_seq = 0;
  std::uint64_t last_seq = 0;
};

class Outbox {
 public:
  explicit Outbox(std::size_t bound);

  // Adds `message` last; when the bound is reached, the oldest goes first.
  void Add(BrokerMessage message);
  // Puts `messages` (sent, but not acknowledged when the connection went)
  // back ahead of everything, in their order. They may overrun the bound
  // for as long as they wait; the oldest go first when more come.
  void PutBack(std::vector<BrokerMessage> messages);
  bool Empty() const { return messages_.empty(); }
  std::size_t Size() const { return messages_.size(); }
  // The oldest message, taken out.
  BrokerMessage Take();
  // The gaps since the last call, one per series, oldest series first.
  std::vector<SeriesGap> TakeGaps();

  // The latest value of a retained topic; AllLatest gives each topic once,
  // in the order they were first set, for every connection.
  void SetLatest(const std::string& topic, const std::string& payload);
  std::vector<BrokerMessage> AllLatest() const;

 private:
  void DropOldest();

  std::size_t bound_;
  std::deque<BrokerMessage> messages_;
  std::map<int, SeriesGap> gaps_;
  std::vector<std::string> latest_order_;
  std::map<std::string, std::string> latest_;
};

}  // namespace kolvane
