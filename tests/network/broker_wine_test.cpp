// The Windows programs' broker client (libmosquitto and OpenSSL built for
// Windows) under wine, against a real Mosquitto on the machine that runs
// wine (tests/windows/broker_beside.sh): TLS, passwords and an access list,
// a station's retained news, a remote command and its answer, and a wrong
// password or an untrusted broker said once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "broker_client.h"
#include "broker_listener.h"
#include "iso_local_time.h"
#include "station_publisher.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;
using testing::KeptNews;
using Clock = std::chrono::steady_clock;

// An unset variable reads as empty, since building a std::string from a null pointer is undefined.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The broker runs outside this program, and the environment says where. Without a port each test
// is skipped in SetUp, before its body runs.
class BrokerUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Env("KOLVANE_TEST_BROKER_PORT").empty()) GTEST_SKIP() << "no broker beside (broker_beside.sh)";
  }
  // stoi throws on an empty string; the skip in SetUp keeps the tests from getting here without a
  // port.
  static int Port() { return std::stoi(Env("KOLVANE_TEST_BROKER_PORT")); }
  static std::string File(const std::string& name) { return Env("KOLVANE_TEST_BROKER_DIR") + "\\" + name; }
  // The client id depends on the user alone, so two clients of one user must not be connected at
  // the same time, or the broker drops the first.
  static BrokerClient::Options Options(const std::string& user, const std::string& password,
                                       const std::string& ca = "ca.crt") {
    BrokerClient::Options options;
    options.host = "localhost";
    options.port = Port();
    options.client_id = "wine-" + user;
    options.ca_file = File(ca);
    options.user = user;
    options.password = password;
    options.keep_alive_seconds = 5;
    return options;
  }
};

TEST_F(BrokerUnderWine, AStationPublishesAndTakesACommandOverTls) {
  // The mutex and the list come before the station, so they are destroyed after it and its
  // callback cannot outlive what it writes to. The lock is needed because a command may come in
  // while the test polls the list.
  std::mutex mutex;
  std::vector<RemoteCommand> commands;
  StationPublisher station([](BrokerClient::Link, const wxString&) {},
                           [&](const RemoteCommand& command) {
                             std::lock_guard<std::mutex> lock(mutex);
                             commands.push_back(command);
                           });
  NetworkSettings settings;
  settings.publish = true;
  settings.host = "localhost";
  settings.port = Port();
  settings.station = "bench1";
  settings.ca_file = File("ca.crt");
  settings.user = "bench1";
  settings.keep_alive_seconds = 5;
  settings.remote_commands = true;
  station.Configure(settings, "bench1-secret");

  auto lab_news = std::make_shared<KeptNews>();
  BrokerClient::Options lab_options = Options("lab", "lab-secret");
  // The lab hears only status and ack, not its own command, so the message that ends the last wait
  // can only be the answer or a change of status.
  lab_options.subscriptions = {"kolvane/bench1/status", "kolvane/bench1/ack"};
  BrokerClient lab(lab_options, lab_news);
  // "online" comes after the station's subscription, on the same connection.
  ASSERT_TRUE(lab_news->WaitUntil([](const auto& m, const auto&) {
    return !m.empty() && m.front().topic == "kolvane/bench1/status" && m.front().payload == "online";
  }, 20s));

  // The command expires 30 s from now, well beyond the 10 s that the loop below waits for it.
  lab.Publish({"kolvane/bench1/command", R"({"id":"w-1","op":"set","output":2,"volts":700,"polarity":"positive",)"
                                         R"("expires":")" + IsoLocalTime(WallClock::now() + 30s) + R"("})"});
  const auto taken = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return commands.size();
  };
  for (auto until = Clock::now() + 10s; taken() == 0 && Clock::now() < until;) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(taken(), 1u);
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Outputs count from 1 in the message and channels from 0 in the program, so output 2 arrives
    // as channel 1.
    EXPECT_EQ(commands[0].channel, 1);
    EXPECT_EQ(commands[0].volts, 700);
    // An answer with no value reads "accepted", and it carries the command's own id, w-1, so the
    // sender can match the two.
    station.Answer(commands[0], std::nullopt);
  }
  // The "online" is already in the list, so back() has something to return.
  ASSERT_TRUE(lab_news->WaitUntil([](const auto& m, const auto&) { return m.back().topic == "kolvane/bench1/ack"; }));
  EXPECT_NE(lab_news->On("kolvane/bench1/ack")[0].find(R"("id":"w-1","result":"accepted")"), std::string::npos);
}

TEST_F(BrokerUnderWine, AWrongPasswordOrAnUntrustedBrokerIsSaidOnce) {
  struct Case {
    const char* what;
    BrokerClient::Options options;
    const char* told;
  };
  // The first case has the right authority and a wrong password, the second the reverse, so each
  // text can be traced to one cause.
  const Case cases[] = {
      {"a wrong password", Options("bench1", "not-it"), "Broker refused"},
      {"a broker its CA did not sign", Options("bench1", "bench1-secret", "other-ca.crt"),
       "TLS with the broker failed: its certificate is not trusted, or it refused ours"},
  };
  for (const Case& c : cases) {
    BrokerClient::Options options = c.options;
    // A fixed 200 ms between tries fits several into the 1 s sleep; with longer pauses the single
    // report checked below would prove little.
    options.first_pause = options.longest_pause = 200ms;
    auto news = std::make_shared<KeptNews>();
    BrokerClient client(options, news);
    ASSERT_TRUE(news->WaitForLink(BrokerClient::Link::kRefused, 20s)) << c.what;
    std::this_thread::sleep_for(1s);  // several tries more
    // This must stop the test when it fails, because the next line reads the first entry.
    ASSERT_EQ(news->links().size(), 1u) << c.what;
    EXPECT_TRUE(news->links()[0].text.StartsWith(c.told)) << c.what << ": " << news->links()[0].text.utf8_string();
    // A refused login or handshake is not counted as a connection, however often it is tried.
    EXPECT_EQ(client.counts().connections, 0) << c.what;
  }
}

}  // namespace
}  // namespace kolvane
