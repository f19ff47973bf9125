/*
 * Holds unacknowledged messages in two deques, readings and notices, that share one numbering of
 * places. Add numbers upward at the back and PutBack downward at the front, so Take can merge the
 * two by comparing only their first places. Readings dropped at the bound become gaps and dropped
 * notices a count, each handed out once and then cleared. Retained values are kept apart and never
 * come out through Take.
 */
#include "outbox.h"

#include <algorithm>
#include <utility>

namespace kolvane {

// At least 1 each: with a bound of 0 the loops in Add would go on popping an empty deque.
Outbox::Outbox(std::size_t reading_bound, std::size_t notice_bound)
    : reading_bound_(std::max<std::size_t>(reading_bound, 1)), notice_bound_(std::max<std::size_t>(notice_bound, 1)) {}

void Outbox::Add(BrokerMessage message) {
  if (IsReading(message)) {
    while (readings_.size() >= reading_bound_) DropOldestReading();
    readings_.push_back(Placed{next_last_++, std::move(message)});
  } else {
    for (; notices_.size() >= notice_bound_; ++notices_dropped_) notices_.pop_front();
    notices_.push_back(Placed{next_last_++, std::move(message)});
  }
}

void Outbox::PutBack(std::vector<BrokerMessage> messages) {
  // Walked from the last one back, since each goes to the front: A and B put back first get places
  // -2 and -1, so A leaves before B.
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    std::deque<Placed>& line = IsReading(*it) ? readings_ : notices_;
    line.push_front(Placed{next_first_--, std::move(*it)});
  }
}

BrokerMessage Outbox::Take() {
  // Needs a message waiting: with both lines empty this picks readings_, which has no front to
  // take.
  const bool reading_first =
      notices_.empty() || (!readings_.empty() && readings_.front().place < notices_.front().place);
  std::deque<Placed>& line = reading_first ? readings_ : notices_;
  BrokerMessage message = std::move(line.front().message);
  line.pop_front();
  return message;
}

std::vector<SeriesGap> Outbox::TakeGaps() {
  std::vector<SeriesGap> gaps;
  for (const auto& entry : gaps_) gaps.push_back(entry.second);
  gaps_.clear();
  return gaps;
}

std::uint64_t Outbox::TakeNoticesDropped() {
  const std::uint64_t dropped = notices_dropped_;
  notices_dropped_ = 0;
  return dropped;
}

void Outbox::DropOldestReading() {
  const BrokerMessage& oldest = readings_.front().message;
  auto found = gaps_.find(oldest.series);
  if (found == gaps_.end()) {
    gaps_[oldest.series] = SeriesGap{oldest.series, oldest.seq, oldest.seq};
  } else {
    // A series' readings go oldest first: the gap only grows at its end
    // (a reading's second form, its influx line, has the same number).
    found->second.first_seq = std::min(found->second.first_seq, oldest.seq);
    found->second.last_seq = std::max(found->second.last_seq, oldest.seq);
  }
  // Done last, because oldest refers into the entry this destroys.
  readings_.pop_front();
}

void Outbox::SetLatest(const std::string& topic, const std::string& payload) {
  // Looked up before the assignment below, which would itself add the topic and hide that it is
  // new.
  if (latest_.find(topic) == latest_.end()) latest_order_.push_back(topic);
  latest_[topic] = payload;
}

std::vector<BrokerMessage> Outbox::AllLatest() const {
  std::vector<BrokerMessage> all;
  for (const std::string& topic : latest_order_) {
    BrokerMessage message;
    message.topic = topic;
    message.payload = latest_.at(topic);
    message.retained = true;
    all.push_back(std::move(message));
  }
  return all;
}

}  // namespace kolvane
