// A station that connects and then only keeps its connection: for the
// tests that stop it dead (SIGSTOP) and wait for the broker's last will.
// Usage: still_station HOST PORT CA_FILE USER PASSWORD KEEP_ALIVE_S STATION
// Prints "connected" once the broker has taken it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "broker_client.h"
#include "broker_listener.h"

int main(int argc, char** argv) {
  if (argc != 8) return 2;
  using kolvane::BrokerClient;
  using kolvane::BrokerMessage;
  const std::string status = std::string("kolvane/") + argv[7] + "/status";
  BrokerClient::Options options;
  options.host = argv[1];
  options.port = std::atoi(argv[2]);
  options.ca_file = argv[3];
  options.user = argv[4];
  options.password = argv[5];
  options.keep_alive_seconds = std::atoi(argv[6]);
  options.client_id = std::string("still-") + argv[7];
  options.will = BrokerMessage{status, "offline", true};
  auto news = std::make_shared<kolvane::testing::KeptNews>();
  BrokerClient client(options, news);
  client.SetLatest(status, "online");
  if (!news->WaitForLink(BrokerClient::Link::kConnected)) return 1;
  for (int i = 0; client.counts().acknowledged < 1; ++i) {
    if (i == 1000) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::printf("connected\n");
  std::fflush(stdout);
  // Kept for the test, which kills it; never longer than two minutes.
  std::this_thread::sleep_for(std::chrono::minutes(2));
  return 0;
}
