#pragma once
// What the board's broker client hears, handed from the client's thread to
// the window's: the client's listener puts each message here with the
// moment it came, and the window takes all that waits on a timer. Neither
// side ever waits on the other longer than a copy under the lock.
//
// Bounded: a window that falls behind (a broker pouring out a backlog)
// loses the oldest messages, counted, never its memory.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "board_model.h"
#include "broker_client.h"

namespace kolvane {

struct InboxMessage {
  std::string topic;
  std::string payload;
  bool retained = false;
  BoardMoment came;
};

struct LinkNews {
  BrokerClient::Link link;
  wxString text;
};

class BoardInbox : public BrokerClient::Listener {
 public:
  // A thousand stations' two readings and heartbeat for a few seconds.
  static constexpr std::size_t kBound = 10000;
  // A station's messages are a few hundred bytes; a larger one is none of
  // theirs, and is dropped unkept (counted as lost), so that the messages
  // waiting, and a tick's parsing of them, stay small whatever comes.
  static constexpr std::size_t kLargestPayload = 4096;

  explicit BoardInbox(std::size_t bound = kBound) : bound_(bound) {}

  // The client's thread.
  void LinkChanged(BrokerClient::Link link, const wxString& text) override;
  std::vector<BrokerMessage> MessageArrived(const std::string& topic, const std::string& payload,
                                            bool retained) override;

  struct Taken {
    std::vector<InboxMessage> messages;
    // Each change of link told since the last take, in order.
    std::vector<LinkNews> links;
    std::uint64_t dropped = 0;  // messages lost to the bound, ever
  };
  // The window's thread: all that waits, taken out.
  Taken Take();

 private:
  const std::size_t bound_;
  std::mutex mutex_;
  std::deque<InboxMessage> messages_;
  std::vector<LinkNews> links_;
  std::uint64_t dropped_ = 0;
};

// The moment it is now, by both clocks.
BoardMoment BoardNow();

}  // namespace kolvane
