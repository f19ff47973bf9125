// The Windows HID bus (SetupAPI, hid.dll, kernel32) under wine,
// against the supplies that emulated_supplies plays behind wine's HID bus:
//   supply:3:1000 other:5 supply:10:2000
// Each supply puts its node number in the last byte of its replies and knows
// the test letters 'E' (echo the report), 'Q' (never answer), 'L' (answer
// late), 'U' (unplug) and 'V' (taken off the bus and back a second later).
#include "windows_hid_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device_link.h"
#include "heard_changes.h"
#include "report_layout.h"
#include "thread_count.h"
#include "write_until_given_up.h"

namespace kolvane {
namespace {

using Clock = std::chrono::steady_clock;

// The interface paths the bus lists now, in member-index order.
std::vector<std::string> InterfacePaths(HidBus& bus) {
  std::vector<std::string> paths;
  std::vector<HidDeviceInfo> found;
  if (!bus.Enumerate(found)) return paths;
  for (const HidDeviceInfo& info : found) {
    if (!info.path.empty()) paths.push_back(info.path);
  }
  return paths;
}

// The emulated node behind a path: its product id is 0xE000 + the number.
int NodeNumber(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::size_t at = path.find("pid_e0");
  return at == std::string::npos ? -1 : std::stoi(path.substr(at + 6, 2));
}

std::vector<int> NodesListed(HidBus& bus) {
  std::vector<int> nodes;
  for (const std::string& path : InterfacePaths(bus)) {
    if (NodeNumber(path) >= 0) nodes.push_back(NodeNumber(path));
  }
  return nodes;
}

Report Command(std::uint8_t letter) {
  Report r;
  BuildCommandReport(letter, r);
  return r;
}

class WindowsHidBusTest : public ::testing::Test {
 protected:
  // wine publishes the nodes a moment after it starts.
  static void SetUpTestSuite() {
    WindowsHidBus bus;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (NodesListed(bus).size() < 3 && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  void SetUp() override { ASSERT_EQ(link_.UsbFindDevices(), 2); }

  WindowsHidBus bus_;
  DeviceLink link_{bus_};
};

TEST_F(WindowsHidBusTest, FindsTheSuppliesInMemberIndexOrderAndPassesOverOtherDevices) {
  std::vector<int> nodes = NodesListed(bus_);
  ASSERT_EQ(nodes.size(), 3u) << "the two supplies and the mouse, each listed once";
  std::vector<int> sorted = nodes;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{3, 5, 10}));
  nodes.erase(std::remove(nodes.begin(), nodes.end(), 5), nodes.end());

  for (int channel = 0; channel < 2; ++channel) {
    Report reply{};
    ASSERT_TRUE(link_.UsbExchange(channel, Command(kCommandGo), reply)) << channel;
    EXPECT_EQ(reply[1], kCommandGo);
    EXPECT_EQ(reply[64], nodes[channel]) << "channel " << channel << " is the supply listed "
                                         << (channel == 0 ? "first" : "second");
    // Each channel knows its output: the emulated device's serial number is
    // its node number; one interface.
    EXPECT_EQ(link_.Identity(channel).serial, std::to_string(nodes[channel])) << channel;
    EXPECT_EQ(link_.Identity(channel).interface_number, 0) << channel;
  }
}

TEST_F(WindowsHidBusTest, AReportGoesOutAs65BytesAndTheReplyLandsAtBytes1To64) {
  Report sent;
  BuildSetReport(VoltsToCounts(3100), 1, sent);
  sent[1] = 'E';
  for (std::size_t i = 6; i < kReportLength; ++i) sent[i] = static_cast<std::uint8_t>(0x80 + i);
  Report reply;
  reply.fill(0xEE);
  ASSERT_TRUE(link_.UsbExchange(0, sent, reply));
  EXPECT_EQ(reply[0], 0);
  EXPECT_EQ(reply[1], 'E') << "the supply saw a report other than 65 bytes with ID 0";
  for (std::size_t i = 1; i < kReportLength; ++i) ASSERT_EQ(reply[i], sent[i]) << "byte " << i;
}

// Each open device makes its calls on one thread of its own: exchanges,
// drains and cancelled reads start no thread.
TEST_F(WindowsHidBusTest, ExchangesRunOnEachDevicesOwnThread) {
  Report reply{};
  for (int channel = 0; channel < 2; ++channel) ASSERT_TRUE(link_.UsbExchange(channel, Command(kCommandRead), reply));
  const int threads = testing::ThreadCount();
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(link_.UsbExchange(i % 2, Command(kCommandRead), reply)) << i;
  }
  EXPECT_FALSE(link_.UsbExchange(1, Command('Q'), reply));  // a read given up
  EXPECT_EQ(testing::ThreadCount(), threads) << "an exchange started a thread";
}

TEST_F(WindowsHidBusTest, ASilentSupplyFailsTheExchangeWithinTheBound) {
  Report reply;
  reply.fill(0x77);
  const auto start = Clock::now();
  EXPECT_FALSE(link_.UsbExchange(1, Command('Q'), reply));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_GE(waited.count(), kReplyTimeoutMs - 10);
  EXPECT_LT(waited.count(), 1000);
  EXPECT_EQ(reply[1], 0x77);
  Report next{};
  ASSERT_TRUE(link_.UsbExchange(1, Command(kCommandRead), next)) << "the channel still answers";
  EXPECT_EQ(next[1], kCommandRead);
}

TEST_F(WindowsHidBusTest, ALateReplyIsNotTakenForTheNextAnswer) {
  Report reply{};
  EXPECT_FALSE(link_.UsbExchange(0, Command('L'), reply));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the 'L' reply is queued now
  ASSERT_TRUE(link_.UsbExchange(0, Command(kCommandRead), reply));
  EXPECT_EQ(reply[1], kCommandRead);
}

// A reply that lands about when the wait for it ends, or while its read is
// being called off: it is taken, or it is left for the drain; never taken
// for the next answer, and the supply is never given up for it.
TEST_F(WindowsHidBusTest, AReplyAtTheEdgeOfTheBoundIsTakenOrDrainedNeverLost) {
  int taken = 0;
  for (int late_ms = kReplyTimeoutMs - 100; late_ms <= kReplyTimeoutMs + 30; late_ms += 5) {
    Report edge = Command('B');
    edge[2] = static_cast<std::uint8_t>(late_ms & 0xFF);
    edge[3] = static_cast<std::uint8_t>(late_ms >> 8);
    Report reply{};
    const auto start = Clock::now();
    if (link_.UsbExchange(0, edge, reply)) {
      ++taken;
      EXPECT_EQ(reply[1], 'B') << late_ms << " ms";
    }
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2 * kReplyTimeoutMs + 100)) << late_ms << " ms";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a reply not taken is queued now
    Report next{};
    ASSERT_TRUE(link_.UsbExchange(0, Command(kCommandRead), next)) << late_ms << " ms: the supply was given up";
    EXPECT_EQ(next[1], kCommandRead) << late_ms << " ms: the edge's reply was taken for the next answer";
  }
  EXPECT_GT(taken, 0) << "a reply well inside the bound is taken";
}

// Supplies taken off the bus and plugged in again: the device notification
// tells that each went and what came, and a lost output is found again on
// its own channel by its serial number; another supply is only counted.
// Each row runs in a session of its own, from supplies 3 and 10 (wine's HID
// bus takes a node that came back, taken off again and back again, only now
// and then). No row without a serial number: under wine a device has no port.
struct ReplugRow {
  const char* name;
  std::vector<std::pair<int, std::uint8_t>> sent;  // channel and letter, in order
  int back_at[2];  // the node each channel reads afterwards; -1: still lost
  int others_found;
};

const ReplugRow kReplugRows[] = {
    {"back", {{1, 'V'}}, {3, 30}, 0},
    {"both_back_the_other_way_round", {{1, 'V'}, {0, 'V'}}, {23, 30}, 0},
    {"another_supply_in_its_place", {{0, 'W'}}, {-1, 10}, 1},
};

class WindowsFoundAgain : public WindowsHidBusTest, public ::testing::WithParamInterface<ReplugRow> {};

TEST_P(WindowsFoundAgain, EachLostOutputIsFoundAgainOnItsChannel) {
  const ReplugRow& row = GetParam();
  testing::HeardChanges heard;
  std::unique_ptr<DeviceWatch> watch = bus_.Watch(heard.Listener());
  ASSERT_TRUE(watch) << "no device notification";
  // The part of an interface path that names node n: "pid_e003#".
  const auto pid_of = [](int n) { return std::string("pid_e0") + (n < 10 ? "0" : "") + std::to_string(n) + "#"; };
  const auto node_of = [this](int channel) {
    Report reply{};
    return link_.UsbExchange(channel, Command(kCommandRead), reply) ? reply[64] : -1;
  };
  const int node[2] = {node_of(0), node_of(1)};
  ASSERT_EQ(node[0], 3);
  ASSERT_EQ(node[1], 10);
  Report reply{};
  for (const auto& [channel, letter] : row.sent) EXPECT_FALSE(link_.UsbExchange(channel, Command(letter), reply));
  for (const auto& [channel, letter] : row.sent) {
    const std::string gone = heard.WaitFor(DeviceChange::Kind::kGone, pid_of(node[channel]));
    ASSERT_FALSE(gone.empty()) << "not told that node " << node[channel] << " went";
    link_.MarkGone(gone);
    EXPECT_TRUE(link_.Lost(channel));
    const int arriving = node[channel] + (letter == 'W' ? 40 : 20);
    ASSERT_FALSE(heard.WaitFor(DeviceChange::Kind::kArrived, pid_of(arriving)).empty())
        << "not told that node " << arriving << " came; listed: " << ::testing::PrintToString(NodesListed(bus_));
  }
  const DeviceLink::FoundAgain found = link_.FindLostAgain();
  EXPECT_EQ(found.others_found, row.others_found);
  for (int channel = 0; channel < 2; ++channel) {
    if (row.back_at[channel] < 0) {
      EXPECT_TRUE(link_.Lost(channel)) << "channel " << channel;
    } else {
      EXPECT_EQ(node_of(channel), row.back_at[channel]) << "channel " << channel;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Replug, WindowsFoundAgain, ::testing::ValuesIn(kReplugRows),
                         [](const ::testing::TestParamInfo<ReplugRow>& info) { return std::string(info.param.name); });

// Runs on its own in a session of its own (the unplugged node stays away).
TEST_F(WindowsHidBusTest, ARemovedSupplyFailsTheExchange) {
  Report reply{};
  ASSERT_TRUE(link_.UsbExchange(1, Command(kCommandRead), reply));
  EXPECT_FALSE(link_.UsbExchange(1, Command('U'), reply));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // wine sees the hang-up
  reply.fill(0x77);
  const auto start = Clock::now();
  EXPECT_FALSE(link_.UsbExchange(1, Command(kCommandRead), reply));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(reply[1], 0x77);
  ASSERT_TRUE(link_.UsbExchange(0, Command(kCommandRead), reply)) << "the other supply answers";
}

// Runs on its own in a session of its own (the hung node stays hung). The
// supply's firmware hangs: it stays connected but takes no report. Once its
// node's buffer is full, wine holds the write for good, and with it every
// call on every HID device (its HID stack serves them all on one thread):
// the other supply cannot be reached under wine then, but no call waits
// past its bound.
TEST_F(WindowsHidBusTest, ASupplyThatStopsTakingReportsIsGivenUpWithinTheBound) {
  std::string path;
  for (const std::string& p : InterfacePaths(bus_)) {
    if (NodeNumber(p) == 3) path = p;
  }
  ASSERT_FALSE(path.empty());
  constexpr int kCancelWaitMs = WindowsHidBus::kCancelWaitMs;
  // Straight to the bus, without the wait for each reply.
  const HidDevice hung = bus_.Open(path);
  ASSERT_NE(hung, kNoHidDevice);
  ASSERT_GT(bus_.Write(hung, Command('H'), kReplyTimeoutMs), 0);
  const int threads = testing::ThreadCount();
  const Report read = Command(kCommandRead);
  const testing::WritesToAHungDevice writes =
      testing::WriteUntilGivenUp(bus_, hung, read, kReplyTimeoutMs, kReplyTimeoutMs + kCancelWaitMs + 250);
  ASSERT_TRUE(writes.given_up);
  EXPECT_GT(writes.taken, 10) << "the node's buffer takes reports until it is full";
  EXPECT_LE(testing::ThreadCount(), threads) << "the writes ran on the device's one thread";

  // Lost, or the cancelled write ended: either way nothing waits for good.
  Report reply{};
  const auto start = Clock::now();
  bus_.Write(hung, read, kReplyTimeoutMs);
  bus_.Read(hung, reply, kReplyTimeoutMs);
  bus_.Close(hung);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2 * (kReplyTimeoutMs + kCancelWaitMs) + 250));

  const auto other = Clock::now();
  link_.UsbExchange(1, Command(kCommandStop), reply);
  EXPECT_LT(Clock::now() - other, std::chrono::milliseconds(3 * (kReplyTimeoutMs + kCancelWaitMs) + 250))
      << "an exchange with the other supply ends within its bounds";
}

}  // namespace
}  // namespace kolvane
