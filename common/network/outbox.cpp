#include "outbox.h"

#include <algorithm>
#include <utility>

namespace kolvane {

Outbox::Outbox(std::size_t bound) : bound_(std::max<std::size_t>(bound, 1)) {}

void Outbox::Add(BrokerMessage message) {
  while (messages_.size() >= bound_) DropOldest();
  messages_.push_back(std::move(message));
}

void Outbox::PutBack(std::vector<BrokerMessage> messages) {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) messages_.push_front(std::move(*it));
}

BrokerMessage Outbox::Take() {
  BrokerMessage message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

std::vector<SeriesGap> Outbox::TakeGaps() {
  std::vector<SeriesGap> gaps;
  for (const auto& entry : gaps_) gaps.push_back(entry.second);
  gaps_.clear();
  return gaps;
}

void Outbox::DropOldest() {
  const BrokerMessage& oldest = messages_.front();
  if (oldest.series >= 0) {
    auto found = gaps_.find(oldest.series);
    if (found == gaps_.end()) {
      gaps_[oldest.series] = SeriesGap{oldest.series, oldest.seq, oldest.seq};
    } else {
      // A series' readings go oldest first: the gap only grows at its end
      // (a reading's second form, its influx line, has the same number).
      found->second.first_seq = std::min(found->second.first_seq, oldest.seq);
      found->second.last_seq = std::max(found->second.last_seq, oldest.seq);
    }
  }
  messages_.pop_front();
}

void Outbox::SetLatest(const std::string& topic, const std::string& payload) {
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
