// The control panel taking remote commands from a real broker: the window
// says so in its title, runs what comes in time on its supplies, answers
// each command by its id and puts it in the event log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "broker_client.h"
#include "broker_listener.h"
#include "broker_passwords.h"
#include "frame_fixture.h"
#include "iso_local_time.h"
#include "test_broker.h"
#include "usb_kolvane_supply_frame.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;

const char kCommand[] = "kolvane/bench-3/command";
const char kAck[] = "kolvane/bench-3/ack";

// A topic line belongs to the user line above it. The station is confined to its own tree; the lab
// may send commands to any station, as + stands for one level, and read what is under kolvane, but
// it cannot write an ack or a status.
testing::TestBroker::Setup LabBroker() {
  testing::TestBroker::Setup setup;
  setup.users = {{"bench-3", "bench-secret"}, {"lab", "lab-secret"}};
  setup.acl =
      "user bench-3\n"
      "topic readwrite kolvane/bench-3/#\n"
      "user lab\n"
      "topic write kolvane/+/command\n"
      "topic read kolvane/#\n";
  return setup;
}

// Takes the inside of a JSON object without its braces and adds an expiry 30 s from now:
// "id":"go-1","op":"go" becomes {"id":"go-1","op":"go","expires":"..."}.
std::string Expiring(const std::string& fields) {
  return "{" + fields + R"(,"expires":")" + IsoLocalTime(WallClock::now() + 30s) + R"("})";
}

class RemoteCommandFrame : public testing::FrameFixture<USBKolvaneSupplyFrame> {
 protected:
  // The order matters: the password's key, Network.txt and the lab's client take the broker's
  // port, so the broker starts first, and the password and Network.txt are in place before the
  // base class's SetUp runs.
  void SetUp() override {
    ASSERT_TRUE(broker_.Start()) << broker_.Log();
    // The station's password, kept where the program looks for it.
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    // The key is made of user, host and port, so it has to agree with those three lines of
    // Network.txt below.
    ASSERT_TRUE(BrokerPasswords(UserPasswordsFolder())
                    .Write(BrokerPasswords::KeyOf("bench-3", "localhost", broker_.port()), "bench-secret"));
    testing::TempFolder::Write(folder_ / "Network.txt",
                               "publish = yes\r\nhost = localhost\r\nport = " + std::to_string(broker_.port()) +
                                   "\r\nstation = bench-3\r\nca_file = " + broker_.File("ca.crt") +
                                   "\r\nuser = bench-3\r\nkeep_alive_s = 5\r\nremote_commands = yes\r\n");
    FrameFixture::SetUp();

    BrokerClient::Options options;
    options.host = "localhost";
    options.port = broker_.port();
    options.client_id = "lab";
    options.ca_file = broker_.File("ca.crt");
    options.user = "lab";
    options.password = "lab-secret";
    options.subscriptions = {kAck, "kolvane/bench-3/status"};
    lab_ = std::make_unique<BrokerClient>(options, lab_news_);
  }
  void TearDown() override {
    FrameFixture::TearDown();
    unsetenv("XDG_CONFIG_HOME");
  }
  // Runs the window until `count` answers came.
  bool AnswersCame(std::size_t count) {
    // Counts the answers since the start of the test, not since the last call, so a later wait
    // asks for a higher number.
    return testing::RunEventsUntil([&] { return lab_news_->On(kAck).size() >= count; }, 10s);
  }

  testing::TestBroker broker_{LabBroker()};
  testing::TempFolder config_;
  std::shared_ptr<testing::KeptNews> lab_news_ = std::make_shared<testing::KeptNews>();
  std::unique_ptr<BrokerClient> lab_;
};

TEST_F(RemoteCommandFrame, CommandsInTimeRunOnTheSuppliesAndAreAnsweredAndLogged) {
  // The list must hold exactly one message, online. The wait comes before the first command
  // because one published while the station is not connected could be missed.
  ASSERT_TRUE(testing::RunEventsUntil([&] { return lab_news_->On("kolvane/bench-3/status") == std::vector<std::string>{"online"}; }, 10s))
      << broker_.Log();
  EXPECT_TRUE(frame_->GetTitle().EndsWith(" - Remote commands are on")) << frame_->GetTitle();

  lab_->Publish({kCommand, Expiring(R"("id":"go-1","op":"go")")});
  lab_->Publish({kCommand, Expiring(R"("id":"set-1","op":"set","output":1,"volts":1500,"polarity":"negative")")});
  ASSERT_TRUE(AnswersCame(2));
  // The answers say only that the commands were accepted, so the frame is settled before the
  // supplies are looked at.
  ASSERT_TRUE(frame_->SettleForTesting());
  EXPECT_TRUE(supply_[0]->output_on());
  // Output 1 of the command is supply_[0], and its negative polarity is 0 there.
  EXPECT_EQ(supply_[0]->Volts(), 1500);
  EXPECT_EQ(supply_[0]->polarity(), 0);
  EXPECT_EQ(supply_[1]->counts(), 0) << "HV 2 is sent no set-point";
  std::vector<std::string> acks = lab_news_->On(kAck);
  EXPECT_NE(acks[0].find(R"("id":"go-1","result":"accepted")"), std::string::npos) << acks[0];
  EXPECT_NE(acks[1].find(R"("id":"set-1","result":"accepted")"), std::string::npos) << acks[1];

  // Stop is sent without an expiry, unlike go and set above, and must still be run.
  lab_->Publish({kCommand, R"({"id":"stop-1","op":"stop"})"});
  ASSERT_TRUE(AnswersCame(3));
  ASSERT_TRUE(frame_->SettleForTesting());
  EXPECT_FALSE(supply_[0]->output_on());
  EXPECT_FALSE(frame_->engine().go_flag());

  const std::string events = testing::TempFolder::Read(folder_ / "Output/Events.txt");
  EXPECT_NE(events.find("Remote command set-1: Set HV 1 to 1500 V, negative"), std::string::npos) << events;
  EXPECT_NE(events.find("Remote command stop-1: Stop"), std::string::npos) << events;
}

}  // namespace
}  // namespace kolvane
