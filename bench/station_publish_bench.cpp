// Google Benchmark: what publishing costs the station. A station (no
// window) on two simulated supplies, reading as fast as it can, each reading
// logged, with and without a publisher that sends every reading to a real
// Mosquitto broker over TLS (started here, on a free port of 127.0.0.1).
// Counted: the process's CPU time per reading (every thread: the station's,
// the broker client's), taken once the broker has acknowledged all that was
// sent, so that the client's part is in it; and readings a second.
//
//   build/bin/station_publish_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <wx/init.h>

#include <chrono>
#include <memory>
#include <thread>

#include "data_paths.h"
#include "io_file.h"
#include "program_services.h"
#include "simulated_supply.h"
#include "station.h"
#include "station_publisher.h"
#include "temp_folder.h"
#include "test_broker.h"

namespace kolvane::bench {
namespace {

using namespace std::chrono_literals;

// A window that is told everything and shows nothing.
class NoWindow : public StationWindow {
  void ShowReading(int, const Reading&) override {}
  void ClearReadings() override {}
  void ShowStatus(const wxString&) override {}
  void StartReadTimer(int) override {}
  void StopReadTimer() override {}
  void ShowSetPoint(int, const wxString&, const wxString&) override {}
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Readings per iteration: both outputs read this many times.
constexpr int kReadsPerIteration = 200;

void BM_StationReads(benchmark::State& state) {
  const bool publishing = state.range(0) != 0;
  testing::TempFolder folder;
  testing::TempFolder::MakeFolder(folder / "Output");
  testing::TempFolder::Write(folder / "Settings_1.txt", "C 0000 0\r\n");
  testing::TempFolder::Write(folder / "Settings_2.txt", "C 0000 0\r\n");
  testing::TestBroker::Setup setup;
  setup.users = {{"bench-3", "bench-secret"}};
  setup.acl = "user bench-3\ntopic readwrite kolvane/bench-3/#\n";
  testing::TestBroker broker(setup);
  if (publishing && !broker.Start()) {
    state.SkipWithError("no broker");
    return;
  }

  auto bus = std::make_unique<SimulatedHidBus>();
  AddSupply(*bus, 0, 1000);
  AddSupply(*bus, 1, 2000);
  NoWindow window;
  Station station(ProgramServices{std::make_shared<Supplies>(std::move(bus)), std::make_shared<IOFile>(),
                                  DataPaths(wxString::FromUTF8(folder.path()))},
                  window, [](std::function<void()> call) { call(); });
  auto publisher = std::make_shared<StationPublisher>([](BrokerClient::Link, const wxString&) {});
  station.AddListener(publisher);
  if (publishing) {
    NetworkSettings settings;
    settings.publish = true;
    settings.host = "localhost";
    settings.port = broker.port();
    settings.station = "bench-3";
    settings.ca_file = broker.File("ca.crt");
    settings.user = "bench-3";
    publisher->Configure(settings, "bench-secret");
    for (auto until = std::chrono::steady_clock::now() + 10s;
         publisher->counts().connections == 0 && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(10ms);
    }
    if (publisher->counts().connections == 0) {
      state.SkipWithError("not connected");
      return;
    }
  }
  station.FindDevices();
  station.Go();
  const auto settled = [&] {
    if (!station.WaitIdle(std::chrono::steady_clock::now() + 10s)) return false;
    if (!publishing) return true;
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
      const BrokerClient::Counts counts = publisher->counts();
      if (counts.waiting == 0 && counts.acknowledged >= counts.published) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  settled();

  double cpu = 0;
  std::int64_t readings = 0;
  for (auto _ : state) {
    const double before = ProcessCpuSeconds();
    for (int read = 0; read < kReadsPerIteration; ++read) {
      station.Read();
      station.WaitIdle(std::chrono::steady_clock::now() + 10s);
    }
    if (!settled()) {
      state.SkipWithError("the station or the broker did not settle");
      break;
    }
    cpu += ProcessCpuSeconds() - before;
    readings += 2 * kReadsPerIteration;
  }
  state.counters["published"] = static_cast<double>(publisher->counts().published);
  state.counters["cpu_us_per_reading"] = readings ? cpu * 1e6 / readings : 0;
  state.counters["readings"] = benchmark::Counter(static_cast<double>(readings), benchmark::Counter::kIsRate);
  publisher->Stop(500ms);
  station.Shutdown();
}
BENCHMARK(BM_StationReads)->ArgName("publishing")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kolvane::bench

int main(int argc, char** argv) {
  wxInitializer wx(argc, argv);
  if (!wx.IsOk()) return 2;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
