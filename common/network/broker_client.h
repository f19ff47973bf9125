#pragma once
// A connection to an MQTT broker, kept on a thread of its own: whoever
// publishes hands a message over and never waits on the network. The
// thread connects (TLS and a user or a client certificate as given),
// subscribes again on every connection, sends every message at QoS 1 in the
// order given and keeps it in its Outbox until the broker acknowledges it,
// so a message in flight when the connection goes is sent again after it
// returns. It reconnects after a loss with a growing pause (1 s doubling to
// 30 s, with a random share so that many stations do not come back at the
// same instant). A broker that accepts the connection but does not answer
// within kAnswerBound is taken as unreachable too.
//
// Built on libmosquitto, driven by this thread alone (mosquitto_loop, never
// its own threads): a fresh client for every connection, so nothing of a
// lost connection lingers in the library, and nothing is queued in it
// beyond the few messages in flight. It is the broker's own project's
// client, in Debian, small, plain C; its known traps (subscriptions lost on
// reconnect, an unbounded queue, a TLS loop that spins while the broker is
// down) are each avoided here by doing that part ourselves.
#include <wx/string.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outbox.h"

namespace kolvane {

class BrokerClient {
 public:
  // Readings waiting: two hours of a station's (two outputs, a JSON and an
  // influx message each, one a second), and a little more.
  static constexpr std::size_t kOutboxBound = 2 * 3600 * 2 * 2 + 1024;
  // Notices waiting (events, answers to commands): a station's events of a
  // long outage. Apart from the readings', so that a flood of refused
  // commands never pushes a reading out.
  static constexpr std::size_t kOutboxNoticeBound = 1024;
  // Messages sent and not yet acknowledged, at most.
  static constexpr int kInFlight = 64;
  // A message from the broker larger than this is dropped unread.
  static constexpr std::size_t kLargestIncoming = 64 * 1024;

  struct Options {
    std::string host;
    int port = 8883;
    std::string client_id;
    bool tls = true;
    std::string ca_file;  // empty: the system's trusted certificates (not on Windows)
    std::string cert_file;
    std::string key_file;
    std::string user;  // empty: none
    std::string password;
    int keep_alive_seconds = 30;
    // Published by the broker if this client goes without a word (retained).
    std::optional<BrokerMessage> will;
    // Published (QoS 0, as given) every heartbeat_period while connected,
    // never kept for later: it tells that the client is there now.
    std::optional<BrokerMessage> heartbeat;
    std::chrono::milliseconds heartbeat_period{15000};
    // Subscribed at QoS 1 on every connection.
    std::vector<std::string> subscriptions;
    std::size_t outbox_bound = kOutboxBound;  // readings
    std::size_t notice_bound = kOutboxNoticeBound;
    // How a gap in a series is told (published at QoS 1, not retained),
    // once the connection is back; none: gaps are counted only.
    std::function<BrokerMessage(const SeriesGap&)> gap_message;
    // How the number of notices that went unsent at their bound is told,
    // the same way; none: they are counted only.
    std::function<BrokerMessage(std::uint64_t)> notices_dropped_message;
    // How long a connection may take to be answered.
    std::chrono::milliseconds answer_bound{10000};
    std::chrono::milliseconds first_pause{1000};
    std::chrono::milliseconds longest_pause{30000};
  };

  enum class Link { kConnected, kUnreachable, kRefused };
  // What the client's thread tells, on that thread; it must not wait.
  class Listener {
   public:
    virtual ~Listener() = default;
    // Told on each change: connected; unreachable (once an outage, however
    // many tries); refused (once for each reason), `text` saying why.
    virtual void LinkChanged(Link link, const wxString& text) = 0;
    // A message on a subscribed topic, at most kLargestIncoming bytes;
    // `retained`: the broker kept it from before (sent on subscribing), not
    // news. What it returns is published at once, in order (an answer).
    virtual std::vector<BrokerMessage> MessageArrived(const std::string& /*topic*/, const std::string& /*payload*/,
                                                      bool /*retained*/) {
      return {};
    }
  };

  struct Counts {
    std::uint64_t published = 0;     // handed to the broker
    std::uint64_t acknowledged = 0;  // acknowledged by it
    std::uint64_t dropped = 0;       // went unsent at the bound
    std::uint64_t oversized = 0;     // incoming, dropped unread
    std::size_t waiting = 0;         // in the outbox now
    int connections = 0;             // made, this one included
  };

  // Starts the thread; it connects at once. `listener` may be null.
  BrokerClient(Options options, std::shared_ptr<Listener> listener);
  // Stop({}, 0 ms) unless stopped: the thread ends by itself.
  ~BrokerClient();
  BrokerClient(const BrokerClient&) = delete;
  BrokerClient& operator=(const BrokerClient&) = delete;

  // Any thread, never waits on the network: `message` goes out in order.
  void Publish(BrokerMessage message);
  // Any thread: the latest value of a retained topic, sent now if
  // connected and again on every connection.
  void SetLatest(const std::string& topic, const std::string& payload);
  // Ends the connection: `farewell` first, when connected (a station's
  // "offline"; a clean end does not make the broker send the will), for at
  // most kFarewellBound, then a clean disconnect; all on the client's
  // thread. Waits for that at most `wait` (0: returns at once); a thread
  // still busy then is left to end by itself with what it holds. Nothing
  // is told after it returns.
  static constexpr std::chrono::milliseconds kFarewellBound{400};
  void Stop(std::vector<BrokerMessage> farewell, std::chrono::milliseconds wait);

  // Any thread: the messages waiting in the outbox, taken out (for the
  // client that follows this one on the same topics); none are sent by this
  // one afterwards. Messages in flight stay this client's.
  std::vector<BrokerMessage> TakeWaiting();
  // Any thread: `messages` go first, ahead of all that waits.
  void PutFirst(std::vector<BrokerMessage> messages);

  Counts counts() const;

 private:
  struct Shared;
  struct Connection;
  static void Run(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
  bool stopped_ = false;
};

}  // namespace kolvane
