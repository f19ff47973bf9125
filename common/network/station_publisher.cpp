/*
 * Passes what a station reports to a broker client, and remote commands from the client back to
 * the station's side. Configure swaps clients: TakeClient detaches the old one, Start builds the
 * new one and repeats the last known protection and states to it, and the old one is stopped last,
 * outside the lock. mutex_ guards the publisher's changing members, and client_, teller_ and
 * topics_ are set and cleared together. Sequence numbers, last states and command ids outlive a
 * client.
 */
#include "station_publisher.h"

#include <utility>

#include "broker_options.h"
#include "station_payloads.h"

namespace kolvane {

// Carries the client's word to whoever was given; kept apart from the
// publisher so that a client left behind never reaches a publisher gone.
// Its desk judges the commands that come, on the client's thread, and is
// asked for the answers from the window's: the teller's mutex keeps them
// apart.
struct StationPublisher::Teller : BrokerClient::Listener {
  Teller(LinkTold t, CommandTold c, std::optional<RemoteCommandDesk> d)
      : told(std::move(t)), commands(std::move(c)), desk(std::move(d)) {}
  void LinkChanged(BrokerClient::Link link, const wxString& text) override {
    if (told) told(link, text);
  }
  std::vector<BrokerMessage> MessageArrived(const std::string& topic, const std::string& payload,
                                            bool retained) override {
    RemoteCommandDesk::Verdict verdict;
    {
      // Held only while the desk judges. The callback below runs after its release, so a receiver
      // that comes straight to Teller::Answer does not lock this mutex a second time and hang.
      std::lock_guard<std::mutex> lock(mutex);
      if (!desk) return {};
      verdict = desk->Take(topic, payload, retained, WallClock::now());
    }
    if (verdict.run && commands) commands(*verdict.run);
    return std::move(verdict.answers);
  }
  std::vector<BrokerMessage> Answer(const RemoteCommand& command, const std::optional<wxString>& refusal) {
    std::lock_guard<std::mutex> lock(mutex);
    return desk ? desk->Answer(command, refusal, WallClock::now()) : std::vector<BrokerMessage>();
  }
  // Adds to what the caller passes instead of replacing it, so totals of earlier tellers can be
  // handed in: 3 taken before and 2 by this desk give 5.
  void AddCounts(RemoteCommandDesk::RefusalCounts& refusals, std::uint64_t& taken) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!desk) return;
    for (std::size_t kind = 0; kind < refusals.size(); ++kind) refusals[kind] += desk->refusals()[kind];
    taken += desk->taken();
  }

  const LinkTold told;
  const CommandTold commands;
  std::mutex mutex;
  std::optional<RemoteCommandDesk> desk;  // none while remote commands are off
};

StationPublisher::StationPublisher(LinkTold told, CommandTold commands, UtcOffset offset)
    : told_(std::move(told)), commands_(std::move(commands)), offset_(std::move(offset)) {}

StationPublisher::~StationPublisher() { Stop(std::chrono::milliseconds(0)); }

// The caller holds mutex_. The counts must be saved before the teller is let go, or the totals
// would fall back at every change of settings. client_ is null afterwards, which is how the other
// methods know that nothing is published.
std::unique_ptr<BrokerClient> StationPublisher::TakeClient() {
  if (teller_) teller_->AddCounts(refusals_before_, taken_before_);
  teller_.reset();
  topics_.reset();
  settings_.reset();
  password_.clear();
  return std::move(client_);
}

void StationPublisher::StopClient(std::unique_ptr<BrokerClient> client, const std::string& status_topic,
                                  std::chrono::milliseconds wait) {
  // An MQTT broker sends the will only when a connection ends without a proper disconnect, so a
  // stop on purpose has to say "offline" itself. With no client there is nothing to do.
  if (client) client->Stop({BrokerMessage{status_topic, "offline", true}}, wait);
}

void StationPublisher::Configure(const NetworkSettings& settings, const std::string& password) {
  const bool publishes = settings.publish && NetworkSettingsProblem(settings).empty();
  std::unique_ptr<BrokerClient> old;
  std::string old_status;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Nothing to do when publishing was off and stays off, or is on with the same settings and
    // password. A new password alone is enough to replace the client.
    if (publishes == (client_ != nullptr) && (!publishes || (settings_ == settings && password_ == password))) {
      return;
    }
    // Copied now, because TakeClient clears topics_ and both the comparison and the "offline"
    // below need the old topic.
    if (topics_) old_status = topics_->Status();
    old = TakeClient();
    if (publishes) Start(settings, password);
    // What waited for the broker under the same topics goes on waiting.
    if (old && client_ && old_status == topics_->Status()) client_->PutFirst(old->TakeWaiting());
  }
  StopClient(std::move(old), old_status, std::chrono::milliseconds(0));
}

void StationPublisher::Start(const NetworkSettings& settings, const std::string& password) {
  settings_ = settings;
  password_ = password;
  topics_.emplace(settings.root_topic, settings.station);
  station_ = settings.station;
  BrokerClient::Options options = BrokerOptionsFor(settings, password, "kolvane-station-" + settings.station);
  options.will = BrokerMessage{topics_->Status(), "offline", true};
  const std::string events = topics_->Events();
  const UtcOffset offset = offset_;
  // Captures copies, not `this` or topics_: the old client may still call this while it stops,
  // when topics_ is already empty or names another station.
  options.gap_message = [events, offset](const SeriesGap& gap) {
    return BrokerMessage{events, GapPayload(WallClock::now(), gap.series, gap.first_seq, gap.last_seq, offset)};
  };
  options.notices_dropped_message = [events, offset](std::uint64_t count) {
    return BrokerMessage{events, NoticesNotKeptPayload(WallClock::now(), count, offset)};
  };
  options.heartbeat = BrokerMessage{topics_->Heartbeat(), HeartbeatPayload(settings.keep_alive_seconds)};
  // Two heartbeats in each period: 30 s gives one every 15000 ms, well within the 45 s after which
  // a station counts as gone. Multiplying before halving keeps the half second of odd periods, so
  // 5 s gives 2500 ms.
  options.heartbeat_period = std::chrono::milliseconds(settings.keep_alive_seconds * 1000 / 2);
  std::optional<RemoteCommandDesk> desk;
  if (settings.remote_commands) {
    options.subscriptions.push_back(topics_->Command());
    // A new memory is made instead of clearing the old one, which the desk of a client still
    // stopping may share. Turning remote commands off and on again for the same topic leaves the
    // ids in place.
    if (!command_ids_ || command_ids_for_ != topics_->Command()) {
      command_ids_ = std::make_shared<CommandIdMemory>();
      command_ids_for_ = topics_->Command();
    }
    desk.emplace(*topics_, offset_, command_ids_);
  }
  teller_ = std::make_shared<Teller>(told_, commands_, std::move(desk));
  client_ = std::make_unique<BrokerClient>(std::move(options), teller_);
  // The first latest value, so first on every connection: the station is
  // online; then what it was told before the client came.
  client_->SetLatest(topics_->Status(), "online");
  if (protection_) client_->SetLatest(topics_->Protection(), ProtectionPayload(*protection_));
  for (int channel = 0; channel < 2; ++channel) {
    // Without this a new client would show no state for an output until its next change. An output
    // that has reported nothing yet is left out.
    if (views_[channel]) client_->SetLatest(topics_->State(channel), StatePayload(*views_[channel], offset_));
  }
}

void StationPublisher::Stop(std::chrono::milliseconds wait) {
  std::unique_ptr<BrokerClient> old;
  std::string status;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (topics_) status = topics_->Status();
    old = TakeClient();
  }
  StopClient(std::move(old), status, wait);
}

// Locks mutex_ and then the teller's mutex. The teller never holds its own while calling out, so
// the two cannot block each other. The answer goes through the present desk and client, even if an
// earlier client brought the command; with no client, or remote commands off, it is dropped.
void StationPublisher::Answer(const RemoteCommand& command, const std::optional<wxString>& refusal) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!client_) return;
  for (BrokerMessage& answer : teller_->Answer(command, refusal)) client_->Publish(std::move(answer));
}

RemoteCommandDesk::RefusalCounts StationPublisher::refusals() const {
  std::lock_guard<std::mutex> lock(mutex_);
  RemoteCommandDesk::RefusalCounts refusals = refusals_before_;
  std::uint64_t taken = 0;
  // Only the refusals are wanted here; `taken` just fills the second argument.
  if (teller_) teller_->AddCounts(refusals, taken);
  return refusals;
}

std::uint64_t StationPublisher::commands_taken() const {
  std::lock_guard<std::mutex> lock(mutex_);
  RemoteCommandDesk::RefusalCounts refusals{};
  std::uint64_t taken = taken_before_;
  if (teller_) teller_->AddCounts(refusals, taken);
  return taken;
}

bool StationPublisher::Publishing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return client_ != nullptr;
}

BrokerClient::Counts StationPublisher::counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return client_ ? client_->counts() : BrokerClient::Counts{};
}

void StationPublisher::TakeReading(int channel, const Reading& reading) {
  if (channel < 0 || channel > 1) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before the test for a client, so readings taken while publishing is off show as a
  // jump: after 10 of them the first one published has seq 11. Both messages below carry the same
  // channel and seq.
  const std::uint64_t seq = ++seq_[channel];
  if (!client_) return;
  client_->Publish(BrokerMessage{topics_->Reading(channel), ReadingPayload(reading, seq, offset_), true, channel, seq});
  client_->Publish(BrokerMessage{topics_->Influx(), InfluxLine(station_, channel, reading, seq), false, channel, seq});
}

void StationPublisher::TakeOutputState(int channel, const OutputView& view) {
  if (channel < 0 || channel > 1) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Kept even without a client, so that Start can tell the next one.
  views_[channel] = view;
  if (client_) client_->SetLatest(topics_->State(channel), StatePayload(view, offset_));
}

void StationPublisher::TakeProtection(const ProtectionSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  protection_ = settings;
  if (client_) client_->SetLatest(topics_->Protection(), ProtectionPayload(settings));
}

void StationPublisher::TakeEvent(WallClock::time_point time, const wxString& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Unlike states and protection, an event is not remembered: without a client it is gone.
  if (client_) client_->Publish(BrokerMessage{topics_->Events(), EventPayload(time, text, offset_)});
}

}  // namespace kolvane
