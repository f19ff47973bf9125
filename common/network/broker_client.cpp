#include "broker_client.h"

#include <mosquitto.h>
#include <openssl/crypto.h>
#include <wx/intl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

namespace kolvane {
namespace {

using Clock = std::chrono::steady_clock;

// How long one turn of the thread waits on the socket: the longest a message
// handed over waits before it is sent (an answer from the broker ends the
// wait at once). Each turn costs a wake-up, which on a virtual machine costs
// more than sending a reading: 20 ms turns cost a station more than its
// own work at one reading a second; 100 ms keep a reading's delay far
// below a read period and a Stop's well inside the quit's bound.
constexpr int kTurnMs = 100;

// Once for the process, never undone: a thread left behind at a stop may
// still be in the library, or in OpenSSL, when the process ends, so OpenSSL
// is told not to clean up at exit either.
void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    mosquitto_lib_init();
  });
}

// The library sets up its TLS state for the process on a client's first TLS
// connection, without a lock of its own: one client at a time begins.
std::mutex& BeginMutex() {
  static std::mutex mutex;
  return mutex;
}

// The broker's answer to a connection, when it is not yes (MQTT 3.1.1).
wxString RefusedText(int code) {
  switch (code) {
    case 1: return _("Broker refused the connection: it does not take this protocol version");
    case 2: return _("Broker refused the connection: it does not take this station's client name");
    case 3: return _("Broker refused the connection: it is not available");
    case 4: return _("Broker refused the user name or password");
    // What Mosquitto answers a wrong password with, too.
    case 5: return _("Broker refused the connection: not authorised (check the user name and password)");
    default: return wxString::Format(_("Broker refused the connection (code %d)"), code);
  }
}

}  // namespace

struct BrokerClient::Shared {
  Shared(Options given, std::shared_ptr<Listener> told)
      : options(std::move(given)), listener(std::move(told)), outbox(options.outbox_bound, options.notice_bound) {}

  const Options options;
  const std::shared_ptr<Listener> listener;

  mutable std::mutex mutex;
  std::condition_variable changed;
  Outbox outbox;
  Counts counts;
  std::vector<BrokerMessage> farewell;
  Clock::time_point farewell_until;
  bool latest_changed = false;  // a latest value set since the last send
  bool stopping = false;
  bool quiet = false;  // Stop has returned: nothing more is told
  bool ended = false;

  // Held while the listener is told anything, so that once Stop has taken
  // it after setting `quiet`, no word is on its way to a listener gone.
  std::mutex telling;

  bool Quiet() {
    std::lock_guard<std::mutex> lock(mutex);
    return quiet;
  }
  void Tell(Link link, const wxString& text) {
    std::lock_guard<std::mutex> told(telling);
    if (!Quiet() && listener) listener->LinkChanged(link, text);
  }
  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
  }
  void Publish(BrokerMessage message) {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) return;
    const std::size_t before = outbox.Size();
    outbox.Add(std::move(message));
    if (outbox.Size() <= before) ++counts.dropped;
  }
};

// One connection's life, on the client's thread: the library's client and
// the messages sent on it and not yet acknowledged, in the order sent.
struct BrokerClient::Connection {
  explicit Connection(BrokerClient::Shared& s) : shared(s) {}
  BrokerClient::Shared& shared;
  mosquitto* client = nullptr;
  bool answered = false;
  int refused = 0;
  std::deque<std::pair<int, BrokerMessage>> in_flight;
  std::vector<int> farewell_mids;
  Clock::time_point next_heartbeat{};  // the first goes once connected

  // The library's calls, made inside mosquitto_loop on this thread.
  static void OnConnect(mosquitto*, void* self, int code) {
    auto& connection = *static_cast<Connection*>(self);
    connection.answered = true;
    connection.refused = code;
    if (code == 0) connection.Subscribe();
  }
  static void OnPublish(mosquitto*, void* self, int mid) {
    auto& connection = *static_cast<Connection*>(self);
    auto& flight = connection.in_flight;
    const auto found = std::find_if(flight.begin(), flight.end(), [mid](const auto& sent) { return sent.first == mid; });
    if (found != flight.end()) flight.erase(found);
    auto& farewell = connection.farewell_mids;
    farewell.erase(std::remove(farewell.begin(), farewell.end(), mid), farewell.end());
    std::lock_guard<std::mutex> lock(connection.shared.mutex);
    ++connection.shared.counts.acknowledged;
  }
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& shared = static_cast<Connection*>(self)->shared;
    if (!message || !message->topic) return;
    if (message->payloadlen < 0 || static_cast<std::size_t>(message->payloadlen) > BrokerClient::kLargestIncoming) {
      std::lock_guard<std::mutex> lock(shared.mutex);
      ++shared.counts.oversized;
      return;
    }
    std::vector<BrokerMessage> answers;
    {
      std::lock_guard<std::mutex> told(shared.telling);
      if (shared.Quiet() || !shared.listener) return;
      answers = shared.listener->MessageArrived(
          message->topic,
          std::string(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen)),
          message->retain);
    }
    for (BrokerMessage& answer : answers) shared.Publish(std::move(answer));
  }

  // A fresh client, its connection begun: MOSQ_ERR_SUCCESS, or why it could
  // not begin (on loopback the TLS handshake may already have failed).
  // `set_up` tells whether the client was set up before the connection was
  // tried: when not, the fault is here (a CA, certificate or key file that
  // cannot be read), not the broker's.
  int Begin(bool& set_up) {
    std::lock_guard<std::mutex> one_at_a_time(BeginMutex());
    set_up = false;
    const BrokerClient::Options& o = shared.options;
    client = mosquitto_new(o.client_id.empty() ? nullptr : o.client_id.c_str(), true, this);
    if (!client) return MOSQ_ERR_NOMEM;
    mosquitto_connect_callback_set(client, OnConnect);
    mosquitto_publish_callback_set(client, OnPublish);
    mosquitto_message_callback_set(client, OnMessage);
    mosquitto_int_option(client, MOSQ_OPT_SEND_MAXIMUM, BrokerClient::kInFlight);
    int done = MOSQ_ERR_SUCCESS;
    if (!o.user.empty()) done = mosquitto_username_pw_set(client, o.user.c_str(), o.password.c_str());
    if (done == MOSQ_ERR_SUCCESS && o.will) {
      done = mosquitto_will_set(client, o.will->topic.c_str(), static_cast<int>(o.will->payload.size()),
                                o.will->payload.data(), 1, o.will->retained);
    }
    if (done != MOSQ_ERR_SUCCESS) return done;
    if (o.tls) {
      const char* cert = o.cert_file.empty() ? nullptr : o.cert_file.c_str();
      const char* key = o.key_file.empty() ? nullptr : o.key_file.c_str();
      if (o.ca_file.empty()) {
        mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        if (cert) done = mosquitto_tls_set(client, nullptr, nullptr, cert, key, nullptr);
      } else {
        done = mosquitto_tls_set(client, o.ca_file.c_str(), nullptr, cert, key, nullptr);
      }
      if (done != MOSQ_ERR_SUCCESS) return done;
      // The broker's certificate must name the host: never "insecure".
      mosquitto_tls_insecure_set(client, false);
    }
    set_up = true;
    return mosquitto_connect_async(client, o.host.c_str(), o.port, o.keep_alive_seconds);
  }

  void Subscribe() {
    for (const std::string& topic : shared.options.subscriptions) {
      mosquitto_subscribe(client, nullptr, topic.c_str(), 1);
    }
    // Every latest value again: the broker may have lost them, or the
    // station changed them while away.
    SendAllLatest();
  }

  // Every latest value, as it stands now.
  void SendAllLatest() {
    std::vector<BrokerMessage> latest;
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      latest = shared.outbox.AllLatest();
      shared.latest_changed = false;
    }
    for (const BrokerMessage& message : latest) SendUntracked(message);
  }

  // Sent without keeping it for a resend: a latest value goes again on the
  // next connection anyway.
  int SendUntracked(const BrokerMessage& message) {
    int mid = 0;
    const int sent = mosquitto_publish(client, &mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                       message.payload.data(), 1, message.retained);
    if (sent == MOSQ_ERR_SUCCESS) {
      std::lock_guard<std::mutex> lock(shared.mutex);
      ++shared.counts.published;
    }
    return sent == MOSQ_ERR_SUCCESS ? mid : 0;
  }

  // Connected: the outbox's messages, oldest first, while fewer than
  // kInFlight wait for their acknowledgement; the gaps and the notices
  // dropped first.
  void Feed() {
    std::vector<BrokerMessage> gaps;
    bool resend_latest = false;
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      if (shared.options.gap_message) {
        for (const SeriesGap& gap : shared.outbox.TakeGaps()) gaps.push_back(shared.options.gap_message(gap));
      }
      if (shared.options.notices_dropped_message) {
        if (const std::uint64_t dropped = shared.outbox.TakeNoticesDropped()) {
          gaps.push_back(shared.options.notices_dropped_message(dropped));
        }
      }
      resend_latest = shared.latest_changed;
    }
    for (const BrokerMessage& gap : gaps) Send(gap);
    if (resend_latest) SendAllLatest();
    while (in_flight.size() < static_cast<std::size_t>(BrokerClient::kInFlight)) {
      BrokerMessage message;
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.outbox.Empty()) return;
        message = shared.outbox.Take();
      }
      if (!Send(message)) return;
    }
  }

  // Connected: the heartbeat, when due.
  void Beat() {
    const std::optional<BrokerMessage>& heartbeat = shared.options.heartbeat;
    if (!heartbeat) return;
    const Clock::time_point now = Clock::now();
    if (now < next_heartbeat) return;
    next_heartbeat = now + shared.options.heartbeat_period;
    mosquitto_publish(client, nullptr, heartbeat->topic.c_str(), static_cast<int>(heartbeat->payload.size()),
                      heartbeat->payload.data(), 0, heartbeat->retained);
  }

  // Sends `message`, kept until acknowledged; false when the connection
  // would not take it (it waits for the next one).
  bool Send(BrokerMessage message) {
    int mid = 0;
    const int sent = mosquitto_publish(client, &mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                       message.payload.data(), 1, message.retained);
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (sent == MOSQ_ERR_SUCCESS) {
      ++shared.counts.published;
      in_flight.emplace_back(mid, std::move(message));
      return true;
    }
    if (sent == MOSQ_ERR_NO_CONN || sent == MOSQ_ERR_NOMEM || sent == MOSQ_ERR_OVERSIZE_PACKET) {
      shared.outbox.PutBack({std::move(message)});
      return false;
    }
    ++shared.counts.dropped;  // a topic or payload the protocol cannot carry
    return true;
  }

  // The connection is over: what was in flight waits again, first.
  void End() {
    if (!client) return;
    std::vector<BrokerMessage> back;
    for (auto& sent : in_flight) back.push_back(std::move(sent.second));
    in_flight.clear();
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.outbox.PutBack(std::move(back));
    }
    mosquitto_destroy(client);
    client = nullptr;
  }

  // Stopping while connected: the farewell, acknowledged or not by
  // `until`, then a clean disconnect.
  void Farewell(const std::vector<BrokerMessage>& farewell, Clock::time_point until) {
    for (const BrokerMessage& message : farewell) {
      if (const int mid = SendUntracked(message)) farewell_mids.push_back(mid);
    }
    while (!farewell_mids.empty() && Clock::now() < until) {
      if (mosquitto_loop(client, kTurnMs, 1) != MOSQ_ERR_SUCCESS) return;
    }
    // A farewell not acknowledged may still wait behind others: no clean
    // disconnect then, so that the broker sends the will instead.
    if (!farewell_mids.empty()) return;
    mosquitto_disconnect(client);
    mosquitto_loop(client, kTurnMs, 1);
  }
};

BrokerClient::BrokerClient(Options options, std::shared_ptr<Listener> listener)
    : shared_(std::make_shared<Shared>(std::move(options), std::move(listener))) {
  InitLibraryOnce();
  std::thread(Run, shared_).detach();
}

BrokerClient::~BrokerClient() {
  if (!stopped_) Stop({}, std::chrono::milliseconds(0));
}

void BrokerClient::Publish(BrokerMessage message) { shared_->Publish(std::move(message)); }

void BrokerClient::SetLatest(const std::string& topic, const std::string& payload) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->outbox.SetLatest(topic, payload);
  shared_->latest_changed = true;
}

void BrokerClient::Stop(std::vector<BrokerMessage> farewell, std::chrono::milliseconds wait) {
  if (stopped_) return;
  stopped_ = true;
  const Clock::time_point now = Clock::now();
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->farewell = std::move(farewell);
  shared_->farewell_until = now + kFarewellBound;
  shared_->stopping = true;
  shared_->quiet = true;
  shared_->changed.notify_all();
  shared_->changed.wait_until(lock, now + wait, [this] { return shared_->ended; });
  lock.unlock();
  // A word being told now is the last: wait for it to be handed on.
  std::lock_guard<std::mutex> told(shared_->telling);
}

std::vector<BrokerMessage> BrokerClient::TakeWaiting() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  std::vector<BrokerMessage> waiting;
  while (!shared_->outbox.Empty()) waiting.push_back(shared_->outbox.Take());
  return waiting;
}

void BrokerClient::PutFirst(std::vector<BrokerMessage> messages) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->outbox.PutBack(std::move(messages));
}

BrokerClient::Counts BrokerClient::counts() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  Counts counts = shared_->counts;
  counts.waiting = shared_->outbox.Size();
  return counts;
}

void BrokerClient::Run(std::shared_ptr<Shared> shared) {
  const Options& o = shared->options;
  std::mt19937 random(std::random_device{}());
  std::chrono::milliseconds pause = o.first_pause;
  bool outage_told = false;
  int refusal_told = 0;
  while (!shared->Stopping()) {
    Connection connection(*shared);
    bool connected = false;
    bool set_up = false;
    int failure = connection.Begin(set_up);
    if (failure == MOSQ_ERR_SUCCESS) {
      const Clock::time_point begun = Clock::now();
      while (!shared->Stopping()) {
        failure = mosquitto_loop(connection.client, kTurnMs, 1);
        if (failure != MOSQ_ERR_SUCCESS) break;
        if (connection.answered && connection.refused != 0) break;
        if (!connected && connection.answered) {
          connected = true;
          outage_told = false;
          refusal_told = 0;
          pause = o.first_pause;
          {
            std::lock_guard<std::mutex> lock(shared->mutex);
            ++shared->counts.connections;
          }
          shared->Tell(Link::kConnected,
                       wxString::Format(_("Connected to the broker at %s:%d"), wxString::FromUTF8(o.host), o.port));
        }
        if (!connected && Clock::now() - begun > o.answer_bound) break;
        if (connected) {
          connection.Feed();
          connection.Beat();
        }
      }
      if (connected && shared->Stopping()) {
        std::vector<BrokerMessage> farewell;
        Clock::time_point until;
        {
          std::lock_guard<std::mutex> lock(shared->mutex);
          farewell = shared->farewell;
          until = shared->farewell_until;
        }
        connection.Farewell(farewell, until);
      }
    }
    const bool refused = connection.answered && connection.refused != 0;
    connection.End();
    if (shared->Stopping()) break;
    // A refusal is told once for each reason, and is the outage's news.
    if (!set_up) {
      if (refusal_told != -2) {
        shared->Tell(Link::kRefused, o.tls ? _("TLS could not be set up: the CA file, the certificate or its key "
                                               "could not be read")
                                           : _("The connection to the broker could not be set up"));
      }
      refusal_told = -2;
      outage_told = true;
    } else if (refused) {
      if (refusal_told != connection.refused) shared->Tell(Link::kRefused, RefusedText(connection.refused));
      refusal_told = connection.refused;
      outage_told = true;
    } else if (failure == MOSQ_ERR_TLS && !connected) {
      if (refusal_told != -1) {
        shared->Tell(Link::kRefused, _("TLS with the broker failed: its certificate is not trusted, or it refused ours"));
      }
      refusal_told = -1;
      outage_told = true;
    } else if (!outage_told) {
      shared->Tell(Link::kUnreachable, _("Broker unreachable"));
      outage_told = true;
    }
    // The pause, with a random fifth either way.
    std::uniform_real_distribution<double> share(0.8, 1.2);
    const auto wait = std::chrono::milliseconds(static_cast<long long>(pause.count() * share(random)));
    pause = std::min(pause * 2, o.longest_pause);
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->changed.wait_for(lock, wait, [&] { return shared->stopping; });
  }
  std::lock_guard<std::mutex> lock(shared->mutex);
  shared->ended = true;
  shared->changed.notify_all();
}

}  // namespace kolvane
