// The client against a real broker: TLS, passwords and an access list; the
// broker stopped for a while and started again; a broker that never
// answers; a wrong password and an authority that signed nothing of the
// broker's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "broker_client.h"
#include "broker_listener.h"
#include "test_broker.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;
using testing::KeptNews;
using testing::TestBroker;
using Clock = std::chrono::steady_clock;

const char kAcl[] =
    "user bench1\n"
    "topic readwrite kolvane/bench1/#\n"
    "user board\n"
    "topic read kolvane/#\n";

// The third user has a password but no entry in kAcl, so it can log in yet is granted no topic.
TestBroker::Setup LabSetup() {
  TestBroker::Setup setup;
  setup.users = {{"bench1", "bench1-secret"}, {"board", "board-secret"}, {"intruder", "intruder-secret"}};
  setup.acl = kAcl;
  return setup;
}

// Each test gets a broker of its own that is not running until the test calls Start. Its port and
// files can be asked for before that, which lets a test build a client while there is still no
// broker to reach.
class BrokerClientTest : public ::testing::Test {
 protected:
  BrokerClient::Options Options(const std::string& user, const std::string& password) {
    BrokerClient::Options options;
    options.host = "localhost";
    options.port = broker_.port();
    // The counter keeps client ids apart within a test. An MQTT broker drops the older connection
    // when a second one arrives with the same id, so two clients sharing an id would keep throwing
    // each other off.
    options.client_id = "test-" + user + "-" + std::to_string(++clients_);
    options.ca_file = broker_.File("ca.crt");
    options.user = user;
    options.password = password;
    options.keep_alive_seconds = 5;
    return options;
  }
  // The board's view: everything under kolvane/, coming back fast.
  std::unique_ptr<BrokerClient> Board(const std::shared_ptr<KeptNews>& news) {
    BrokerClient::Options options = Options("board", "board-secret");
    options.subscriptions = {"kolvane/#"};
    // With the first and the longest pause equal, the wait between tries has no room to grow
    // during an outage.
    options.first_pause = options.longest_pause = 100ms;
    return std::make_unique<BrokerClient>(options, news);
  }
  // The board, once it is connected; null when it was not within 10 s.
  std::unique_ptr<BrokerClient> ConnectedBoard(const std::shared_ptr<KeptNews>& news) {
    auto board = Board(news);
    if (!news->WaitForLink(BrokerClient::Link::kConnected)) board.reset();
    return board;
  }
  // The number goes into the payload, where SeqsHeard reads it back, and into the message's own
  // field as well. These messages are not retained, so a board that subscribes after one has
  // passed through the broker does not get it.
  static BrokerMessage Numbered(std::uint64_t seq) {
    return BrokerMessage{"kolvane/bench1/influx", "seq=" + std::to_string(seq), false, 0, seq};
  }

  TestBroker broker_{LabSetup()};
  int clients_ = 0;
};

// The numbers in "seq=N" payloads, in the order heard, each once (QoS 1 may
// bring one twice after a reconnect).
std::vector<std::uint64_t> SeqsHeard(const std::vector<std::string>& payloads) {
  std::vector<std::uint64_t> seqs;
  for (const std::string& payload : payloads) {
    // Skips the four characters of "seq=". A payload without a number after them makes stoull
    // throw, so pass in only what Numbered made.
    const std::uint64_t seq = std::stoull(payload.substr(4));
    // Only repeats are dropped and nothing is sorted: 1, 2, 2, 3 becomes 1, 2, 3, while 1, 3, 2
    // stays as it is and differs from Range(1, 3). Loss and disorder therefore both show in the
    // comparison.
    if (std::find(seqs.begin(), seqs.end(), seq) == seqs.end()) seqs.push_back(seq);
  }
  return seqs;
}

// Both ends are included, so Range(21, 30) holds ten numbers.
std::vector<std::uint64_t> Range(std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint64_t> seqs;
  for (std::uint64_t seq = first; seq <= last; ++seq) seqs.push_back(seq);
  return seqs;
}

TEST_F(BrokerClientTest, RetainedValuesReachALateViewer) {
  ASSERT_TRUE(broker_.Start());
  auto station_news = std::make_shared<KeptNews>();
  BrokerClient station(Options("bench1", "bench1-secret"), station_news);
  station.SetLatest("kolvane/bench1/status", "online");
  station.Publish(BrokerMessage{"kolvane/bench1/output/1/reading", "{\"seq\":1}", true, 0, 1});
  ASSERT_TRUE(station_news->WaitForLink(BrokerClient::Link::kConnected)) << broker_.Log();
  // Two acknowledgements stand for the status and the reading. The board must not connect before
  // the broker has both, or they could reach it as live messages and the test would show nothing
  // about retained ones.
  const auto acknowledged = [&] { return station.counts().acknowledged >= 2; };
  for (auto until = Clock::now() + 10s; !acknowledged() && Clock::now() < until;) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(acknowledged());

  auto board_news = std::make_shared<KeptNews>();
  auto board = Board(board_news);
  ASSERT_TRUE(board_news->WaitUntil([](const auto& messages, const auto&) { return messages.size() >= 2; }));
  EXPECT_EQ(board_news->On("kolvane/bench1/status"), std::vector<std::string>{"online"});
  EXPECT_EQ(board_news->On("kolvane/bench1/output/1/reading"), std::vector<std::string>{"{\"seq\":1}"});

  // A clean stop says its farewell.
  station.Stop({BrokerMessage{"kolvane/bench1/status", "offline", true}}, 1s);
  EXPECT_TRUE(board_news->WaitUntil(
      [](const auto& messages, const auto&) {
        // The list already holds two messages and only grows, so back() is valid here.
        return messages.back().topic == "kolvane/bench1/status" && messages.back().payload == "offline";
      },
      5s));
}

// A station stopped dead (a hung machine, a pulled cable) says nothing: the
// broker sends its last will once 1.5 keep-alive periods pass in silence.
// Mosquitto 2.0 looks for silent clients every 5 s, so it may be that much
// later.
TEST_F(BrokerClientTest, TheLastWillTellsAStationStoppedDeadWithinOneAndAHalfKeepAlives) {
  ASSERT_TRUE(broker_.Start());
  auto board_news = std::make_shared<KeptNews>();
  auto board = ConnectedBoard(board_news);
  ASSERT_TRUE(board);
  const int keep_alive_s = 5;
  // The station is a process of its own, so it can be frozen whole while the board and this test
  // run on.
  testing::ChildProcess station({KOLVANE_STILL_STATION, "localhost", std::to_string(broker_.port()),
                                 broker_.File("ca.crt"), "bench1", "bench1-secret", std::to_string(keep_alive_s),
                                 "bench1"});
  ASSERT_TRUE(station.WaitForLine("connected", 10s));
  // The "online" has to be heard first: it shows that the station's news reaches the board, so the
  // "offline" awaited below marks a change.
  ASSERT_TRUE(board_news->WaitUntil([](const auto& m, const auto&) {
    return !m.empty() && m.back().topic == "kolvane/bench1/status" && m.back().payload == "online";
  }));
  station.Freeze();
  const auto frozen = Clock::now();
  ASSERT_TRUE(board_news->WaitUntil(
      [](const auto& m, const auto&) { return m.back().topic == "kolvane/bench1/status" && m.back().payload == "offline"; },
      15s));
  const auto took = Clock::now() - frozen;
  // For a keep-alive of 5 s this is 7500 ms of silence, 5000 ms for the broker's round of checks
  // and 1000 ms to spare, 13.5 s in all. The wait above lasts 15 s, so a will that is somewhat
  // late is still measured and fails here with the broker's log.
  EXPECT_LE(took, std::chrono::milliseconds(keep_alive_s * 1500 + 5000 + 1000)) << broker_.Log();
}

TEST_F(BrokerClientTest, EveryMessageOfAnOutageArrivesInOrderAndSubscriptionsComeBack) {
  ASSERT_TRUE(broker_.Start());
  auto board_news = std::make_shared<KeptNews>();
  auto board = ConnectedBoard(board_news);
  ASSERT_TRUE(board);
  auto station_news = std::make_shared<KeptNews>();
  BrokerClient::Options options = Options("bench1", "bench1-secret");
  // Slower back than the board, so the board has subscribed again first.
  options.first_pause = options.longest_pause = 2s;
  BrokerClient station(options, station_news);
  ASSERT_TRUE(station_news->WaitForLink(BrokerClient::Link::kConnected));
  // Five messages go through before the outage, so the series checked at the end spans both
  // connections.
  for (std::uint64_t seq = 1; seq <= 5; ++seq) station.Publish(Numbered(seq));
  ASSERT_TRUE(board_news->WaitUntil([](const auto& m, const auto&) { return m.size() >= 5; }));

  broker_.Stop();
  // Publishing goes on only once the station has noticed the loss, so that 6 to 300 are queued
  // during the outage and not handed to a connection about to die.
  ASSERT_TRUE(station_news->WaitForLink(BrokerClient::Link::kUnreachable));
  auto longest_publish = Clock::duration::zero();
  for (std::uint64_t seq = 6; seq <= 300; ++seq) {
    const auto before = Clock::now();
    station.Publish(Numbered(seq));
    // Keeps the slowest single call. An average over 295 calls could hide one that blocked.
    longest_publish = std::max(longest_publish, Clock::now() - before);
  }
  std::this_thread::sleep_for(3s);  // a few tries to reconnect meet no broker
  EXPECT_LT(longest_publish, 50ms) << "a publish never waits on the network";
  ASSERT_TRUE(broker_.Start());

  EXPECT_TRUE(board_news->WaitUntil(
      [](const auto& m, const auto&) { return !m.empty() && m.back().payload == "seq=300"; }, 20s));
  // Waiting for 300 alone would not reveal a hole or a swap earlier on, so the whole series is
  // compared, with repeats taken out.
  EXPECT_EQ(SeqsHeard(board_news->On("kolvane/bench1/influx")), Range(1, 300));
  const auto links = station_news->links();
  // The station's links are counted over the whole test, so a second report from any later failed
  // try would make this 2.
  const auto unreachable = std::count_if(links.begin(), links.end(), [](const auto& news) {
    return news.link == BrokerClient::Link::kUnreachable;
  });
  EXPECT_EQ(unreachable, 1) << "told once an outage, however many tries";
  EXPECT_EQ(links.back().link, BrokerClient::Link::kConnected);
  EXPECT_EQ(station.counts().waiting, 0u);
}

TEST_F(BrokerClientTest, AnOutageLongerThanTheBoundPublishesTheGapThenTheRestInOrder) {
  auto station_news = std::make_shared<KeptNews>();
  BrokerClient::Options options = Options("bench1", "bench1-secret");
  options.outbox_bound = 10;
  // The long pause leaves room for the board, made after the broker starts, to subscribe before
  // the station's messages flow.
  options.first_pause = options.longest_pause = 2s;
  // Turns a run of dropped numbers into one message that names its first and last, on a topic
  // apart from the series itself.
  options.gap_message = [](const SeriesGap& gap) {
    return BrokerMessage{"kolvane/bench1/events",
                         "gap " + std::to_string(gap.first_seq) + "-" + std::to_string(gap.last_seq)};
  };
  BrokerClient station(options, station_news);  // no broker yet
  for (std::uint64_t seq = 1; seq <= 30; ++seq) station.Publish(Numbered(seq));
  // With room for 10 of the 30 messages, the oldest 20 give way. That leaves 21 to 30 waiting and
  // one gap, 1-20, to be told.
  EXPECT_EQ(station.counts().dropped, 20u);
  ASSERT_TRUE(broker_.Start());
  auto board_news = std::make_shared<KeptNews>();
  auto board = Board(board_news);
  // The gap is published ahead of the messages that were kept, so once 30 is heard the gap must
  // have been heard too.
  ASSERT_TRUE(board_news->WaitUntil(
      [](const auto& m, const auto&) { return !m.empty() && m.back().payload == "seq=30"; }, 20s));
  EXPECT_EQ(board_news->On("kolvane/bench1/events"), std::vector<std::string>{"gap 1-20"});
  EXPECT_EQ(SeqsHeard(board_news->On("kolvane/bench1/influx")), Range(21, 30));
}

TEST_F(BrokerClientTest, ABrokerThatNeverAnswersIsUnreachableAndHoldsNoCaller) {
  // Something accepts no conversation on this port, unlike a stopped broker, whose port refuses at
  // once. Only the client's own answer_bound can end the wait, so the options are built by hand
  // and broker_ is not started.
  testing::SilentListener silent;
  auto news = std::make_shared<KeptNews>();
  BrokerClient::Options options;
  options.host = "127.0.0.1";
  options.port = silent.port();
  options.tls = false;
  options.answer_bound = 500ms;
  const auto started = Clock::now();
  BrokerClient client(options, news);
  for (std::uint64_t seq = 1; seq <= 100; ++seq) client.Publish(Numbered(seq));
  // The time covers the constructor as well as the hundred publishes, so neither may wait for the
  // 500 ms answer bound.
  EXPECT_LT(Clock::now() - started, 100ms);
  EXPECT_TRUE(news->WaitForLink(BrokerClient::Link::kUnreachable, 5s));
  const auto stopping = Clock::now();
  // Stop is called with a hundred messages undeliverable. It may use its 200 ms, and the check
  // allows as much again for the thread to wind up.
  client.Stop({}, 200ms);
  EXPECT_LT(Clock::now() - stopping, 400ms);
}

TEST_F(BrokerClientTest, AWrongPasswordOrAnUntrustedBrokerIsRefusedAndSaidSo) {
  ASSERT_TRUE(broker_.Start());
  struct Case {
    const char* what;
    std::string password;
    std::string ca_file;
    const char* said;
  };
  // Each case spoils one thing only: the first has the right authority file and a wrong password,
  // the second the right password and the wrong authority.
  const Case cases[] = {
      {"wrong password", "not-the-secret", broker_.File("ca.crt"), "Broker refused"},
      {"untrusted broker", "bench1-secret", broker_.File("other-ca.crt"), "TLS with the broker failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto news = std::make_shared<KeptNews>();
    BrokerClient::Options options = Options("bench1", c.password);
    options.ca_file = c.ca_file;
    BrokerClient client(options, news);
    ASSERT_TRUE(news->WaitForLink(BrokerClient::Link::kRefused));
    EXPECT_TRUE(news->links().back().text.StartsWith(c.said)) << news->links().back().text;
    std::this_thread::sleep_for(2500ms);  // tries again, and says it no more
    std::string told;
    for (const auto& link : news->links()) told += link.text.utf8_string() + "; ";
    // Link news is kept in full, so one entry after the sleep means that the later tries were not
    // reported again.
    EXPECT_EQ(news->links().size(), 1u) << told;
    EXPECT_EQ(client.counts().connections, 0);
  }
}

TEST_F(BrokerClientTest, AUserTheAccessListRefusesNeverReachesAStationsTopics) {
  ASSERT_TRUE(broker_.Start());
  auto board_news = std::make_shared<KeptNews>();
  auto board = ConnectedBoard(board_news);
  ASSERT_TRUE(board);
  auto intruder_news = std::make_shared<KeptNews>();
  BrokerClient intruder(Options("intruder", "intruder-secret"), intruder_news);
  // The login itself succeeds. What is refused is the topic, so the publish below is tried over a
  // working connection.
  ASSERT_TRUE(intruder_news->WaitForLink(BrokerClient::Link::kConnected));
  intruder.Publish(BrokerMessage{"kolvane/bench1/command", "{\"op\":\"Go\"}"});
  BrokerClient bench(Options("bench1", "bench1-secret"), std::make_shared<KeptNews>());
  // A permitted message from the station proves that the board does hear this subtree. Without it,
  // an empty command topic could just mean that nothing arrives at all.
  bench.Publish(BrokerMessage{"kolvane/bench1/events", "after"});
  ASSERT_TRUE(board_news->WaitUntil([](const auto& m, const auto&) { return !m.empty(); }));
  // The two publishers use separate connections, so no order holds between their messages. The
  // pause gives a command that had slipped through time to show up.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(board_news->On("kolvane/bench1/command").empty());
  EXPECT_EQ(board_news->On("kolvane/bench1/events"), std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace kolvane
