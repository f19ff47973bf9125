/*
 * Collects what the broker client's callbacks report, link changes and messages alike, behind one
 * mutex until Take empties both queues in a single locked step.
 */
#include "board_inbox.h"

#include <utility>

namespace kolvane {

BoardMoment BoardNow() { return BoardMoment{SteadyClock::now(), WallClock::now()}; }

void BoardInbox::LinkChanged(BrokerClient::Link link, const wxString& text) {
  // wxString's copy is not safe across threads unless deep: take the bytes.
  LinkNews news{link, wxString::FromUTF8(text.utf8_string())};
  std::lock_guard<std::mutex> lock(mutex_);
  links_.push_back(std::move(news));
}

std::vector<BrokerMessage> BoardInbox::MessageArrived(const std::string& topic, const std::string& payload,
                                                      bool retained) {
  if (payload.size() > kLargestPayload) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++dropped_;
    return {};
  }
  // The copy and the time stamp are made before locking, so waiting for the mutex does not shift
  // the moment the message came.
  InboxMessage message{topic, payload, retained, BoardNow()};
  std::lock_guard<std::mutex> lock(mutex_);
  if (messages_.size() >= bound_) {
    messages_.pop_front();
    ++dropped_;
  }
  messages_.push_back(std::move(message));
  return {};
}

BoardInbox::Taken BoardInbox::Take() {
  Taken taken;
  std::lock_guard<std::mutex> lock(mutex_);
  taken.messages.assign(std::make_move_iterator(messages_.begin()), std::make_move_iterator(messages_.end()));
  messages_.clear();
  taken.links = std::move(links_);
  links_.clear();
  // A running total that is not reset here: a caller replaces its earlier figure with it rather
  // than adding.
  taken.dropped = dropped_;
  return taken;
}

}  // namespace kolvane
