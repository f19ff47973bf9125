#pragma once
// The station's news on the broker: a listener of the station that hands
// each reading, state, protection and event to a BrokerClient as the
// messages of station_topics.h and station_payloads.h. Made at start with
// publishing off; Configure turns it on, off, or to other settings (the
// Network dialog), replacing the client without waiting for the old one.
//
// Threads: the station calls the listener's methods on its threads, the
// window calls Configure and Stop; each takes the lock only to hand over.
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "broker_client.h"
#include "command_id_memory.h"
#include "iso_local_time.h"
#include "network_settings.h"
#include "remote_command_desk.h"
#include "station_listener.h"
#include "station_topics.h"

namespace kolvane {

class StationPublisher : public StationListener {
 public:
  // What the client says of its link (connected, "Broker unreachable",
  // refused), on the client's thread: it must hand it on (to the window's
  // status bar) and never wait.
  using LinkTold = std::function<void(BrokerClient::Link link, const wxString& text)>;

  // A remote command taken (RemoteCommandDesk), on the client's thread: it
  // must hand it on (to the window's thread, which runs it and answers it
  // with Answer) and never wait.
  using CommandTold = std::function<void(const RemoteCommand& command)>;

  explicit StationPublisher(LinkTold told, CommandTold commands = nullptr, UtcOffset offset = SystemUtcOffset);
  ~StationPublisher() override;

  // Window's thread: publishes with `settings` and `password` from now on,
  // or not at all when they do not publish. Settings as they are already
  // change nothing. Otherwise the client before, if any, says "offline" and
  // goes, on its own thread; what still waits in it for the broker goes to
  // the new client when it publishes under the same topics (what was in
  // flight then is the old client's to deliver, or lose). Returns at once.
  void Configure(const NetworkSettings& settings, const std::string& password);
  // Window's thread, at quit: the station says "offline", waiting for that at
  // most `wait`.
  void Stop(std::chrono::milliseconds wait);
  // Any thread: command `command`, told by CommandTold, ran (`refusal`
  // empty) or was refused after all; the ack says which.
  void Answer(const RemoteCommand& command, const std::optional<wxString>& refusal);
  // Remote commands refused since start, by kind (RefusalCounts' index is
  // Refusal's value), and taken; refusals by the station (Answer) are not
  // counted here.
  RemoteCommandDesk::RefusalCounts refusals() const;
  std::uint64_t commands_taken() const;
  // Whether a client publishes now (for tests and the window).
  bool Publishing() const;
  // The client's counts; zeros when none publishes.
  BrokerClient::Counts counts() const;

  void TakeReading(int channel, const Reading& reading) override;
  void TakeOutputState(int channel, const OutputView& view) override;
  void TakeProtection(const ProtectionSettings& settings) override;
  void TakeEvent(WallClock::time_point time, const wxString& text) override;

 private:
  struct Teller;
  // The client, taken out under mutex_ so that its stop waits outside it:
  // the station's threads take mutex_ with every reading.
  std::unique_ptr<BrokerClient> TakeClient();
  // Under mutex_: a client for `settings`, told what the station told.
  void Start(const NetworkSettings& settings, const std::string& password);
  static void StopClient(std::unique_ptr<BrokerClient> client, const std::string& status_topic,
                         std::chrono::milliseconds wait);

  const LinkTold told_;
  const CommandTold commands_;
  const UtcOffset offset_;
  // The teller of the client publishing now, with its command desk.
  std::shared_ptr<Teller> teller_;
  // The ids of the remote commands taken, for the station of command_ids_for_
  // (its command topic): kept across clients for the same station, so that
  // a command delivered again after the Network dialog's OK does not run
  // twice; a new station name or root topic starts afresh.
  std::shared_ptr<CommandIdMemory> command_ids_;
  std::string command_ids_for_;
  // What the tellers before it counted.
  RemoteCommandDesk::RefusalCounts refusals_before_{};
  std::uint64_t taken_before_ = 0;
  mutable std::mutex mutex_;
  std::unique_ptr<BrokerClient> client_;
  std::optional<StationTopics> topics_;
  std::string station_;
  std::optional<NetworkSettings> settings_;  // as the client publishes
  std::string password_;
  // Each output's readings, counted from 1 at start, whether published or not.
  std::array<std::uint64_t, 2> seq_{};
  // What a new client is told first.
  std::optional<ProtectionSettings> protection_;
  std::array<std::optional<OutputView>, 2> views_;
};

}  // namespace kolvane
