// A station taking remote commands through a real broker: TLS, passwords
// and an access list that says who may command it. What arrives is judged
// as it came: in time or not, retained or not; an access list's refusal
// means nothing arrives at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "broker_client.h"
#include "broker_listener.h"
#include "iso_local_time.h"
#include "station_publisher.h"
#include "test_broker.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;
using testing::KeptNews;
using testing::TestBroker;
using Clock = std::chrono::steady_clock;

const char kTopic[] = "kolvane/bench1/command";
const char kAck[] = "kolvane/bench1/ack";

TestBroker::Setup CommandSetup() {
  TestBroker::Setup setup;
  setup.users = {{"bench1", "bench1-secret"}, {"lab", "lab-secret"}, {"intruder", "intruder-secret"}};
  setup.acl =
      "user bench1\n"
      "topic readwrite kolvane/bench1/#\n"
      "user lab\n"
      "topic write kolvane/+/command\n"
      "topic read kolvane/#\n"
      "user intruder\n"
      "topic read kolvane/#\n";
  return setup;
}

std::string Expiring(const std::string& id, const std::string& op, std::chrono::seconds from_now) {
  return R"({"id":")" + id + R"(","op":")" + op + R"(","expires":")" + IsoLocalTime(WallClock::now() + from_now) +
         R"("})";
}

class RemoteCommandsTest : public ::testing::Test {
 protected:
  // The station, taking commands; what it is told to run is kept.
  void StartStation() {
    station_ = std::make_unique<StationPublisher>(
        [this](BrokerClient::Link link, const wxString&) {
          if (link == BrokerClient::Link::kConnected) connected_ = true;
        },
        [this](const RemoteCommand& command) {
          std::lock_guard<std::mutex> lock(mutex_);
          run_.push_back(command.id);
        });
    settings_.publish = true;
    settings_.host = "localhost";
    settings_.port = broker_.port();
    settings_.station = "bench1";
    settings_.ca_file = broker_.File("ca.crt");
    settings_.user = "bench1";
    settings_.keep_alive_seconds = 5;
    settings_.remote_commands = true;
    station_->Configure(settings_, "bench1-secret");
  }
  std::unique_ptr<BrokerClient> Client(const std::string& user, const std::shared_ptr<KeptNews>& news,
                                       std::vector<std::string> subscriptions = {}) {
    BrokerClient::Options options;
    options.host = "localhost";
    options.port = broker_.port();
    options.client_id = "test-" + user;
    options.ca_file = broker_.File("ca.crt");
    options.user = user;
    options.password = user + "-secret";
    options.keep_alive_seconds = 5;
    options.subscriptions = std::move(subscriptions);
    auto client = std::make_unique<BrokerClient>(options, news);
    if (!news->WaitForLink(BrokerClient::Link::kConnected)) client.reset();
    return client;
  }
  // The lab's operator, hearing the station's answers and status. Once it
  // heard "online", the station's subscription is in place: the station
  // subscribes before it says anything on a connection.
  std::unique_ptr<BrokerClient> ConnectedLab() {
    auto lab = Client("lab", lab_news_, {kAck, "kolvane/bench1/status", "kolvane/bench1/events"});
    if (lab && !lab_news_->WaitUntil([](const auto& m, const auto&) {
          for (const auto& message : m) {
            if (message.payload == "online") return true;
          }
          return false;
        })) {
      lab.reset();
    }
    return lab;
  }
  std::vector<std::string> Run() {
    std::lock_guard<std::mutex> lock(mutex_);
    return run_;
  }
  bool WaitForAcks(std::size_t count) {
    return lab_news_->WaitUntil([count](const auto& messages, const auto&) {
      return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(),
                                                    [](const auto& m) { return m.topic == kAck; })) >= count;
    });
  }

  TestBroker broker_{CommandSetup()};
  std::shared_ptr<KeptNews> lab_news_ = std::make_shared<KeptNews>();
  NetworkSettings settings_;
  std::unique_ptr<StationPublisher> station_;
  std::atomic<bool> connected_{false};
  std::mutex mutex_;
  std::vector<std::string> run_;
};

TEST_F(RemoteCommandsTest, OnlyACommandInTimeRunsAndEachIsAnswered) {
  ASSERT_TRUE(broker_.Start());
  StartStation();
  auto lab = ConnectedLab();
  ASSERT_TRUE(lab) << broker_.Log();

  lab->Publish({kTopic, Expiring("late-1", "go", -1s)});
  lab->Publish({kTopic, Expiring("set-1", "set", 30s).insert(1, R"("output":2,"volts":1500,"polarity":"negative",)")});
  lab->Publish({kTopic, R"({"id":"bad-1","op":"go","expires":1})"});
  ASSERT_TRUE(WaitForAcks(2)) << broker_.Log();
  for (auto until = Clock::now() + 5s; Run().empty() && Clock::now() < until;) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Run(), std::vector<std::string>{"set-1"});

  // The station answers a command it took once it ran.
  RemoteCommand ran;
  ran.id = "set-1";
  ran.op = RemoteOp::kSet;
  station_->Answer(ran, std::nullopt);
  ASSERT_TRUE(WaitForAcks(3));
  const std::vector<std::string> acks = lab_news_->On(kAck);
  EXPECT_NE(acks[0].find(R"("id":"late-1","result":"refused","reason":"expired at )"), std::string::npos) << acks[0];
  EXPECT_NE(acks[1].find(R"("id":"bad-1","result":"refused")"), std::string::npos) << acks[1];
  EXPECT_NE(acks[2].find(R"("id":"set-1","result":"accepted")"), std::string::npos) << acks[2];
  const auto refusals = station_->refusals();
  EXPECT_EQ(refusals[static_cast<std::size_t>(Refusal::kExpired)], 1u);
  EXPECT_EQ(refusals[static_cast<std::size_t>(Refusal::kBadField)], 1u);
  EXPECT_EQ(station_->commands_taken(), 1u);
}

// A Go left retained on the broker would run again at every reconnection,
// hours after anyone meant it: it is refused. A Stop always runs.
TEST_F(RemoteCommandsTest, ARetainedGoNeverRunsAndAStopAlwaysDoes) {
  ASSERT_TRUE(broker_.Start());
  // The lab hears the answers from before the station comes.
  auto lab = Client("lab", lab_news_, {kAck});
  ASSERT_TRUE(lab);
  lab->Publish({kTopic, Expiring("kept-1", "go", 60s), true});
  for (auto until = Clock::now() + 5s; lab->counts().acknowledged < 1 && Clock::now() < until;) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(lab->counts().acknowledged, 1u);

  StartStation();
  ASSERT_TRUE(WaitForAcks(1)) << broker_.Log();
  EXPECT_NE(lab_news_->On(kAck)[0].find(R"("id":"kept-1","result":"refused")"), std::string::npos);
  EXPECT_TRUE(Run().empty());

  // Expired, and with a field no command has: a Stop all the same.
  lab->Publish({kTopic, R"({"id":"stop-1","op":"stop","expires":"2000-01-01T00:00:00.000Z","why":"panic"})"});
  for (auto until = Clock::now() + 5s; Run().empty() && Clock::now() < until;) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Run(), std::vector<std::string>{"stop-1"});
  EXPECT_EQ(station_->refusals()[static_cast<std::size_t>(Refusal::kRetained)], 1u);
}

// The Network dialog's OK makes a new client; a command the broker
// delivers again to it is the one the client before it ran.
TEST_F(RemoteCommandsTest, ACommandDeliveredAgainAfterAReconfigurationRunsOnce) {
  ASSERT_TRUE(broker_.Start());
  StartStation();
  auto lab = ConnectedLab();
  ASSERT_TRUE(lab) << broker_.Log();
  const std::string go = Expiring("again-1", "go", 60s);
  lab->Publish({kTopic, go});
  for (auto until = Clock::now() + 5s; Run().empty() && Clock::now() < until;) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(Run(), std::vector<std::string>{"again-1"});

  settings_.keep_alive_seconds = 6;
  station_->Configure(settings_, "bench1-secret");
  // The new client subscribes before it says "online".
  ASSERT_TRUE(lab_news_->WaitUntil([](const auto& m, const auto&) {
    return std::count_if(m.begin(), m.end(), [](const auto& message) { return message.payload == "online"; }) >= 2;
  })) << broker_.Log();
  lab->Publish({kTopic, go});
  ASSERT_TRUE(WaitForAcks(1)) << broker_.Log();
  EXPECT_NE(lab_news_->On(kAck)[0].find(R"("id":"again-1","result":"refused")"), std::string::npos)
      << lab_news_->On(kAck)[0];
  EXPECT_EQ(Run(), std::vector<std::string>{"again-1"});
  EXPECT_EQ(station_->refusals()[static_cast<std::size_t>(Refusal::kRepeated)], 1u);
}

TEST_F(RemoteCommandsTest, ACommandFromAUserTheAccessListRefusesNeverArrives) {
  ASSERT_TRUE(broker_.Start());
  StartStation();
  auto lab = ConnectedLab();
  ASSERT_TRUE(lab);
  auto intruder = Client("intruder", std::make_shared<KeptNews>());
  ASSERT_TRUE(intruder);
  intruder->Publish({kTopic, Expiring("evil-1", "go", 30s)});
  // The broker acknowledges what it refuses to pass on: once it has, the
  // lab's Stop comes after it.
  for (auto until = Clock::now() + 5s; intruder->counts().acknowledged < 1 && Clock::now() < until;) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(intruder->counts().acknowledged, 1u);
  lab->Publish({kTopic, R"({"id":"stop-2","op":"stop"})"});
  for (auto until = Clock::now() + 5s; Run().empty() && Clock::now() < until;) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Run(), std::vector<std::string>{"stop-2"});
  EXPECT_EQ(station_->commands_taken(), 1u);
  // The intruder's Go never came, so nothing answers it (the Stop is
  // answered by the window that runs it, which this test has not).
  EXPECT_TRUE(lab_news_->On(kAck).empty());
}

}  // namespace
}  // namespace kolvane
