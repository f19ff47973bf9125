// A supply that goes away and comes back: each output back on its own
// channel, known by its serial number or else its port; anything else named
// and given nothing; a supply found again is sent nothing of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace kolvane {
namespace {

using testing::EngineRig;

// Two supplies at member indexes 0 and 1; `serials` gives them serial
// numbers (else they are known by their ports).
struct Rig : EngineRig {
  explicit Rig(bool serials) {
    supplies_.push_back(AddSupply(bus_, 0, 1000));
    supplies_.push_back(AddSupply(bus_, 1, 2000));
    for (int i = 0; i < 2; ++i) SetIdentity(i, Identity(serials, i, i));
    EXPECT_EQ(link_.UsbFindDevices(), 2);
    engine_.ResetLastCommandLetters();
  }
  // The identity of supply `supply` when it sits in port `port`.
  static DeviceIdentity Identity(bool serials, int supply, int port) {
    return DeviceIdentity{serials ? "SN-" + std::to_string(supply) : "", "1-" + std::to_string(port + 1), 0};
  }
  // Puts supply `supply` (its simulated supply, load and identity) at member
  // index `member`, in port `port`.
  void PlugIn(bool serials, int supply, int member, int port) {
    bus_.AddInterface(member, kSimulatedProduct, std::make_shared<SimulatedSupply>(supply == 0 ? 1000 : 2000),
                      "/dev/sim/again" + std::to_string(member));
    SetIdentity(member, Identity(serials, supply, port));
  }
  void SetIdentity(int member, const DeviceIdentity& identity) {
    bus_.SetIdentity(member, identity.serial, identity.port, identity.interface_number);
  }
};

TEST(SuppliesFoundAgain, EachOutputComesBackOnItsOwnChannelAndAnythingElseIsOnlyNamed) {
  struct PlugIn {
    int supply, member, port;  // supply 7 is one the program never had
  };
  const struct Case {
    const char* name;
    bool serials;
    bool unplugged[2];
    bool replugged;  // supply 2 back as it was (same member index and path)
    std::vector<PlugIn> plugged_in;
    const char* lost;    // what the status bar says once the reading found them gone
    const char* status;  // what the look says last
    int member[2];       // the member index each channel reads afterwards; -1: still lost
  } cases[] = {
      {"supply 2 unplugged and back", true, {false, true}, true, {},
       "HV 2 supply lost", "HV 2 supply found again", {0, 1}},
      {"both unplugged, back the other way round", true, {true, true}, false, {{1, 2, 0}, {0, 3, 1}},
       "HV 2 supply lost", "HV 2 supply found again", {3, 2}},
      {"no serial number, back in the same port", false, {true, false}, false, {{0, 2, 0}},
       "HV 1 supply lost", "HV 1 supply found again", {2, 1}},
      {"no serial number, back in another port", false, {true, false}, false, {{0, 2, 5}},
       "HV 1 supply lost", "A supply was found that is not the one that was lost", {-1, 1}},
      {"another supply where one was lost", true, {true, false}, false, {{7, 2, 0}},
       "HV 1 supply lost", "A supply was found that is not the one that was lost", {-1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.serials);
    rig.engine_.UsbGo();
    for (int i = 0; i < 2; ++i) {
      if (c.unplugged[i]) rig.bus_.Unplug(i);
    }
    rig.engine_.UsbRead();
    EXPECT_EQ(rig.window_.status, c.lost);
    if (c.replugged) rig.bus_.Replug(1);
    for (const PlugIn& p : c.plugged_in) rig.PlugIn(c.serials, p.supply, p.member, p.port);
    rig.bus_.ClearSent();
    rig.engine_.LookForLostSupplies();
    EXPECT_EQ(rig.window_.status, c.status);
    EXPECT_TRUE(rig.bus_.sent().empty()) << "a supply found again is sent nothing of its own";
    // A reading goes to each channel's own output, and none to a lost one.
    rig.engine_.UsbRead();
    std::string members, expected;
    for (const auto& s : rig.bus_.sent()) members += std::to_string(s.member_index) + ' ';
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(rig.link_.Lost(i), c.member[i] < 0) << "channel " << i;
      if (c.member[i] >= 0) expected += std::to_string(c.member[i]) + ' ';
    }
    EXPECT_EQ(members, expected);
  }
}

// A supply found again while the program is stopped hears nothing at all
// until it is told to: no Go, no Set, no reading.
TEST(SuppliesFoundAgain, WhileStoppedASupplyFoundAgainIsSentNothing) {
  Rig rig(true);
  rig.engine_.UsbGo();
  rig.engine_.UsbStop();
  rig.bus_.Unplug(0);
  rig.engine_.UsbRead();  // stopped: ends at once, so nothing notices yet
  rig.engine_.UsbStop();  // the Stop finds it gone
  EXPECT_TRUE(rig.link_.Lost(0));
  rig.bus_.Replug(0);
  rig.bus_.ClearSent();
  rig.engine_.LookForLostSupplies();
  EXPECT_EQ(rig.window_.status, "HV 1 supply found again");
  rig.engine_.UsbRead();
  rig.PollSettings();  // files hold nothing new
  EXPECT_TRUE(rig.bus_.sent().empty());
}

// An output away while a Stop went out, back again: sent 'C' before
// anything else when the station's state for it is off, and the event log
// says so; nothing when a Go was taken for it since. Back by itself on its
// own path, or found by discovery on another member index, also only by a
// later discovery than the first after it went.
TEST(SuppliesFoundAgain, AnOutputThatMissedItsStopIsSentStopFirstWhenItComesBack) {
  enum class Meanwhile { kNothing, kGo, kGoRefused, kDiscoveryWithoutIt };
  const struct Case {
    const char* name;
    bool go_unanswered;  // the Go reached it, its answer did not come
    Meanwhile meanwhile;
    bool by_discovery;  // Find USB Devices, the supply on member index 2
    const char* sent;   // to the output once back
    const char* event;  // the event log's last line
    int channel;        // the output's channel once back
  } cases[] = {
      {"back by itself", false, Meanwhile::kNothing, false, "0C",
       "HV 1 came back; sent Stop, as asked while it was away", 0},
      // Discovery puts supply 2 on HV 1 and the one that came back on HV 2.
      {"back, found by discovery on another index", false, Meanwhile::kNothing, true, "2C",
       "HV 2 came back; sent Stop, as asked while it was away", 1},
      {"found only by the second discovery", false, Meanwhile::kDiscoveryWithoutIt, true, "2C",
       "HV 2 came back; sent Stop, as asked while it was away", 1},
      {"its Go was not answered, yet may have switched it on", true, Meanwhile::kNothing, false, "0C",
       "HV 1 came back; sent Stop, as asked while it was away", 0},
      {"a Go refused while it was away takes nothing back", false, Meanwhile::kGoRefused, false, "0C",
       "HV 1 came back; sent Stop, as asked while it was away", 0},
      {"a Go asked for while it was away", false, Meanwhile::kGo, false, "", "HV 1 supply found again", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(true);
    if (c.go_unanswered) rig.supplies_[0]->SetAnswer(SimulatedSupply::Answer::kSilent);
    rig.engine_.UsbGo();
    rig.supplies_[0]->SetAnswer(SimulatedSupply::Answer::kNormal);
    rig.bus_.Unplug(0);
    rig.engine_.UsbStop();  // HV 2 goes off; HV 1 is away
    if (!c.go_unanswered) {
      EXPECT_EQ(rig.engine_.guard(0).View().state, OutputState::kOn) << "counts as on until a 'C' is answered";
    }
    switch (c.meanwhile) {
      case Meanwhile::kNothing: break;
      case Meanwhile::kGo: rig.engine_.UsbGo(); break;
      case Meanwhile::kGoRefused:
        rig.engine_.ProtectionNotKnownYet();
        rig.engine_.UsbGo();
        break;
      case Meanwhile::kDiscoveryWithoutIt: {
        const DeviceIdentity before[kChannelSlots] = {rig.link_.Identity(0), rig.link_.Identity(1)};
        rig.link_.UsbFindDevices();
        rig.engine_.DevicesFound(before);
        EXPECT_EQ(rig.window_.events.back(), "HV 1 not found again; its Stop is not confirmed");
        break;
      }
    }
    rig.bus_.ClearSent();
    if (c.by_discovery) {
      rig.PlugIn(true, 0, 2, 3);
      const DeviceIdentity before[kChannelSlots] = {rig.link_.Identity(0), rig.link_.Identity(1)};
      rig.link_.UsbFindDevices();
      rig.engine_.DevicesFound(before);
    } else {
      rig.bus_.Replug(0);
      rig.engine_.LookForLostSupplies();
    }
    std::string sent;
    for (const auto& s : rig.bus_.sent()) {
      if (s.member_index != 1) sent += (sent.empty() ? "" : " ") + std::to_string(s.member_index) + char(s.report[1]);
    }
    EXPECT_EQ(sent, c.sent);
    ASSERT_FALSE(rig.window_.events.empty());
    EXPECT_EQ(rig.window_.events.back(), c.event);
    if (*c.sent) {
      EXPECT_EQ(rig.engine_.guard(c.channel).View().state, OutputState::kOff);
    }
  }
}

}  // namespace
}  // namespace kolvane
