#pragma once
// The device table and the three operations on it: discovery, one report
// exchange with a channel, and releasing everything.
//
// One supply output is one HID interface whose product string begins with
// "KORV QTX: TORAN5200"; each such interface is one channel, in the order the
// system lists them. The table has two slots, so there are at most two
// channels.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid_bus.h"
#include "report.h"

namespace kolvane {

constexpr int kChannelSlots = 2;
// How long an exchange waits for the supply's reply, and for the supply to
// take a report.
constexpr int kReplyTimeoutMs = 250;

// What tells one supply output from another across unplugging and
// re-enumeration: the USB device's serial-number string where it has one,
// else the physical port it sits in; and in both cases the interface number,
// since one supply may carry both outputs as two interfaces of one USB device
// with one serial number.
struct DeviceIdentity {
  std::string serial;  // UTF-8; empty when the device has none
  std::string port;    // the port path, as the system names it
  int interface_number = -1;

  // Known well enough to be told from another output.
  bool Known() const { return !serial.empty() || !port.empty(); }
};

// Same output: both serial numbers and interface numbers agree; or, where
// neither device has a serial number, both ports and interface numbers.
inline bool SameOutput(const DeviceIdentity& a, const DeviceIdentity& b) {
  if (!a.Known() || !b.Known() || a.interface_number != b.interface_number) return false;
  if (!a.serial.empty() || !b.serial.empty()) return a.serial == b.serial;
  return a.port == b.port;
}

class DeviceLink {
 public:
  explicit DeviceLink(HidBus& bus) : bus_(bus) {}
  ~DeviceLink() { UsbCloseDevices(); }
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // Releases what an earlier discovery left, scans the HID interfaces the
  // system lists (its first 127) and fills the slots. Returns the new
  // channel count, 0 to 2.
  std::uint8_t UsbFindDevices();

  // Sends `report` to channel `channel` and waits for its reply. Byte 0 of
  // `reply` is set to 0. True only when a reply arrived: then bytes 1..64 hold
  // it. False when the write did not take all 65 bytes, the read failed or
  // nothing came within kReplyTimeoutMs; then bytes 1..64 keep what they held.
  // Input reports already queued for the channel are read away first, so a
  // late reply is never taken as the answer to this report.
  //
  // A Stop ('C' at byte 1) reaches a lost channel too: its interface is
  // opened again by its path for this exchange alone (its own handle may be
  // held by a write that never ended), and closed after it. While a Stop is
  // coming (StopComing) or for good after HoldSafeState, any other report is
  // not sent, and the exchange fails.
  bool UsbExchange(int channel, const Report& report, Report& reply);
  // The same for every channel at once, side by side (each on a thread of
  // its own but the first), so that one that does not answer does not hold
  // up the others: reports[i] goes to channel i, answered[i] says whether
  // replies[i] holds its reply.
  void UsbExchangeEach(const Report reports[kChannelSlots], Report replies[kChannelSlots],
                       bool answered[kChannelSlots]);

  // Closes the channels' devices; channel count 0.
  void UsbCloseDevices();

  // Any thread: a Stop is asked for. Until the one who asked has served it
  // (StopServed with the ticket given here, or a later one), every other
  // report stays unsent, so nothing an operation already running would
  // still send goes out after the Stop was asked for.
  std::uint64_t StopComing() { return ++stops_asked_; }
  // Any thread: the ticket of the last Stop asked for.
  std::uint64_t StopsAsked() const { return stops_asked_; }
  // The link's thread: every Stop asked for up to `ticket` has been served.
  void StopServed(std::uint64_t ticket) {
    if (ticket > stops_served_) stops_served_ = ticket;
  }
  bool StopIsComing() const { return stops_asked_ > stops_served_ || safe_state_only_; }
  // Any thread: from now on only Stops are sent (the program is quitting).
  void HoldSafeState() { safe_state_only_ = true; }
  bool SafeStateHeld() const { return safe_state_only_; }

  // A channel is lost once a write or a read on it failed (the device went
  // away, or a call on it never ended): its slot keeps its index and its
  // identity, and every exchange with it fails at once, sending nothing,
  // but a Stop's.
  bool Lost(int channel) const { return lost_[channel]; }
  // A lost channel whose last write did not end in time: the supply may
  // still take that report, later.
  bool InDoubt(int channel) const { return in_doubt_[channel]; }
  bool AnyLost() const;

  // Any thread: the paths of the channels' interfaces as the last discovery
  // or look left them; kept while a discovery runs, so that quitting during
  // one still reaches them.
  std::vector<std::string> ChannelPaths() const;
  // Any thread: opens each of `paths` afresh and sends it a Stop, all side
  // by side, without waiting for replies; waits at most `bound_ms` in all.
  // For quitting while this link's own thread is held: the bus may be used
  // by that thread at the same time. `bus` is kept alive by the caller's
  // share `keep` for as long as a write may still run.
  static void StopOnFreshHandles(std::shared_ptr<void> keep, HidBus& bus, const std::vector<std::string>& paths,
                                 int bound_ms);
  // The system says the interface at `path` went: the channel on it, if
  // any, is lost from now on, and no Stop opens that path again. Returns
  // that channel, or -1 (none, or lost already). Paths are compared without regard to ASCII case, as Windows
  // names them.
  int MarkGone(const std::string& path);

  // What a look for lost channels found.
  struct FoundAgain {
    bool channel[kChannelSlots] = {};  // back in its slot
    int others_found = 0;                 // supplies that are no lost channel's output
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

 private:
  // Lists the interfaces present and opens each in the system's order, as
  // discovery does, and offers it to take(device, info); a device not taken
  // (false) is closed at once. False when the system gave no list.
  template <typename Take>
  bool ScanInterfaces(Take take);
  void DrainQueuedReports(HidDevice device);
  // One exchange on `device`, which is channel `channel`'s own handle or
  // one opened for the exchange; marks the channel lost (and in doubt)
  // when `own`.
  bool ExchangeOn(int channel, HidDevice device, bool own, const Report& report, Report& reply);
  void SetPath(int channel, std::string path);
  // The paths of the channels now become the ones quitting reaches.
  void KeepStopPaths();

  HidBus& bus_;
  HidDevice handles_[kChannelSlots] = {kNoHidDevice, kNoHidDevice};
  DeviceIdentity identities_[kChannelSlots];
  // To know a channel's own device when its identity is unknown, and to
  // reach it again.
  std::string paths_[kChannelSlots];
  // The channels' paths for quitting; only a finished scan changes them.
  std::vector<std::string> stop_paths_;
  mutable std::mutex paths_mutex_;  // paths_ and stop_paths_, read on any thread
  bool lost_[kChannelSlots] = {};
  bool in_doubt_[kChannelSlots] = {};
  // The system said the interface went: its path may be another device's
  // by now, and is not opened again for a Stop.
  bool gone_[kChannelSlots] = {};
  std::uint8_t channel_count_ = 0;
  std::atomic<std::uint64_t> stops_asked_{0};
  std::atomic<std::uint64_t> stops_served_{0};  // written on the link's thread only
  std::atomic<bool> safe_state_only_{false};
};

}  // namespace kolvane
