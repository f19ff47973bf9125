#pragma once
// The device table and the three operations on it: discovery, one report
// exchange with a channel, and releasing everything.
//
// One supply output is one HID interface whose product string begins with
// "KORV QTX: TORAN5200"; each such interface is one channel, in member-index
// order. The table has two slots, so there are at most two channels.
#include <cstdint>
#include <string>

#include "hid_platform.h"
#include "report.h"

namespace kolvane {

constexpr int kChannelSlots = 2;
// How long an exchange waits for the supply's reply, and for the supply to
// take a report.
constexpr int kReplyTimeoutMs = 250;
// How long a platform waits for a call it has cancelled to end.
constexpr int kCancelTimeoutMs = 250;

class DeviceLink {
 public:
  explicit DeviceLink(HidPlatform& platform) : platform_(platform) {}
  ~DeviceLink() { UsbCloseDevices(); }
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // Releases what an earlier discovery left, scans member indexes 0..126 and
  // fills the slots. Returns the new channel count, 0 to 2.
  std::uint8_t UsbFindDevices();

  // Sends `report` to channel `channel` and waits for its reply. Byte 0 of
  // `reply` is set to 0. True only when a reply arrived: then bytes 1..64 hold
  // it. False when the write did not take all 65 bytes, the read failed or
  // nothing came within kReplyTimeoutMs; then bytes 1..64 keep what they held.
  // Input reports already queued for the channel are read away first, so a
  // late reply is never taken as the answer to this report.
  bool UsbExchange(int channel, const Report& report, Report& reply);

  // Releases the interface set and the channel handles; channel count 0.
  void UsbCloseDevices();

  // A channel is lost once a write or a read on it failed (the device went
  // away, or a call on it never ended): its slot keeps its index and its
  // identity, and every exchange with it fails at once, sending nothing.
  bool Lost(int channel) const { return lost_[channel]; }
  bool AnyLost() const;
  // The system says the interface at `path` went: the channel on it, if
  // any, is lost from now on. Returns that channel, or -1 (none, or lost
  // already). Paths are compared without regard to ASCII case, as Windows
  // names them.
  int MarkGone(const std::string& path);

  // What a look for lost channels found.
  struct FoundAgain {
    bool channel[kChannelSlots] = {};  // back in its slot
    int strangers = 0;                 // supplies that are no lost channel's output
  };
  // Scans the interfaces present now, as discovery does, for the outputs of
  // the lost channels: one whose identity is a lost channel's takes that
  // channel's slot again (the old handle is closed). Any other supply that
  // is not already a channel's is counted and closed: only Find USB Devices
  // assigns channels afresh. Channels that are not lost are left alone.
  FoundAgain FindLostAgain();

  std::uint8_t ChannelCount() const { return channel_count_; }
  // The identity of channel `channel`'s output, as discovery found it.
  const DeviceIdentity& Identity(int channel) const { return identities_[channel]; }
  bool HoldsInterfaceSet() const { return set_ != kNoInterfaceSet; }

 private:
  bool IsSupply(DeviceHandleId device);
  // Opens each interface of `set` in member-index order, as discovery
  // does, and offers it to take(device, path); a device not taken (false)
  // is closed at once.
  template <typename Take>
  void ScanInterfaces(InterfaceSetId set, HidClassId hid_class, Take take);
  void DrainQueuedReports(DeviceHandleId device);

  HidPlatform& platform_;
  InterfaceSetId set_ = kNoInterfaceSet;
  DeviceHandleId handles_[kChannelSlots] = {kNoDeviceHandle, kNoDeviceHandle};
  DeviceIdentity identities_[kChannelSlots];
  std::string paths_[kChannelSlots];  // to know a channel's own device when its identity is unknown
  bool lost_[kChannelSlots] = {};
  std::uint8_t channel_count_ = 0;
};

}  // namespace kolvane
