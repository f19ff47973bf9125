/*
 * Finds supplies among the HID interfaces, holds them open as numbered channels and trades one
 * report for one reply. The handles, identities, paths and lost flags are parallel arrays indexed
 * by channel, in use up to channel_count_. UsbFindDevices fills them from the start; UsbExchange
 * and MarkGone flag a channel as lost, and FindLostAgain puts a reopened device back in its old
 * slot, so channel numbers hold across a reconnect.
 */
#include "device_link.h"

#include <algorithm>

namespace kolvane {
namespace {

// "KORV QTX: TORAN5200": 19 UTF-16 code units; what follows them is not looked at.
constexpr char16_t kExpectedProduct[] = u"KORV QTX: TORAN5200";
constexpr int kExpectedProductUnits = 19;
// Ties the count to the literal, the extra unit being its terminating NUL.
static_assert(sizeof(kExpectedProduct) / sizeof(char16_t) == kExpectedProductUnits + 1);

// A queue can hold only so many reports; past this the device is misbehaving
// and the write below decides the exchange.
constexpr int kMaxDrainedReports = 64;

}  // namespace

// A device whose product string cannot be read counts as no supply.
bool DeviceLink::IsSupply(DeviceHandleId device) {
  char16_t product[kProductStringUnits] = {};
  if (!platform_.GetProductString(device, product)) return false;
  product[kProductStringUnits - 1] = u'\0';
  // Every position is compared as a 16-bit number; a string that ends sooner
  // fails at its NUL.
  bool same = true;
  for (int i = 0; i < kExpectedProductUnits; ++i) {
    if (product[i] != kExpectedProduct[i]) same = false;
  }
  return same;
}

// Offers each opened device to `take`. Returning true makes the caller the handle's owner; on
// false the handle is closed here.
template <typename Take>
void DeviceLink::ScanInterfaces(InterfaceSetId set, HidClassId hid_class, Take take) {
  for (int member = 0; member < kMemberIndexLimit; ++member) {
    // An index that gives nothing is skipped rather than ending the scan, as is a device that will
    // not open; a failed path lookup ends it.
    if (!platform_.EnumerateInterface(set, hid_class, member)) continue;

    char path[kDevicePathCapacity] = {};
    if (!platform_.GetInterfacePath(set, member, path)) break;

    const DeviceHandleId device = platform_.OpenDevice(path);
    if (device == kNoDeviceHandle) continue;

    if (!platform_.GetAttributes(device)) {
      // The scan stops here; what it took so far stays taken.
      platform_.CloseDevice(device);
      break;
    }
    // Not taken: not a supply, or one the caller has no use for.
    if (!take(device, path)) platform_.CloseDevice(device);
  }
}

std::uint8_t DeviceLink::UsbFindDevices() {
  // Closing first releases the old handles and resets the count, so the slots fill again from 0.
  UsbCloseDevices();

  const HidClassId hid_class = platform_.HidClass();
  set_ = platform_.OpenInterfaceSet(hid_class);
  if (set_ == kNoInterfaceSet) return 0;

  ScanInterfaces(set_, hid_class, [this](DeviceHandleId device, const char* path) {
    // A third supply has no slot.
    if (!IsSupply(device) || channel_count_ >= kChannelSlots) return false;
    // The channel keeps its output's identity, to know it again.
    identities_[channel_count_] = platform_.GetIdentity(device);
    paths_[channel_count_] = path;
    handles_[channel_count_++] = device;
    return true;
  });

  // The set stays open as long as channels are held, and is released at once when none was found.
  if (channel_count_ == 0) {
    platform_.ReleaseInterfaceSet(set_);
    set_ = kNoInterfaceSet;
  }
  return channel_count_;
}

// Stops at the first read that gives no data. A failure here does not mark the channel lost; that
// is left to the exchange itself.
void DeviceLink::DrainQueuedReports(DeviceHandleId device) {
  Report stale{};
  for (int i = 0; i < kMaxDrainedReports; ++i) {
    if (platform_.ReadReport(device, stale, 0) <= 0) return;
  }
}

bool DeviceLink::UsbExchange(int channel, const Report& report, Report& reply) {
  // Byte 0 is cleared on each path, even a refused call; the other bytes change only on success.
  reply[0] = 0;
  if (channel < 0 || channel >= channel_count_) return false;
  // A lost channel is refused until FindLostAgain or a new UsbFindDevices clears its flag.
  if (lost_[channel]) return false;
  const DeviceHandleId device = handles_[channel];

  // A reply that arrived after an earlier exchange timed out would otherwise be read as the answer
  // to this report.
  DrainQueuedReports(device);
  const int written = platform_.WriteReport(device, report);
  // Only a negative result loses the channel; a short write fails just this exchange.
  if (written < 0) lost_[channel] = true;
  if (written != static_cast<int>(kReportLength)) return false;

  Report incoming{};
  const int read = platform_.ReadReport(device, incoming, kReplyTimeoutMs);
  // A read of 0 bytes fails the exchange but leaves the channel in use for the next one.
  if (read < 0) lost_[channel] = true;
  if (read <= 0) return false;
  for (std::size_t i = 1; i < kReportLength; ++i) reply[i] = incoming[i];
  return true;
}

void DeviceLink::UsbCloseDevices() {
  if (set_ != kNoInterfaceSet) {
    platform_.ReleaseInterfaceSet(set_);
    set_ = kNoInterfaceSet;
  }
  // Lost channels are closed too, since marking one lost leaves its handle open. A second call
  // finds the count at 0 and does nothing.
  for (int i = 0; i < channel_count_; ++i) {
    platform_.CloseDevice(handles_[i]);
    handles_[i] = kNoDeviceHandle;
    identities_[i] = DeviceIdentity();
    paths_[i].clear();
    lost_[i] = false;
  }
  channel_count_ = 0;
}

bool DeviceLink::AnyLost() const {
  for (int i = 0; i < channel_count_; ++i) {
    if (lost_[i]) return true;
  }
  return false;
}

int DeviceLink::MarkGone(const std::string& path) {
  // Folds ASCII letters only, whatever the locale, so paths that differ just in case match.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto same = [&path, &lower](const std::string& other) {
    return path.size() == other.size() &&
           std::equal(path.begin(), path.end(), other.begin(),
                      [&lower](char a, char b) { return lower(a) == lower(b); });
  };
  for (int i = 0; i < channel_count_; ++i) {
    // Channels already lost are passed over, so a repeated notice for the same path does not
    // report that channel twice.
    if (!lost_[i] && same(paths_[i])) {
      lost_[i] = true;
      return i;
    }
  }
  return -1;
}

DeviceLink::FoundAgain DeviceLink::FindLostAgain() {
  FoundAgain found;
  if (!AnyLost()) return found;
  const HidClassId hid_class = platform_.HidClass();
  // A set of its own for this scan; the one in set_ stays open for the channels still working.
  const InterfaceSetId set = platform_.OpenInterfaceSet(hid_class);
  if (set == kNoInterfaceSet) return found;
  ScanInterfaces(set, hid_class, [this, &found](DeviceHandleId device, const char* path) {
    if (!IsSupply(device)) return false;
    const DeviceIdentity identity = platform_.GetIdentity(device);
    int slot = -1;
    bool a_channel_already = false;
    for (int i = 0; i < channel_count_; ++i) {
      // The first lost channel with the same output identity gets the device back.
      if (lost_[i] && slot < 0 && SameOutput(identities_[i], identity)) slot = i;
      // The scan also meets the devices of working channels. With channel 0 working and channel 1
      // lost, channel 0's device matches here and is closed again without being counted as a
      // stranger.
      if (!lost_[i] && (paths_[i] == path || SameOutput(identities_[i], identity))) a_channel_already = true;
    }
    if (slot < 0) {
      if (!a_channel_already) ++found.strangers;
      return false;
    }
    // The old handle must be closed before its slot is overwritten, or it would leak. The stored
    // identity stays, as it just matched.
    platform_.CloseDevice(handles_[slot]);
    handles_[slot] = device;
    paths_[slot] = path;
    lost_[slot] = false;
    found.channel[slot] = true;
    return true;
  });
  platform_.ReleaseInterfaceSet(set);
  return found;
}

}  // namespace kolvane
