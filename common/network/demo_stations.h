#pragma once
// Three simulated stations for the board's demo, publishing on a broker as
// real ones do (station_topics.h, station_payloads.h), from one thread of
// their own:
//   demo-bench-1   both outputs on, readings once a second that wander a little
//   demo-bench-2   HV 2 trips now and then (45 s apart), stays tripped for
//                  20 s and is switched on again
//   demo-bench-3   quits for 15 s of every minute ("offline"), 10 s in, then
//                  comes back
// Nothing is random between runs: a person sees the same demo each time.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kolvane {

class DemoStations {
 public:
  static constexpr int kStations = 3;
  // Each station's keep-alive, which its heartbeat tells: short, so that
  // the board's view of a station gone is quick to see.
  static constexpr int kKeepAliveSeconds = 6;

  // Starts publishing on the broker at `host`:`port` (plain MQTT, no user)
  // under `root`.
  DemoStations(std::string host, int port, std::string root);
  // Stops the thread and the stations' clients, without waiting on the broker.
  ~DemoStations();
  DemoStations(const DemoStations&) = delete;
  DemoStations& operator=(const DemoStations&) = delete;

 private:
  struct Bench;
  void Run();

  const std::string host_;
  const int port_;
  const std::string root_;
  std::vector<std::unique_ptr<Bench>> benches_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kolvane
