// The board's model fed by a real subscriber on a real broker: a station
// that stops without a word (no farewell, no will yet) is offline within
// 1.5 of the keep-alive its heartbeat tells.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "board_inbox.h"
#include "board_model.h"
#include "broker_client.h"
#include "broker_listener.h"
#include "test_broker.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;
using testing::KeptNews;
using testing::TestBroker;

TestBroker::Setup LabSetup() {
  TestBroker::Setup setup;
  setup.users = {{"bench1", "bench1-secret"}, {"board", "board-secret"}};
  setup.acl = "user bench1\ntopic readwrite kolvane/bench1/#\nuser board\ntopic read kolvane/#\n";
  return setup;
}

BrokerClient::Options Options(const TestBroker& broker, const std::string& user) {
  BrokerClient::Options options;
  options.host = "localhost";
  options.port = broker.port();
  options.client_id = "test-" + user;
  options.ca_file = broker.File("ca.crt");
  options.user = user;
  options.password = user + "-secret";
  options.keep_alive_seconds = 5;  // the least the client library takes
  return options;
}

// How often the test looks at the model, as the board's timer does: the
// only slack allowed beyond 1.5 keep-alives.
constexpr auto kTick = 50ms;

TEST(BrokerBoardTest, AStationStoppedWithoutAWordIsOfflineWithinOneAndAHalfKeepAlives) {
  TestBroker broker(LabSetup());
  ASSERT_TRUE(broker.Start());
  auto inbox = std::make_shared<BoardInbox>();
  BrokerClient::Options board_options = Options(broker, "board");
  board_options.subscriptions = {"kolvane/+/status", "kolvane/+/heartbeat", "kolvane/+/output/+/reading",
                                 "kolvane/+/output/+/state"};
  BrokerClient board(board_options, inbox);
  BoardModel model("kolvane");
  int offline_said = 0;
  const auto drain = [&] {
    for (const InboxMessage& m : inbox->Take().messages) {
      if (m.topic == "kolvane/bench1/status" && m.payload == "offline") ++offline_said;
      model.Take(m.topic, m.payload, m.retained, m.came);
    }
  };

  auto station_news = std::make_shared<KeptNews>();
  BrokerClient::Options station_options = Options(broker, "bench1");
  station_options.will = BrokerMessage{"kolvane/bench1/status", "offline", true};
  auto station = std::make_unique<BrokerClient>(station_options, station_news);
  station->SetLatest("kolvane/bench1/status", "online");
  ASSERT_TRUE(station_news->WaitForLink(BrokerClient::Link::kConnected)) << broker.Log();

  // Heartbeats every half keep-alive of 2 s, for a few periods.
  auto last_said = SteadyClock::now();
  for (int beat = 0; beat < 4; ++beat) {
    last_said = SteadyClock::now();
    station->Publish(BrokerMessage{"kolvane/bench1/heartbeat", "{\"keep_alive_s\":2}"});
    for (auto until = last_said + 1000ms; SteadyClock::now() < until;) {
      std::this_thread::sleep_for(kTick);
      drain();
      ASSERT_TRUE(model.Rows(BoardNow()).empty() || model.Online("bench1", BoardNow())) << "offline too early";
    }
  }
  ASSERT_TRUE(model.Online("bench1", BoardNow())) << broker.Log();
  // Dead: the connection closed cleanly (so no will comes) and nothing said.
  station->Stop({}, 0ms);

  auto offline_at = SteadyClock::now();
  for (auto until = last_said + 10s; SteadyClock::now() < until; std::this_thread::sleep_for(kTick)) {
    drain();
    offline_at = SteadyClock::now();
    if (!model.Online("bench1", BoardNow())) break;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(offline_at - last_said);
  RecordProperty("offline_after_ms", static_cast<int>(took.count()));
  EXPECT_FALSE(model.Online("bench1", BoardNow()));
  EXPECT_GE(took, 3000ms) << "offline before 1.5 keep-alives of silence";
  EXPECT_LE(took, 3000ms + kTick + 100ms) << "the only slack: the model's tick, and 100 ms for the hop through the broker";
  EXPECT_EQ(offline_said, 0) << "told by the silence, not by a will or a farewell";
}

}  // namespace
}  // namespace kolvane
