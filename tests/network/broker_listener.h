/*
 * Records every message and link change that a BrokerClient reports, and lets a test block until
 * the record meets a condition. The two overrides append under one mutex and wake whoever waits;
 * WaitUntil judges both lists under that same mutex, and WaitForLink is built on it. The other
 * readers return copies, so a test can look through them while the client goes on adding.
 */
#pragma once
// A BrokerClient::Listener that keeps what it is told, for tests to wait on.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "broker_client.h"

namespace kolvane::testing {

class KeptNews : public BrokerClient::Listener {
 public:
  struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
  };
  struct LinkNews {
    BrokerClient::Link link;
    wxString text;
  };

  void LinkChanged(BrokerClient::Link link, const wxString& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    links_.push_back({link, text});
    changed_.notify_all();
  }
  std::vector<BrokerMessage> MessageArrived(const std::string& topic, const std::string& payload,
                                            bool retained) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({topic, payload, retained});
    changed_.notify_all();
    return {};
  }

  // Waits at most `bound` until `done` holds for what was heard.
  bool WaitUntil(const std::function<bool(const std::vector<Message>&, const std::vector<LinkNews>&)>& done,
                 std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tried before any waiting, so news that came earlier counts. It runs with
    // the mutex held and must not call On or links, which would lock it again. When time runs out,
    // the result is the condition's last answer.
    return changed_.wait_for(lock, bound, [&] { return done(messages_, links_); });
  }
  bool WaitForLink(BrokerClient::Link link, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    // Only the latest link counts: a connection already lost again does not satisfy a wait for
    // kConnected.
    return WaitUntil([link](const auto&, const auto& links) { return !links.empty() && links.back().link == link; },
                     bound);
  }
  // Messages heard on `topic`, in order.
  std::vector<std::string> On(const std::string& topic) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> payloads;
    for (const Message& message : messages_) {
      if (message.topic == topic) payloads.push_back(message.payload);
    }
    return payloads;
  }
  std::vector<LinkNews> links() {
    std::lock_guard<std::mutex> lock(mutex_);
    return links_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Message> messages_;
  std::vector<LinkNews> links_;
};

}  // namespace kolvane::testing
