// The Linux HID bus (hidapi's hidraw backend) against emulated hidraw nodes: umockdev fakes sysfs and
// /dev/hidrawN, and this test plays the supplies at the other end of each node.
// Runs under umockdev-wrapper.
#include "linux_hid_bus.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device_link.h"
#include "emulated_hidraw.h"
#include "heard_changes.h"
#include "hidraw_player.h"
#include "report_layout.h"
#include "thread_count.h"
#include "write_until_given_up.h"

namespace kolvane {
namespace {

using Clock = std::chrono::steady_clock;

// How the supply behind a node answers, and what it received.
struct Node {
  enum class Answer { kEcho, kSilent, kLate } answer = Answer::kEcho;
  int late_ms = 400;  // how late kLate answers
  std::vector<std::vector<unsigned char>> received;
};

class LinuxHidBusTest : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "C"); }

  void TearDown() override {
    player_.Stop();
    bus_under_test_.reset();
  }

  // Adds /dev/hidraw<n> with the given product string; its USB device's
  // serial number is "<n>", or `serial` when given ("" for none); it sits
  // in port "usb<n>", or `port`.
  void AddHidraw(int n, const std::string& product, bool two_collections = false,
                 const char* serial = nullptr, const char* port = nullptr) {
    std::string error;
    const int fd = bus_.Add(n, product, two_collections, serial ? serial : std::to_string(n),
                            port ? port : "usb" + std::to_string(n), error);
    ASSERT_GE(fd, 0) << error;
    player_.Attach(n, fd);
  }

  void SetAnswer(int n, Node::Answer answer, int late_ms = 400) {
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_[n].answer = answer;
    nodes_[n].late_ms = late_ms;
  }

  std::vector<std::vector<unsigned char>> Received(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_[n].received;
  }

  void StartSupplies() { player_.Start(); }
  void AddTwoSuppliesAndStart() {
    AddHidraw(0, "KORV QTX: TORAN5200");
    AddHidraw(1, "KORV QTX: TORAN5200");
    StartSupplies();
  }

  void Unplug(int n) { ASSERT_TRUE(player_.Unplug(n)); }
  // Unplugged, and gone from the bus.
  void Remove(int n) {
    Unplug(n);
    ASSERT_TRUE(bus_.Remove(n));
  }

  // The supplies answer each 65-byte report with a 64-byte input report (no
  // report-ID byte on the wire): the letter, then bytes 1..63 = node number.
  testing::HidrawPlayer::Response Answer(int n, const unsigned char* got, std::size_t length) {
    using Response = testing::HidrawPlayer::Response;
    std::lock_guard<std::mutex> lock(mutex_);
    Node& node = nodes_[n];
    node.received.emplace_back(got, got + length);
    Response response;
    response.bytes.assign(64, static_cast<unsigned char>(n));
    response.bytes[0] = length > 1 ? got[1] : 0;
    response.delay_ms = node.late_ms;
    response.kind = node.answer == Node::Answer::kEcho   ? Response::Kind::kNow
                    : node.answer == Node::Answer::kLate ? Response::Kind::kLate
                                                         : Response::Kind::kNothing;
    return response;
  }

  LinuxHidBus& Bus() {
    if (!bus_under_test_) bus_under_test_ = std::make_unique<LinuxHidBus>();
    return *bus_under_test_;
  }

  static Report Command(std::uint8_t letter) {
    Report r;
    BuildCommandReport(letter, r);
    return r;
  }

  testing::EmulatedHidrawBus bus_;
  std::mutex mutex_;
  std::map<int, Node> nodes_;
  testing::HidrawPlayer player_{[this](int n, const unsigned char* got, std::size_t length) {
    return Answer(n, got, length);
  }};
  std::unique_ptr<LinuxHidBus> bus_under_test_;
};

TEST_F(LinuxHidBusTest, FindsTheSuppliesInPathOrderAndPassesOverOtherDevices) {
  AddHidraw(10, "KORV QTX: TORAN5200");
  AddHidraw(5, "USB Optical Mouse", /*two_collections=*/true);
  AddHidraw(3, "KORV QTX: TORAN5200");
  StartSupplies();

  HidBus& bus = Bus();
  std::vector<HidDeviceInfo> found;
  ASSERT_TRUE(bus.Enumerate(found));
  std::vector<std::string> paths;
  for (const HidDeviceInfo& info : found) {
    paths.push_back(info.path);
    EXPECT_TRUE(info.attributes) << info.path;
  }
  // The mouse's two collections are listed once.
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/hidraw3", "/dev/hidraw5", "/dev/hidraw10"}));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[1].product_string, u"USB Optical Mouse");
  EXPECT_EQ(found[1].serial_number, "5");
  EXPECT_EQ(found[1].port, "usb5");

  DeviceLink link(bus);
  ASSERT_EQ(link.UsbFindDevices(), 2);
  Report reply{};
  ASSERT_TRUE(link.UsbExchange(0, Command(kCommandGo), reply));
  EXPECT_EQ(reply[2], 3);
  ASSERT_TRUE(link.UsbExchange(1, Command(kCommandGo), reply));
  EXPECT_EQ(reply[2], 10);
  // Each channel knows its output: serial number, the USB device's port, interface.
  EXPECT_EQ(link.Identity(0).serial, "3");
  EXPECT_EQ(link.Identity(0).port, "usb3");
  EXPECT_EQ(link.Identity(0).interface_number, 0);
  EXPECT_EQ(link.Identity(1).serial, "10");
  EXPECT_EQ(link.Identity(1).port, "usb10");
}

TEST_F(LinuxHidBusTest, ReportGoesOutAs65BytesAndTheReplyLandsAtBytes1To64) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  StartSupplies();
  DeviceLink link(Bus());
  ASSERT_EQ(link.UsbFindDevices(), 1);

  Report set;
  BuildSetReport(VoltsToCounts(3100), 1, set);  // carries 0x03 and other control bytes
  Report reply;
  reply.fill(0xEE);
  ASSERT_TRUE(link.UsbExchange(0, set, reply));

  const auto received = Received(0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], std::vector<unsigned char>(set.begin(), set.end()));
  EXPECT_EQ(reply[0], 0);
  EXPECT_EQ(reply[1], 'S');
  for (std::size_t i = 2; i < kReportLength; ++i) ASSERT_EQ(reply[i], 0) << "byte " << i;
}

TEST_F(LinuxHidBusTest, ASilentSupplyFailsTheExchangeWithinTheBound) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  SetAnswer(0, Node::Answer::kSilent);
  StartSupplies();
  DeviceLink link(Bus());
  ASSERT_EQ(link.UsbFindDevices(), 1);

  Report reply{};
  const auto start = Clock::now();
  EXPECT_FALSE(link.UsbExchange(0, Command(kCommandRead), reply));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_GE(waited.count(), kReplyTimeoutMs - 10);
  EXPECT_LT(waited.count(), 1000);
}

TEST_F(LinuxHidBusTest, ALateReplyIsDrainedAndNotTakenForTheNextAnswer) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  SetAnswer(0, Node::Answer::kLate);
  StartSupplies();
  DeviceLink link(Bus());
  ASSERT_EQ(link.UsbFindDevices(), 1);

  Report reply{};
  EXPECT_FALSE(link.UsbExchange(0, Command(kCommandGo), reply));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the 'G' reply is queued now
  SetAnswer(0, Node::Answer::kEcho);
  ASSERT_TRUE(link.UsbExchange(0, Command(kCommandRead), reply));
  EXPECT_EQ(reply[1], 'R');
}

// A reply that lands about when the wait for it ends: taken, or drained
// before the next exchange; never taken for the next answer.
TEST_F(LinuxHidBusTest, AReplyAtTheEdgeOfTheBoundIsTakenOrDrained) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  StartSupplies();
  DeviceLink link(Bus());
  ASSERT_EQ(link.UsbFindDevices(), 1);
  int taken = 0;
  for (int late_ms = kReplyTimeoutMs - 100; late_ms <= kReplyTimeoutMs + 30; late_ms += 5) {
    SetAnswer(0, Node::Answer::kLate, late_ms);
    Report reply{};
    if (link.UsbExchange(0, Command(kCommandGo), reply)) {
      ++taken;
      EXPECT_EQ(reply[1], 'G') << late_ms << " ms";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a reply not taken is queued now
    SetAnswer(0, Node::Answer::kEcho);
    ASSERT_TRUE(link.UsbExchange(0, Command(kCommandRead), reply)) << late_ms << " ms";
    EXPECT_EQ(reply[1], 'R') << late_ms << " ms: the edge's reply was taken for the next answer";
  }
  EXPECT_GT(taken, 0) << "a reply well inside the bound is taken";
}

void IgnoreSignal(int) {}

TEST_F(LinuxHidBusTest, ASignalDuringTheWaitDoesNotCutItShort) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  SetAnswer(0, Node::Answer::kLate, 180);  // within the bound
  StartSupplies();
  DeviceLink link(Bus());
  ASSERT_EQ(link.UsbFindDevices(), 1);

  struct sigaction action {};
  action.sa_handler = IgnoreSignal;  // no SA_RESTART: the wait ends with EINTR
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  const pthread_t waiter = pthread_self();
  std::thread interrupter([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    pthread_kill(waiter, SIGUSR1);
  });
  Report reply{};
  const bool answered = link.UsbExchange(0, Command(kCommandRead), reply);
  interrupter.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(answered);
  EXPECT_EQ(reply[1], 'R');
}

TEST_F(LinuxHidBusTest, AnUnpluggedSupplyFailsTheExchange) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  StartSupplies();
  DeviceLink link(Bus());
  ASSERT_EQ(link.UsbFindDevices(), 1);
  Report reply{};
  ASSERT_TRUE(link.UsbExchange(0, Command(kCommandRead), reply));

  Unplug(0);
  reply.fill(0x77);
  const auto start = Clock::now();
  EXPECT_FALSE(link.UsbExchange(0, Command(kCommandRead), reply));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(reply[1], 0x77);
}

// Supplies unplugged and plugged in again, on hidraw: udev's monitor tells
// that each went and came; each output is back on its own channel, by its
// serial number or else its port; another supply is not.
TEST_F(LinuxHidBusTest, ALostOutputIsFoundAgainByItsIdentity) {
  // The testbed never gives a node's number twice: each device plugged in
  // again comes back at a node of its own, as the kernel may give it.
  struct Node {
    int n;
    const char* serial;
    const char* port;
  };
  const struct Case {
    const char* name;
    std::vector<Node> before, after;  // after: as they come back, both taken off first
    int channel_node[2];              // the node each channel reads afterwards; -1: still lost
    int others_found;
  } cases[] = {
      {"unplugged and back", {{3, "A", "p1"}, {10, "B", "p2"}}, {{4, "A", "p1"}, {11, "B", "p2"}}, {4, 11}, 0},
      {"back the other way round, in each other's ports", {{5, "A", "p1"}, {12, "B", "p2"}},
       {{14, "A", "p2"}, {6, "B", "p1"}}, {14, 6}, 0},
      {"no serial number, same port", {{7, "", "p1"}, {15, "", "p2"}}, {{8, "", "p1"}, {16, "", "p2"}}, {8, 16}, 0},
      {"no serial number, another port", {{9, "", "p1"}, {17, "", "p2"}}, {{18, "", "p3"}, {19, "", "p2"}},
       {-1, 19}, 1},
      {"another supply in its place", {{20, "A", "p1"}, {21, "B", "p2"}}, {{22, "C", "p1"}, {23, "B", "p2"}},
       {-1, 23}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Node& node : c.before) AddHidraw(node.n, "KORV QTX: TORAN5200", false, node.serial, node.port);
    StartSupplies();
    {
      DeviceLink link(Bus());
      ASSERT_EQ(link.UsbFindDevices(), 2);
      testing::HeardChanges heard;
      std::unique_ptr<DeviceWatch> watch = Bus().Watch(heard.Listener());
      ASSERT_TRUE(watch) << "no udev monitor";
      for (const Node& node : c.before) Remove(node.n);
      // Told, not found out by an exchange: both channels are lost before
      // anything is sent.
      for (int i = 0; i < 2; ++i) {
        const std::string path = "/dev/hidraw" + std::to_string(c.before[i].n);
        ASSERT_EQ(heard.WaitFor(DeviceChange::Kind::kGone, path), path);
        EXPECT_EQ(link.MarkGone(path), i);
        EXPECT_TRUE(link.Lost(i)) << "channel " << i;
      }
      for (const Node& node : c.after) {
        AddHidraw(node.n, "KORV QTX: TORAN5200", false, node.serial, node.port);
        const std::string path = "/dev/hidraw" + std::to_string(node.n);
        ASSERT_EQ(heard.WaitFor(DeviceChange::Kind::kArrived, path), path);
      }
      const DeviceLink::FoundAgain found = link.FindLostAgain();
      EXPECT_EQ(found.others_found, c.others_found);
      Report reply{};
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(found.channel[i], c.channel_node[i] >= 0) << "channel " << i;
        if (c.channel_node[i] < 0) continue;
        ASSERT_TRUE(link.UsbExchange(i, Command(kCommandRead), reply)) << "channel " << i;
        EXPECT_EQ(reply[2], c.channel_node[i]) << "channel " << i;
      }
    }
    TearDown();
    for (const Node& node : c.after) Remove(node.n);
  }
}

// The emulated hidraw nodes this process holds open now: umockdev gives
// each open node a pseudo-terminal of its own.
int OpenNodes() {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  int count = 0;
  while (const dirent* entry = readdir(fds)) {
    char target[256] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("/dev/pts/", 0) == 0) {
      ++count;
    }
  }
  closedir(fds);
  return count;
}

// Each open device makes its calls on one thread of its own: exchanges
// start no thread, and closing the devices ends theirs.
TEST_F(LinuxHidBusTest, ExchangesRunOnEachDevicesOwnThread) {
  AddHidraw(0, "KORV QTX: TORAN5200");
  AddHidraw(1, "KORV QTX: TORAN5200");
  StartSupplies();
  const int before = testing::ThreadCount();
  {
    DeviceLink link(Bus());
    ASSERT_EQ(link.UsbFindDevices(), 2);
    EXPECT_EQ(testing::ThreadCount(), before) << "a device has its thread from its first write or read";
    Report reply{};
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(link.UsbExchange(i % 2, Command(kCommandRead), reply)) << i;
      if (i == 1) {
        EXPECT_EQ(testing::ThreadCount(), before + 2);
      }
    }
    EXPECT_EQ(testing::ThreadCount(), before + 2) << "an exchange started a thread";
  }
  EXPECT_EQ(testing::ThreadCount(), before);
}

// A supply whose firmware hangs: it stays connected but takes no report.
// Its node's buffer fills, and then a write would wait for good. The device
// is given up within the bound; its thread, inside that write, is all that
// is left behind, and the device is closed only once the write has ended.
TEST_F(LinuxHidBusTest, ASupplyThatStopsTakingReportsIsGivenUpWithinTheBoundWhileTheOtherAnswers) {
  AddTwoSuppliesAndStart();
  LinuxHidBus& bus = Bus();
  DeviceLink link(bus);
  ASSERT_EQ(link.UsbFindDevices(), 2);
  Report reply{};
  ASSERT_TRUE(link.UsbExchange(1, Command(kCommandRead), reply));
  player_.Hang(0);
  const int threads = testing::ThreadCount();
  const int nodes = OpenNodes();

  // Straight to the bus, without the wait for each reply.
  const HidDevice hung = bus.Open("/dev/hidraw0");
  ASSERT_NE(hung, kNoHidDevice);
  const Report read = Command(kCommandRead);
  const testing::WritesToAHungDevice writes =
      testing::WriteUntilGivenUp(bus, hung, read, kReplyTimeoutMs, kReplyTimeoutMs + 250);
  ASSERT_TRUE(writes.given_up);
  EXPECT_GT(writes.taken, 10) << "the node's buffer takes reports until it is full";
  EXPECT_EQ(testing::ThreadCount(), threads + 1) << "one thread for the device, whatever the writes";

  // Lost: every call fails at once, and closing it does not wait.
  const auto start = Clock::now();
  EXPECT_EQ(bus.Write(hung, read, kReplyTimeoutMs), -1);
  EXPECT_EQ(bus.Read(hung, reply, kReplyTimeoutMs), -1);
  bus.Close(hung);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(testing::ThreadCount(), threads + 1) << "the thread inside the write stays";
  EXPECT_EQ(OpenNodes(), nodes + 1) << "the device is not closed under the write";

  ASSERT_TRUE(link.UsbExchange(1, Command(kCommandStop), reply)) << "the other supply still answers";
  EXPECT_EQ(reply[1], kCommandStop);

  // The supply reads again: the write ends, and then the device is closed
  // and its thread ends.
  player_.Resume(0);
  EXPECT_TRUE(testing::WaitForThreadCount(threads));
  EXPECT_EQ(OpenNodes(), nodes);
}

// A supply busy when a Set goes out: the write is given up at the bound,
// yet the kernel still holds it and it lands later. The channel is in
// doubt, not only lost, and a Stop still reaches it, through a handle of
// its own, after that Set; the other channel's Stop goes out beside it.
TEST_F(LinuxHidBusTest, AWriteThatLandsAfterTheBoundLeavesItsChannelInDoubtAndAStopStillReachesIt) {
  AddTwoSuppliesAndStart();
  LinuxHidBus& bus = Bus();
  DeviceLink link(bus);
  ASSERT_EQ(link.UsbFindDevices(), 2);
  Report reply{};
  ASSERT_TRUE(link.UsbExchange(0, Command(kCommandGo), reply));
  player_.Hang(0);
  // The node's buffer fills from a handle of the test's, so that the next
  // write waits.
  const HidDevice filler = bus.Open("/dev/hidraw0");
  ASSERT_NE(filler, kNoHidDevice);
  ASSERT_TRUE(testing::WriteUntilGivenUp(bus, filler, Command(kCommandRead), kReplyTimeoutMs, 1000).given_up);

  Report set;
  BuildSetReport(VoltsToCounts(3000), 1, set);
  EXPECT_FALSE(link.UsbExchange(0, set, reply));
  EXPECT_TRUE(link.Lost(0));
  EXPECT_TRUE(link.InDoubt(0)) << "the write did not end: the Set may still land";
  EXPECT_FALSE(link.UsbExchange(0, Command(kCommandRead), reply)) << "nothing but a Stop goes to a lost channel";

  const Report stops[kChannelSlots] = {Command(kCommandStop), Command(kCommandStop)};
  Report replies[kChannelSlots] = {};
  bool answered[kChannelSlots] = {};
  const auto start = Clock::now();
  link.UsbExchangeEach(stops, replies, answered);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kReplyTimeoutMs + 500)) << "side by side";
  EXPECT_FALSE(answered[0]) << "the supply still reads nothing";
  EXPECT_TRUE(answered[1]);

  // The supply reads again: the Set lands, late, and then the Stop.
  player_.Resume(0);
  const auto letters = [&] {
    std::string out;
    for (const auto& r : Received(0)) {
      if (r.size() > 1 && r[1] != kCommandRead) out += static_cast<char>(r[1]);
    }
    return out;
  };
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (letters() != "GSC" && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(letters(), "GSC") << "the Stop reached the output after the Set that landed late";
  bus.Close(filler);
}

TEST_F(LinuxHidBusTest, AProductStringWithANonAsciiTailStillMatchesUnderTheCLocale) {
  AddHidraw(0, "KORV QTX: TORAN5200 \xC3\x9C\xC3\x9F");  // "... ÜB" in UTF-8
  AddHidraw(1, "KORV QTX: TORAN52\xC3\x9C");
  StartSupplies();
  DeviceLink link(Bus());
  EXPECT_EQ(link.UsbFindDevices(), 1);
  Report reply{};
  ASSERT_TRUE(link.UsbExchange(0, Command(kCommandGo), reply));
  EXPECT_EQ(reply[2], 0);
}

}  // namespace
}  // namespace kolvane
