#pragma once
// The messages a client has not yet seen acknowledged by the broker, in the
// order they were given, bounded: while the broker is away they wait here,
// and are sent in order once it is back. Readings and notices (everything
// else: events, answers to commands) have a bound each, so that a flood of
// one never pushes the other out. When a bound is reached the oldest of its
// kind goes; a reading that goes is remembered as a gap in its series (its
// output's sequence numbers), and notices that go are counted; the client
// then publishes both as such, so that nothing is lost quietly.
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
  Outbox(std::size_t reading_bound, std::size_t notice_bound);

  // Adds `message` last; when its kind's bound is reached, the oldest of
  // that kind goes first.
  void Add(BrokerMessage message);
  // Puts `messages` (sent, but not acknowledged when the connection went)
  // back ahead of everything, in their order. They may overrun the bounds
  // for as long as they wait; the oldest go first when more come.
  void PutBack(std::vector<BrokerMessage> messages);
  bool Empty() const { return readings_.empty() && notices_.empty(); }
  std::size_t Size() const { return readings_.size() + notices_.size(); }
  // The oldest message, taken out.
  BrokerMessage Take();
  // The gaps since the last call, one per series, oldest series first.
  std::vector<SeriesGap> TakeGaps();
  // The notices that went at their bound since the last call.
  std::uint64_t TakeNoticesDropped();

  // The latest value of a retained topic; AllLatest gives each topic once,
  // in the order they were first set, for every connection.
  void SetLatest(const std::string& topic, const std::string& payload);
  std::vector<BrokerMessage> AllLatest() const;

 private:
  // A message and its place in the order given: PutBack's count down from
  // -1, Add's up from 0, so each kind's line stays in order and Take
  // takes the lower place of the two lines' first.
  struct Placed {
    std::int64_t place;
    BrokerMessage message;
  };
  static bool IsReading(const BrokerMessage& message) { return message.series >= 0; }
  void DropOldestReading();

  std::size_t reading_bound_;
  std::size_t notice_bound_;
  std::deque<Placed> readings_;
  std::deque<Placed> notices_;
  std::int64_t next_last_ = 0;
  std::int64_t next_first_ = -1;
  std::map<int, SeriesGap> gaps_;
  std::uint64_t notices_dropped_ = 0;
  std::vector<std::string> latest_order_;
  std::map<std::string, std::string> latest_;
};

}  // namespace kolvane
