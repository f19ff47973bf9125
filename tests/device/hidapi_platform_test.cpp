// The hidapi backend against emulated hidraw nodes: umockdev fakes sysfs and
// /dev/hidrawN, and this test plays the supplies at the other end of each node.
// Runs under umockdev-wrapper.
#include "hidapi_platform.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device_link.h"
#include "emulated_hidraw.h"
#include "report_frame.h"

namespace kolvane {
namespace {

using Clock = std::chrono::steady_clock;

// One emulated node and how the supply behind it answers.
struct Node {
  // Stays -1 until AddHidraw fills it in and goes back to -1 in Unplug; the supply thread passes
  // over such a node.
  int fd = -1;  // our end
  enum class Answer { kEcho, kSilent, kLate } answer = Answer::kEcho;
  int late_ms = 400;  // how late kLate answers
  std::vector<std::vector<unsigned char>> received;
};

// Two threads meet here: the test thread drives the host side through DeviceLink, while supplies_
// reads and answers at the far end of each node. nodes_ is shared between them, so it is touched
// only under mutex_.
class HidapiPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "C"); }

  // The supply thread is joined first, because it uses nodes_ and the node descriptors, and
  // destroying a std::thread that is still joinable ends the process.
  void TearDown() override {
    StopSupplies();
    platform_.reset();
  }

  // Adds /dev/hidraw<n> with the given product string.
  void AddHidraw(int n, const std::string& product, bool two_collections = false) {
    std::string error;
    const int fd = bus_.Add(n, product, two_collections, error);
    ASSERT_GE(fd, 0) << error;
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_[n].fd = fd;
  }

  // May be called while the supplies run. It governs reports read from then on; a late reply
  // already queued still goes out at its old time.
  void SetAnswer(int n, Node::Answer answer, int late_ms = 400) {
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_[n].answer = answer;
    nodes_[n].late_ms = late_ms;
  }

  std::vector<std::vector<unsigned char>> Received(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_[n].received;
  }

  // The supplies answer each 65-byte report with a 64-byte input report (no
  // report-ID byte on the wire): the letter, then bytes 1..63 = node number.
  void StartSupplies() {
    running_ = true;
    supplies_ = std::thread([this] {
      // Each entry is the time a reply is due, then the descriptor and the bytes to write.
      std::vector<std::pair<Clock::time_point, std::pair<int, std::vector<unsigned char>>>> late;
      while (running_) {
        std::vector<pollfd> fds;
        std::vector<int> numbers;
        {
          // The lock covers only this snapshot, so the poll below never holds up a test that calls
          // SetAnswer or Received.
          std::lock_guard<std::mutex> lock(mutex_);
          for (auto& [n, node] : nodes_) {
            if (node.fd < 0) continue;
            fds.push_back({node.fd, POLLIN, 0});
            numbers.push_back(n);
          }
        }
        // The 10 ms timeout bounds how long a change of running_, a new node or a due late reply
        // goes unnoticed when no report comes in.
        poll(fds.data(), fds.size(), 10);
        for (std::size_t i = 0; i < fds.size(); ++i) {
          if (!(fds[i].revents & POLLIN)) continue;
          unsigned char buf[65];
          const ssize_t got = read(fds[i].fd, buf, sizeof buf);
          if (got <= 0) continue;
          std::lock_guard<std::mutex> lock(mutex_);
          Node& node = nodes_[numbers[i]];
          node.received.emplace_back(buf, buf + got);
          std::vector<unsigned char> reply(64, static_cast<unsigned char>(numbers[i]));
          // buf[0] is the report ID, so the command letter is at buf[1]. A 'G' to node 10 is
          // answered with 'G' and 63 bytes of 10, which the host finds as reply[1] == 'G' and
          // reply[2] == 10.
          reply[0] = got > 1 ? buf[1] : 0;
          if (node.answer == Node::Answer::kEcho) {
            (void)!write(node.fd, reply.data(), reply.size());
          } else if (node.answer == Node::Answer::kLate) {
            // Queued rather than slept on, so the other nodes are still served meanwhile.
            late.push_back({Clock::now() + std::chrono::milliseconds(node.late_ms), {node.fd, reply}});
          }
        }
        for (auto it = late.begin(); it != late.end();) {
          if (Clock::now() < it->first) { ++it; continue; }
          (void)!write(it->second.first, it->second.second.data(), it->second.second.size());
          it = late.erase(it);
        }
      }
    });
  }

  // Does nothing more than clear the flag when the thread was never started or is already joined.
  void StopSupplies() {
    running_ = false;
    if (supplies_.joinable()) supplies_.join();
  }

  // Both steps happen under one lock, so the thread cannot list the old descriptor for a new poll
  // between them.
  void Unplug(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    ASSERT_TRUE(testing::EmulatedHidrawBus::Unplug(nodes_[n].fd));
    nodes_[n].fd = -1;
  }

  // Built on the first call, which each test makes after adding its nodes and starting the
  // supplies.
  HidapiPlatform& Platform() {
    if (!platform_) platform_ = std::make_unique<HidapiPlatform>();
    return *platform_;
  }

  static Report Command(std::uint8_t letter) {
    Report r;
    BuildCommandReport(letter, r);
    return r;
  }

  testing::EmulatedHidrawBus bus_;
  std::mutex mutex_;
  std::map<int, Node> nodes_;
  std::atomic<bool> running_{false};
  std::thread supplies_;
  std::unique_ptr<HidapiPlatform> platform_;
};

// The nodes are added out of order, and 10 is among them because a plain text sort would put
// hidraw10 before hidraw3.
TEST_F(HidapiPlatformTest, FindsTheSuppliesInPathOrderAndPassesOverOtherDevices) {
  AddHidraw(10, "KORV QTX: TORAN5200");
  AddHidraw(5, "USB Optical Mouse", /*two_collections=*/true);
  AddHidraw(3, "KORV QTX: TORAN5200");
  StartSupplies();

  HidPlatform& platform = Platform();
  const InterfaceSetId set = platform.OpenInterfaceSet(platform.HidClass());
  ASSERT_NE(set, kNoInterfaceSet);
  std::vector<std::string> paths;
  for (int i = 0; platform.EnumerateInterface(set, platform.HidClass(), i); ++i) {
    char path[kDevicePathCapacity];
    ASSERT_TRUE(platform.GetInterfacePath(set, i, path));
    paths.push_back(path);
  }
  platform.ReleaseInterfaceSet(set);
  // The mouse's two collections are listed once.
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/hidraw3", "/dev/hidraw5", "/dev/hidraw10"}));

  DeviceLink link(platform);
  // The mouse is not counted, so index 0 is hidraw3 and index 1 is hidraw10; the node number in
  // reply[2] proves which supply answered.
  ASSERT_EQ(link.UsbFindDevices(), 2);
  Report reply{};
  ASSERT_TRUE(link.UsbExchange(0, Command(kCommandGo), reply));
  EXPECT_EQ(reply[2], 3);
  ASSERT_TRUE(link.UsbExchange(1, Command(kCommandGo), reply));
  EXPECT_EQ(reply[2], 10);
}

TEST_F(HidapiPlatformTest, ReportGoesOutAs65BytesAndTheReplyLandsAtBytes1To64) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  StartSupplies();
  DeviceLink link(Platform());
  ASSERT_EQ(link.UsbFindDevices(), 1);

  Report set;
  BuildSetReport(VoltsToCounts(3100), 1, set);  // carries 0x03 and other control bytes
  Report reply;
  // Node 0 fills its reply with zeros, so a byte the exchange failed to write would show up as
  // 0xEE.
  reply.fill(0xEE);
  ASSERT_TRUE(link.UsbExchange(0, set, reply));

  const auto received = Received(0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], std::vector<unsigned char>(set.begin(), set.end()));
  EXPECT_EQ(reply[0], 0);
  EXPECT_EQ(reply[1], 'S');
  for (std::size_t i = 2; i < kReportLength; ++i) ASSERT_EQ(reply[i], 0) << "byte " << i;
}

TEST_F(HidapiPlatformTest, ASilentSupplyFailsTheExchangeWithinTheBound) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  SetAnswer(0, Node::Answer::kSilent);
  StartSupplies();
  DeviceLink link(Platform());
  ASSERT_EQ(link.UsbFindDevices(), 1);

  Report reply{};
  const auto start = Clock::now();
  EXPECT_FALSE(link.UsbExchange(0, Command(kCommandRead), reply));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  // The lower bound shows that the exchange really waited instead of failing at once; 10 ms are
  // allowed for timer slack.
  EXPECT_GE(waited.count(), kReplyTimeoutMs - 10);
  EXPECT_LT(waited.count(), 1000);
}

TEST_F(HidapiPlatformTest, ALateReplyIsDrainedAndNotTakenForTheNextAnswer) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  SetAnswer(0, Node::Answer::kLate);
  StartSupplies();
  DeviceLink link(Platform());
  ASSERT_EQ(link.UsbFindDevices(), 1);

  Report reply{};
  EXPECT_FALSE(link.UsbExchange(0, Command(kCommandGo), reply));
  // The failed exchange has already used up the reply bound, and this sleep carries the time past
  // the 400 ms at which the 'G' reply is written.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the 'G' reply is queued now
  SetAnswer(0, Node::Answer::kEcho);
  // The stale 'G' is ahead of the new reply in the queue, so without draining it first reply[1]
  // would be 'G' here.
  ASSERT_TRUE(link.UsbExchange(0, Command(kCommandRead), reply));
  EXPECT_EQ(reply[1], 'R');
}

// A handler that really runs is needed: with SIG_IGN the signal would be discarded and the wait
// never interrupted.
void IgnoreSignal(int) {}

TEST_F(HidapiPlatformTest, ASignalDuringTheWaitDoesNotCutItShort) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  SetAnswer(0, Node::Answer::kLate, 180);  // within the bound
  StartSupplies();
  DeviceLink link(Platform());
  ASSERT_EQ(link.UsbFindDevices(), 1);

  struct sigaction action {};
  action.sa_handler = IgnoreSignal;  // no SA_RESTART: the wait ends with EINTR
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  // Taken here because inside the lambda pthread_self would name the interrupter. The signal goes
  // to this thread alone, 60 ms into a wait whose answer comes at about 180 ms.
  const pthread_t waiter = pthread_self();
  std::thread interrupter([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    pthread_kill(waiter, SIGUSR1);
  });
  Report reply{};
  // Kept in a variable and checked later: an ASSERT that returned here would leave the interrupter
  // unjoined and the handler installed.
  const bool answered = link.UsbExchange(0, Command(kCommandRead), reply);
  // Must come before the old action is restored, since SIGUSR1 by default ends the process if it
  // arrives after that.
  interrupter.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(answered);
  EXPECT_EQ(reply[1], 'R');
}

TEST_F(HidapiPlatformTest, AnUnpluggedSupplyFailsTheExchange) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  StartSupplies();
  DeviceLink link(Platform());
  ASSERT_EQ(link.UsbFindDevices(), 1);
  Report reply{};
  // Shows that the link worked, so the failure below comes from the unplugging.
  ASSERT_TRUE(link.UsbExchange(0, Command(kCommandRead), reply));

  Unplug(0);
  // The marker shows that a failed exchange leaves the caller's reply bytes as they were.
  reply.fill(0x77);
  const auto start = Clock::now();
  EXPECT_FALSE(link.UsbExchange(0, Command(kCommandRead), reply));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(reply[1], 0x77);
}

TEST_F(HidapiPlatformTest, AProductStringWithANonAsciiTailStillMatchesUnderTheCLocale) {
  AddHidraw(0, "KORV QTX: TORAN5200 \xC3\x9C\xC3\x9F");  // "... ÜB" in UTF-8
  // Here the non-ASCII letter replaces the last two digits, so the name must not match and only
  // one supply is found.
  AddHidraw(1, "KORV QTX: TORAN52\xC3\x9C");
  StartSupplies();
  DeviceLink link(Platform());
  EXPECT_EQ(link.UsbFindDevices(), 1);
  Report reply{};
  ASSERT_TRUE(link.UsbExchange(0, Command(kCommandGo), reply));
  // Node number 0 confirms that the match was the full name with the tail, not node 1.
  EXPECT_EQ(reply[2], 0);
}

}  // namespace
}  // namespace kolvane
