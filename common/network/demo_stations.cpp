/*
 * Plays three stations from one thread that wakes once a second. The number of the second alone
 * decides which station is away and which output is tripped; the loop then publishes heartbeats,
 * changed states and readings through a broker client for each station. The stations are filled in
 * before the thread starts and touched by the destructor only after it has ended, so the mutex
 * guards nothing but the stop flag.
 */
#include "demo_stations.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>

#include "broker_client.h"
#include "station_payloads.h"
#include "station_topics.h"

namespace kolvane {
namespace {

constexpr int kTripEvery = 45;   // s
constexpr int kTripFor = 20;     // s
constexpr int kOfflineEvery = 60;
constexpr int kOfflineFor = 15;

// Each output's working point: volts and the load it drives, in kOhm.
struct Working {
  std::uint16_t volts;
  int load_kohm;
};

}  // namespace

// What outlives a client sits here: `seq` counts on through an absence, while `told`, the state
// last announced for each output, is emptied with each new client. `name` must stay declared
// before `topics`, which is built from it.
struct DemoStations::Bench {
  Bench(std::string station_name, std::array<Working, 2> work, const std::string& root)
      : name(std::move(station_name)), topics(root, name), working(work) {}
  std::string name;
  StationTopics topics;
  std::array<Working, 2> working;
  std::unique_ptr<BrokerClient> client;
  std::array<std::uint64_t, 2> seq{};
  std::array<std::optional<OutputState>, 2> told;
};

DemoStations::DemoStations(std::string host, int port, std::string root)
    : host_(std::move(host)), port_(port), root_(std::move(root)) {
  benches_.push_back(std::make_unique<Bench>("demo-bench-1", std::array<Working, 2>{{{1500, 1000}, {800, 2000}}}, root_));
  benches_.push_back(std::make_unique<Bench>("demo-bench-2", std::array<Working, 2>{{{2000, 1000}, {2500, 1100}}}, root_));
  benches_.push_back(std::make_unique<Bench>("demo-bench-3", std::array<Working, 2>{{{1200, 1000}, {600, 1000}}}, root_));
  // Last in the constructor, because Run uses the benches at once.
  thread_ = std::thread(&DemoStations::Run, this);
}

DemoStations::~DemoStations() {
  {
    // The flag is set under the mutex so that Run cannot miss the wake-up between testing it and
    // going to sleep. The join must come before the clients are stopped, since Run uses them
    // without a lock.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  for (auto& bench : benches_) {
    if (bench->client) bench->client->Stop({BrokerMessage{bench->topics.Status(), "offline", true}}, std::chrono::milliseconds(0));
  }
}

void DemoStations::Run() {
  std::minstd_rand wander(17);
  std::uniform_int_distribution<int> percent(-20, 20);  // tenths of a percent
  const auto start = std::chrono::steady_clock::now();
  for (int second = 0;; ++second) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Each deadline counts from `start`, not from the last wake-up, so the time spent publishing
      // does not add up to drift. A late round is followed by the next without a wait.
      if (wake_.wait_until(lock, start + std::chrono::seconds(second), [this] { return stopping_; })) return;
    }
    for (std::size_t b = 0; b < benches_.size(); ++b) {
      Bench& bench = *benches_[b];
      // Away from 10 s into each minute, while HV 2 of the second is still
      // tripped, so that a person sees both at once.
      const bool away = b == 2 && second % kOfflineEvery >= 10 && second % kOfflineEvery < 10 + kOfflineFor;
      if (away) {
        if (bench.client) {
          // A broker sends the will only when a connection ends without a proper disconnect, so
          // "offline" is handed over here as well.
          bench.client->Stop({BrokerMessage{bench.topics.Status(), "offline", true}}, std::chrono::milliseconds(0));
          bench.client.reset();
        }
        continue;
      }
      if (!bench.client) {
        BrokerClient::Options options;
        options.host = host_;
        options.port = port_;
        options.tls = false;
        options.client_id = "kolvane-demo-" + bench.name;
        options.keep_alive_seconds = kKeepAliveSeconds;
        options.will = BrokerMessage{bench.topics.Status(), "offline", true};
        options.first_pause = options.longest_pause = std::chrono::milliseconds(500);
        bench.client = std::make_unique<BrokerClient>(std::move(options), nullptr);
        bench.client->SetLatest(bench.topics.Status(), "online");
        // Forgetting what was told makes both states go out again through the new client.
        bench.told = {};
      }
      // Every 3 s, half the keep-alive of 6 s. The third station, back at second 25, sends its
      // next heartbeat at 27.
      if (second % (kKeepAliveSeconds / 2) == 0) {
        bench.client->Publish(
            BrokerMessage{bench.topics.Heartbeat(), "{\"keep_alive_s\":" + std::to_string(kKeepAliveSeconds) + "}"});
      }
      for (int channel = 0; channel < 2; ++channel) {
        // The trip comes a few seconds in, so that a person sees it soon.
        const bool tripped = b == 1 && channel == 1 && second % kTripEvery >= 4 && second % kTripEvery < 4 + kTripFor;
        const OutputState state = tripped ? OutputState::kTripped : OutputState::kOn;
        const WallClock::time_point now = WallClock::now();
        if (bench.told[channel] != state) {
          OutputView view;
          view.state = state;
          if (tripped) view.trip = TripRecord{now, 2.412, 2.0, 0.5, DeviceIdentity()};
          bench.client->SetLatest(bench.topics.State(channel), StatePayload(view));
          bench.told[channel] = state;
        }
        const Working& work = bench.working[channel];
        Reading reading;
        reading.time = now;
        if (!tripped) {
          // Whole-number arithmetic: 1500 V with a draw of 20 gives 1500 + 30 = 1530, and over
          // 1000 kOhm 1530 counts. A tripped output skips this and sends Reading's defaults.
          reading.voltage = static_cast<std::uint16_t>(work.volts + work.volts * percent(wander) / 1000);
          reading.current_counts = static_cast<std::uint16_t>(reading.voltage * 1000 / work.load_kohm);
          reading.status = 1;
        }
        // Braces evaluate left to right, so the increment is done before the last field reads the
        // same number. With parentheses the order would not be certain.
        bench.client->Publish(
            BrokerMessage{bench.topics.Reading(channel), ReadingPayload(reading, ++bench.seq[channel]), true,
                          channel, bench.seq[channel]});
      }
    }
  }
}

}  // namespace kolvane
