#include "device_link.h"

#include <gtest/gtest.h>

#include <string>

#include "report_layout.h"
#include "simulated_supply.h"

namespace kolvane {
namespace {

using Call = SimulatedHidBus::Call;

class DeviceLinkTest : public ::testing::Test {
 protected:
  // The member index that channel `channel` talks to, found by sending it a report.
  int MemberOfChannel(int channel) {
    bus_.ClearSent();
    Report report, reply{};
    BuildCommandReport(kCommandRead, report);
    link_.UsbExchange(channel, report, reply);
    return bus_.sent().empty() ? -1 : bus_.sent().back().member_index;
  }

  // Every device the scan opened is either in a slot or closed.
  void ExpectNothingLeftOpenBeyondTheSlots() { EXPECT_EQ(bus_.OpenHandleCount(), link_.ChannelCount()); }

  SimulatedHidBus bus_;
  DeviceLink link_{bus_};
};

TEST_F(DeviceLinkTest, NoInterfaceLeavesTheTableEmpty) {
  EXPECT_EQ(link_.UsbFindDevices(), 0);
  ExpectNothingLeftOpenBeyondTheSlots();
  EXPECT_EQ(bus_.CallCount(Call::kEnumerate), 1);
  EXPECT_EQ(bus_.CallCount(Call::kOpen), 0);
}

TEST_F(DeviceLinkTest, ProductStringMatchesOnItsFirstNineteenCodeUnits) {
  const struct {
    std::u16string product;
    bool is_supply;
  } cases[] = {
      {u"KORV QTX: TORAN5200", true},
      {u"KORV QTX: TORAN5200 rev B", true},
      {u"KORV QTX: TORAN5200 \u00dc\u00df", true},
      {u"KORV QTX: TORAN520", false},
      {u"korv qtx: toran5200", false},
      {u"KORV QTX: TORAN5201", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    SimulatedHidBus bus;
    bus.AddInterface(0, c.product);
    DeviceLink link(bus);
    EXPECT_EQ(link.UsbFindDevices(), c.is_supply ? 1 : 0)
        << std::string(c.product.begin(), c.product.end());
    EXPECT_EQ(bus.OpenHandleCount(), c.is_supply ? 1 : 0);
  }
}

TEST_F(DeviceLinkTest, ChannelsFollowMemberIndexesAndOthersAreClosedAtOnce) {
  AddSupply(bus_, 5, 1000);
  bus_.AddInterface(7, u"Some Keyboard");
  AddSupply(bus_, 9, 2000);
  EXPECT_EQ(link_.UsbFindDevices(), 2);
  EXPECT_EQ(MemberOfChannel(0), 5);
  EXPECT_EQ(MemberOfChannel(1), 9);
  EXPECT_EQ(bus_.CallCount(Call::kClose), 1);  // the keyboard
  ExpectNothingLeftOpenBeyondTheSlots();
}

// Each channel keeps its output's identity from discovery; closing forgets it.
TEST_F(DeviceLinkTest, EachChannelKeepsTheIdentityOfItsOutput) {
  AddSupply(bus_, 5, 1000);
  AddSupply(bus_, 9, 2000);
  bus_.SetIdentity(9, "SN-77", "1-4.2", 1);
  ASSERT_EQ(link_.UsbFindDevices(), 2);
  EXPECT_EQ(link_.Identity(0).port, "1-6");  // the simulated bus's own: no serial, port by member index
  EXPECT_EQ(link_.Identity(0).serial, "");
  EXPECT_EQ(link_.Identity(1).serial, "SN-77");
  EXPECT_EQ(link_.Identity(1).interface_number, 1);
  link_.UsbCloseDevices();
  EXPECT_FALSE(link_.Identity(1).Known());
}

// When two identities name the same output.
TEST(DeviceIdentity, TheSameOutputBySerialNumberElseByPortAndAlwaysByInterface) {
  const struct {
    DeviceIdentity a, b;
    bool same;
    const char* why;
  } cases[] = {
      {{"SN-1", "1-2", 0}, {"SN-1", "1-3", 0}, true, "same serial, another port: replugged elsewhere"},
      {{"SN-1", "1-2", 0}, {"SN-1", "1-2", 1}, false, "the supply's other output"},
      {{"SN-1", "1-2", 0}, {"SN-2", "1-2", 0}, false, "another supply in the same port"},
      {{"", "1-2", 0}, {"", "1-2", 0}, true, "no serial, back in the same port"},
      {{"", "1-2", 0}, {"", "1-3", 0}, false, "no serial, another port"},
      {{"", "1-2", 0}, {"SN-1", "1-2", 0}, false, "a serial where there was none"},
      {{"", "", 0}, {"", "", 0}, false, "nothing known"},
  };
  for (const auto& c : cases) EXPECT_EQ(SameOutput(c.a, c.b), c.same) << c.why;
}

// Each row: what fails where, with supplies at 1 and 4, and what the table
// holds after the scan. An interface left out of the list is passed over;
// one listed without its path or attributes ends the scan, keeping what it
// took; one that cannot be opened, or has no product string, is passed over.
TEST_F(DeviceLinkTest, FailureBranchesOfTheScan) {
  const struct {
    const char* name;
    Call call;
    int member;
    int expected_count;
    int expected_first_member;
  } cases[] = {
      {"open fails: passed over", Call::kOpen, 2, 2, 1},
      {"open of a supply fails: next one found", Call::kOpen, 1, 1, 4},
      {"a supply not listed: next one found", Call::kList, 1, 1, 4},
      {"another interface not listed: passed over", Call::kList, 2, 2, 1},
      {"product string fails: not a supply", Call::kGetProductString, 4, 1, 1},
      {"path fails after a supply: it stays", Call::kGetPath, 2, 1, 1},
      {"attributes fail after a supply: it stays", Call::kGetAttributes, 2, 1, 1},
      {"path fails before any supply: empty", Call::kGetPath, 0, 0, -1},
      {"attributes fail on the first supply: empty", Call::kGetAttributes, 1, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedHidBus bus;
    bus.AddInterface(0, u"Mouse");
    AddSupply(bus, 1, 1000);
    bus.AddInterface(2, u"Keyboard");
    AddSupply(bus, 4, 2000);
    bus.FailAt(c.call, c.member);
    DeviceLink link(bus);
    EXPECT_EQ(link.UsbFindDevices(), c.expected_count);
    EXPECT_EQ(bus.OpenHandleCount(), c.expected_count);
    if (c.expected_count > 0) {
      bus.ClearSent();
      Report report, reply{};
      BuildCommandReport(kCommandGo, report);
      link.UsbExchange(0, report, reply);
      ASSERT_FALSE(bus.sent().empty());
      EXPECT_EQ(bus.sent().back().member_index, c.expected_first_member);
    }
  }
}

TEST_F(DeviceLinkTest, NoListMeansNoChannels) {
  AddSupply(bus_, 0, 1000);
  bus_.FailAt(Call::kEnumerate);
  EXPECT_EQ(link_.UsbFindDevices(), 0);
  EXPECT_EQ(bus_.CallCount(Call::kOpen), 0);
  ExpectNothingLeftOpenBeyondTheSlots();
}

TEST_F(DeviceLinkTest, MemberIndexesFrom127OnAreNeverLookedAt) {
  AddSupply(bus_, 126, 1000);
  AddSupply(bus_, 127, 1000);
  EXPECT_EQ(link_.UsbFindDevices(), 1);
  EXPECT_EQ(MemberOfChannel(0), 126);
}

TEST_F(DeviceLinkTest, PathLongerThan251CharactersStopsTheScan) {
  AddSupply(bus_, 0, 1000);
  bus_.AddInterface(1, kSimulatedProduct, nullptr, "/dev/" + std::string(246, 'x'));  // 251: fits
  bus_.AddInterface(2, kSimulatedProduct, nullptr, "/dev/" + std::string(247, 'x'));  // 252: no room
  AddSupply(bus_, 3, 1000);
  EXPECT_EQ(link_.UsbFindDevices(), 2);
  EXPECT_EQ(MemberOfChannel(1), 1);
  ExpectNothingLeftOpenBeyondTheSlots();
}

TEST_F(DeviceLinkTest, AThirdSupplyIsPassedOverAndClosed) {
  AddSupply(bus_, 0, 1000);
  AddSupply(bus_, 1, 1000);
  AddSupply(bus_, 2, 1000);
  EXPECT_EQ(link_.UsbFindDevices(), 2);
  EXPECT_EQ(MemberOfChannel(1), 1);
  ExpectNothingLeftOpenBeyondTheSlots();
}

TEST_F(DeviceLinkTest, RediscoveryReleasesTheOldTableFirst) {
  AddSupply(bus_, 0, 1000);
  AddSupply(bus_, 1, 2000);
  ASSERT_EQ(link_.UsbFindDevices(), 2);
  EXPECT_EQ(link_.UsbFindDevices(), 2);
  EXPECT_EQ(bus_.CallCount(Call::kClose), 2);
  EXPECT_EQ(bus_.CallCount(Call::kOpen), 4);
  ExpectNothingLeftOpenBeyondTheSlots();
}

TEST_F(DeviceLinkTest, ClosingTwiceReleasesEverythingOnce) {
  AddSupply(bus_, 0, 1000);
  AddSupply(bus_, 1, 2000);
  ASSERT_EQ(link_.UsbFindDevices(), 2);
  link_.UsbCloseDevices();
  link_.UsbCloseDevices();
  EXPECT_EQ(link_.ChannelCount(), 0);
  EXPECT_EQ(bus_.CallCount(Call::kClose), 2);
  EXPECT_EQ(bus_.OpenHandleCount(), 0);
}

class ExchangeTest : public DeviceLinkTest {
 protected:
  void SetUp() override {
    supply_ = AddSupply(bus_, 0, 1000);
    ASSERT_EQ(link_.UsbFindDevices(), 1);
    reply_.fill(0xAB);
  }
  bool Exchange(std::uint8_t letter) {
    Report report;
    BuildCommandReport(letter, report);
    return link_.UsbExchange(0, report, reply_);
  }
  std::shared_ptr<SimulatedSupply> supply_;
  Report reply_;
};

TEST_F(ExchangeTest, AGoodReplyLandsInTheReplyBuffer) {
  EXPECT_TRUE(Exchange(kCommandGo));
  EXPECT_EQ(reply_[0], 0);
  EXPECT_EQ(reply_[1], 'G');
  EXPECT_EQ(reply_[7], 3);  // on, polarity 1
  EXPECT_EQ(reply_[8], 0);
  ASSERT_EQ(bus_.sent().size(), 1u);
  EXPECT_EQ(bus_.sent()[0].report[1], 'G');
}

// Each row: a fault, then the exchange fails, byte 0 is 0 and bytes 1..64
// keep what they held.
TEST_F(ExchangeTest, AFailedExchangeIsReportedAndLeavesTheReplyBuffer) {
  const struct {
    const char* name;
    void (*arrange)(SimulatedHidBus&, SimulatedSupply&);
  } cases[] = {
      {"write fails", [](SimulatedHidBus& b, SimulatedSupply&) { b.FailAt(Call::kWrite, 0); }},
      {"write short", [](SimulatedHidBus& b, SimulatedSupply&) { b.FailAt(Call::kWriteShort, 0); }},
      {"read fails", [](SimulatedHidBus& b, SimulatedSupply&) { b.FailAt(Call::kRead, 0); }},
      {"no reply", [](SimulatedHidBus&, SimulatedSupply& s) { s.SetAnswer(SimulatedSupply::Answer::kSilent); }},
      {"late reply", [](SimulatedHidBus&, SimulatedSupply& s) { s.SetAnswer(SimulatedSupply::Answer::kLate); }},
      {"unplugged", [](SimulatedHidBus& b, SimulatedSupply&) { b.Unplug(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bus_.ClearFailures();
    supply_->SetAnswer(SimulatedSupply::Answer::kNormal);
    c.arrange(bus_, *supply_);
    reply_.fill(0xAB);
    EXPECT_FALSE(Exchange(kCommandRead));
    EXPECT_EQ(reply_[0], 0);
    for (std::size_t i = 1; i < kReportLength; ++i) ASSERT_EQ(reply_[i], 0xAB) << "byte " << i;
  }
}

// Each row: a fault on a fresh bus, and whether the channel is lost after
// the exchange (a failed write or read: every later exchange then fails at
// once, sending nothing) or still answers once the fault is gone.
TEST(DeviceLinkFaults, OnlyAFailedWriteOrReadLosesTheChannel) {
  const struct {
    const char* name;
    SimulatedHidBus::Call call;
    SimulatedSupply::Answer answer;
    bool lost;
  } cases[] = {
      {"write fails", SimulatedHidBus::Call::kWrite, SimulatedSupply::Answer::kNormal, true},
      {"read fails", SimulatedHidBus::Call::kRead, SimulatedSupply::Answer::kNormal, true},
      {"write short", SimulatedHidBus::Call::kWriteShort, SimulatedSupply::Answer::kNormal, false},
      // kClose only counts: no fault on the bus, only a silent supply.
      {"no reply", SimulatedHidBus::Call::kClose, SimulatedSupply::Answer::kSilent, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedHidBus bus;
    std::shared_ptr<SimulatedSupply> supply = AddSupply(bus, 0, 1000);
    DeviceLink link(bus);
    ASSERT_EQ(link.UsbFindDevices(), 1);
    bus.FailAt(c.call, 0);
    supply->SetAnswer(c.answer);
    Report report, reply{};
    BuildCommandReport(kCommandRead, report);
    EXPECT_FALSE(link.UsbExchange(0, report, reply));
    EXPECT_EQ(link.Lost(0), c.lost);
    EXPECT_EQ(link.AnyLost(), c.lost);
    bus.ClearFailures();
    supply->SetAnswer(SimulatedSupply::Answer::kNormal);
    bus.ClearSent();
    EXPECT_EQ(link.UsbExchange(0, report, reply), !c.lost);
    EXPECT_EQ(bus.sent().empty(), c.lost);
  }
}

// A lost channel: a Stop opens its interface again by its path, but once
// the system has said that interface went (even after an exchange found it
// gone first), never: that path may be another device's by then.
TEST_F(ExchangeTest, AStopReachesALostChannelByItsPathUnlessTheSystemSaidItWent) {
  for (const bool system_said_it_went : {false, true}) {
    SCOPED_TRACE(system_said_it_went ? "gone" : "lost");
    bus_.ClearFailures();
    ASSERT_EQ(link_.UsbFindDevices(), 1);
    bus_.FailAt(SimulatedHidBus::Call::kRead, 0);
    EXPECT_FALSE(Exchange(kCommandRead));
    ASSERT_TRUE(link_.Lost(0));
    bus_.ClearFailures();
    if (system_said_it_went) {
      EXPECT_EQ(link_.MarkGone("/dev/sim/hidraw0"), -1) << "lost already";
    }
    const int opens = bus_.CallCount(SimulatedHidBus::Call::kOpen);
    EXPECT_FALSE(Exchange(kCommandRead)) << "nothing but a Stop goes to a lost channel";
    EXPECT_EQ(Exchange(kCommandStop), !system_said_it_went);
    EXPECT_EQ(bus_.CallCount(SimulatedHidBus::Call::kOpen) - opens, system_said_it_went ? 0 : 1);
    EXPECT_EQ(link_.ChannelPaths().empty(), system_said_it_went) << "nor does quitting";
  }
}

TEST_F(ExchangeTest, ALateReplyIsDrainedAndNotTakenForTheNextAnswer) {
  supply_->SetAnswer(SimulatedSupply::Answer::kLate);
  EXPECT_FALSE(Exchange(kCommandGo));
  supply_->SetAnswer(SimulatedSupply::Answer::kNormal);
  EXPECT_TRUE(Exchange(kCommandRead));
  EXPECT_EQ(reply_[1], 'R');
}

// A demo runs for days: the record of reports sent keeps only the newest.
TEST_F(ExchangeTest, TheRecordOfReportsSentStaysBounded) {
  const std::size_t limit = SimulatedHidBus::kSentRecordLimit;
  for (std::size_t i = 0; i < 3 * limit; ++i) {
    ASSERT_TRUE(Exchange(i + 1 == 3 * limit ? kCommandStop : kCommandRead));
  }
  ASSERT_EQ(bus_.sent().size(), limit);
  EXPECT_EQ(bus_.sent().back().report[1], kCommandStop);
  EXPECT_EQ(bus_.sent().front().report[1], kCommandRead);
}

TEST_F(ExchangeTest, AChannelBeyondTheCountSendsNothing) {
  bus_.ClearSent();
  Report report, reply{};
  BuildCommandReport(kCommandGo, report);
  EXPECT_FALSE(link_.UsbExchange(1, report, reply));
  EXPECT_TRUE(bus_.sent().empty());
}

}  // namespace
}  // namespace kolvane
