// Many stations, one board. STATIONS stations (200 unless given), two
// outputs each, publish a reading a second per output (the JSON and the
// InfluxDB line, as a station does, at QoS 1) over TLS to a real Mosquitto
// started here on 127.0.0.1; a board, in a process of its own, subscribes
// as KolvaneBoard does and takes what came into its model every 250 ms, as
// the board's window does (the list's drawing is not in it). Over SECONDS
// seconds (60 unless given), after the stations have all connected, it
// prints the CPU time the broker and the board spent (utime+stime from
// /proc), side by side, and the time from a reading (its own time) to its
// being in the board's model: median, 99th percentile, most.
//
// Usage: board_bench [STATIONS [SECONDS]]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board_inbox.h"
#include "board_model.h"
#include "broker_client.h"
#include "station_payloads.h"
#include "station_topics.h"
#include "test_broker.h"

namespace kolvane::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// utime + stime of process `pid`, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Past the command's name, which may hold spaces: fields from the third.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

BrokerClient::Options ClientOptions(const testing::TestBroker& broker, const std::string& user,
                                    const std::string& id) {
  BrokerClient::Options options;
  options.host = "localhost";
  options.port = broker.port();
  options.client_id = id;
  options.ca_file = broker.File("ca.crt");
  options.user = user;
  options.password = user + "-secret";
  options.keep_alive_seconds = 30;
  return options;
}

// The board's process: from `measure_from` (wall clock) to `measure_until`,
// the latency of every reading taken in as news; written to `out` as one
// line "count median_ms p99_ms most_ms".
void RunBoard(const testing::TestBroker& broker, WallClock::time_point measure_from,
              WallClock::time_point measure_until, int out) {
  auto inbox = std::make_shared<BoardInbox>();
  BrokerClient::Options options = ClientOptions(broker, "board", "bench-board");
  options.subscriptions = {"kolvane/+/status", "kolvane/+/output/+/reading", "kolvane/+/output/+/state",
                           "kolvane/+/heartbeat"};
  BrokerClient client(options, inbox);
  BoardModel model("kolvane");
  std::vector<double> latencies_ms;
  while (WallClock::now() < measure_until) {
    std::this_thread::sleep_for(250ms);
    BoardInbox::Taken taken = inbox->Take();
    for (const InboxMessage& message : taken.messages) {
      const std::optional<StationReading> news = model.Take(message.topic, message.payload, message.retained,
                                                            message.came);
      if (!news || message.retained || news->reading.time < measure_from) continue;
      // In the model once this turn took it: now.
      latencies_ms.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - news->reading.time).count());
    }
    (void)model.Rows(BoardNow()).size();  // what the window's list asks, each turn
  }
  std::sort(latencies_ms.begin(), latencies_ms.end());
  const auto at = [&](double share) {
    return latencies_ms.empty() ? 0.0 : latencies_ms[static_cast<std::size_t>(share * (latencies_ms.size() - 1))];
  };
  const std::string line = std::to_string(latencies_ms.size()) + " " + std::to_string(at(0.5)) + " " +
                           std::to_string(at(0.99)) + " " + std::to_string(at(1.0)) + "\n";
  if (write(out, line.data(), line.size()) < 0) std::perror("board_bench");
  client.Stop({}, 500ms);
}

}  // namespace
}  // namespace kolvane::bench

int main(int argc, char** argv) {
  using namespace kolvane;
  using namespace kolvane::bench;
  const int stations = argc > 1 ? std::atoi(argv[1]) : 200;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  wxInitializer wx(argc, argv);
  if (!wx.IsOk() || stations < 1 || seconds < 1) return 2;

  testing::TestBroker::Setup setup;
  setup.users = {{"stations", "stations-secret"}, {"board", "board-secret"}};
  setup.acl = "user stations\ntopic readwrite kolvane/#\nuser board\ntopic read kolvane/#\n";
  testing::TestBroker broker(setup);
  if (!broker.Start()) {
    std::fprintf(stderr, "no broker\n");
    return 1;
  }
  // Every station gets a minute at most to connect; the measure follows.
  const auto connect_bound = std::chrono::seconds(10 + stations / 10);
  const WallClock::time_point measure_from = WallClock::now() + connect_bound;
  const WallClock::time_point measure_until = measure_from + std::chrono::seconds(seconds);

  // The board, forked before any thread is made.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return 1;
  const pid_t board = fork();
  if (board == 0) {
    close(pipe_ends[0]);
    RunBoard(broker, measure_from, measure_until, pipe_ends[1]);
    _exit(0);
  }
  close(pipe_ends[1]);

  std::vector<std::unique_ptr<BrokerClient>> clients;
  std::vector<StationTopics> topics;
  for (int i = 0; i < stations; ++i) {
    const std::string name = "bench-" + std::to_string(i + 1);
    topics.emplace_back("kolvane", name);
    BrokerClient::Options options = ClientOptions(broker, "stations", "kolvane-station-" + name);
    options.will = BrokerMessage{topics.back().Status(), "offline", true};
    options.heartbeat = BrokerMessage{topics.back().Heartbeat(), HeartbeatPayload(30)};
    clients.push_back(std::make_unique<BrokerClient>(options, nullptr));
    clients.back()->SetLatest(topics.back().Status(), "online");
  }

  // A reading a second per output, all stations at once.
  std::uint64_t seq = 0;
  double broker_cpu = 0, board_cpu = 0;
  bool measuring = false;
  auto next = Clock::now();
  while (WallClock::now() < measure_until) {
    if (!measuring && WallClock::now() >= measure_from) {
      measuring = true;
      broker_cpu = -CpuSeconds(broker.pid());
      board_cpu = -CpuSeconds(board);
    }
    ++seq;
    for (int i = 0; i < stations; ++i) {
      for (int channel = 0; channel < 2; ++channel) {
        Reading reading;
        reading.time = WallClock::now();
        reading.current_counts = static_cast<std::uint16_t>(1000 + (seq + i) % 100);
        reading.voltage = static_cast<std::uint16_t>(1000 + channel * 500);
        reading.status = 3;
        clients[i]->Publish({topics[i].Reading(channel), ReadingPayload(reading, seq), true, channel, seq});
        clients[i]->Publish({topics[i].Influx(), InfluxLine("bench-" + std::to_string(i + 1), channel, reading, seq),
                             false, channel, seq});
      }
    }
    next += 1s;
    std::this_thread::sleep_until(next);
  }
  broker_cpu += CpuSeconds(broker.pid());
  board_cpu += CpuSeconds(board);

  char line[256] = {};
  const ssize_t got = read(pipe_ends[0], line, sizeof line - 1);
  int status = 0;
  waitpid(board, &status, 0);
  std::size_t readings = 0;
  double median = 0, p99 = 0, most = 0;
  if (got <= 0 || std::sscanf(line, "%zu %lf %lf %lf", &readings, &median, &p99, &most) != 4) {
    std::fprintf(stderr, "the board said nothing\n");
    return 1;
  }
  int connected = 0;
  for (const auto& client : clients) connected += client->counts().connections > 0;
  std::printf("| stations | connected | messages/s to the broker | broker CPU | board CPU | board/broker |"
              " readings on the board | latency median | p99 | most |\n|---|---|---|---|---|---|---|---|---|---|\n");
  std::printf("| %d | %d | %d | %.2f s | %.2f s | %.2f | %zu | %.0f ms | %.0f ms | %.0f ms |\n", stations, connected,
              stations * 4, broker_cpu, board_cpu, board_cpu / broker_cpu, readings, median, p99, most);
  for (auto& client : clients) client->Stop({}, 0ms);
  return 0;
}
