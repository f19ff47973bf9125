#include "device_link.h"

namespace kolvane {
namespace {

// "KORV QTX: TORAN5200": 19 UTF-16 code units; what follows them is not looked at.
constexpr char16_t kExpectedProduct[] = u"KORV QTX: TORAN5200";
constexpr int kExpectedProductUnits = 19;
static_assert(sizeof(kExpectedProduct) / sizeof(char16_t) == kExpectedProductUnits + 1);

// A queue can hold only so many reports; past this the device is misbehaving
// and the write below decides the exchange.
constexpr int kMaxDrainedReports = 64;

}  // namespace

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

std::uint8_t DeviceLink::UsbFindDevices() {
  UsbCloseDevices();

  const HidClassId hid_class = platform_.HidClass();
  set_ = platform_.OpenInterfaceSet(hid_class);
  if (set_ == kNoInterfaceSet) return 0;

  for (int member = 0; member < kMemberIndexLimit; ++member) {
    if (!platform_.EnumerateInterface(set_, hid_class, member)) continue;

    char path[kDevicePathCapacity] = {};
    if (!platform_.GetInterfacePath(set_, member, path)) break;

    const DeviceHandleId device = platform_.OpenDevice(path);
    if (device == kNoDeviceHandle) continue;

    if (!platform_.GetAttributes(device)) {
      // The scan stops here; the supplies matched so far stay in the table.
      platform_.CloseDevice(device);
      break;
    }

    if (IsSupply(device) && channel_count_ < kChannelSlots) {
      // The channel keeps its output's identity, to know it again.
      identities_[channel_count_] = platform_.GetIdentity(device);
      handles_[channel_count_++] = device;
    } else {
      // Not a supply, or a third one for which there is no slot.
      platform_.CloseDevice(device);
    }
  }

  if (channel_count_ == 0) {
    platform_.ReleaseInterfaceSet(set_);
    set_ = kNoInterfaceSet;
  }
  return channel_count_;
}

void DeviceLink::DrainQueuedReports(DeviceHandleId device) {
  Report stale{};
  for (int i = 0; i < kMaxDrainedReports; ++i) {
    if (platform_.ReadReport(device, stale, 0) <= 0) return;
  }
}

bool DeviceLink::UsbExchange(int channel, const Report& report, Report& reply) {
  reply[0] = 0;
  if (channel < 0 || channel >= channel_count_) return false;
  const DeviceHandleId device = handles_[channel];

  DrainQueuedReports(device);
  if (platform_.WriteReport(device, report) != static_cast<int>(kReportLength)) return false;

  Report incoming{};
  if (platform_.ReadReport(device, incoming, kReplyTimeoutMs) <= 0) return false;
  for (std::size_t i = 1; i < kReportLength; ++i) reply[i] = incoming[i];
  return true;
}

void DeviceLink::UsbCloseDevices() {
  if (set_ != kNoInterfaceSet) {
    platform_.ReleaseInterfaceSet(set_);
    set_ = kNoInterfaceSet;
  }
  for (int i = 0; i < channel_count_; ++i) {
    platform_.CloseDevice(handles_[i]);
    handles_[i] = kNoDeviceHandle;
    identities_[i] = DeviceIdentity();
  }
  channel_count_ = 0;
}

}  // namespace kolvane
