#include "device_link.h"

#include <algorithm>
#include <vector>

namespace kolvane {
namespace {

// "KORV QTX: TORAN5200": 19 UTF-16 code units; what follows them is not looked at.
constexpr char16_t kExpectedProduct[] = u"KORV QTX: TORAN5200";
constexpr int kExpectedProductUnits = 19;
static_assert(sizeof(kExpectedProduct) / sizeof(char16_t) == kExpectedProductUnits + 1);

// A device path has room for 251 characters and its NUL (the 256-byte detail
// buffer of the system's interface listing less its 4-byte size field): a
// path that does not fit ends the scan, as one the system would not give.
constexpr std::size_t kDevicePathCapacity = 252;

// A queue can hold only so many reports; past this the device is misbehaving
// and the write below decides the exchange.
constexpr int kMaxDrainedReports = 64;

// Every position is compared as a 16-bit number; a string that ends sooner
// fails (an empty one also stands for one that could not be read).
bool IsSupply(const HidDeviceInfo& info) {
  const std::u16string& product = info.product_string;
  if (product.size() < static_cast<std::size_t>(kExpectedProductUnits)) return false;
  return product.compare(0, kExpectedProductUnits, kExpectedProduct) == 0;
}

DeviceIdentity IdentityOf(const HidDeviceInfo& info) {
  return DeviceIdentity{info.serial_number, info.port, info.interface_number};
}

}  // namespace

template <typename Take>
bool DeviceLink::ScanInterfaces(Take take) {
  std::vector<HidDeviceInfo> found;
  if (!bus_.Enumerate(found)) return false;
  for (const HidDeviceInfo& info : found) {
    // The scan stops at a path it cannot have; what it took so far stays taken.
    if (info.path.empty() || info.path.size() >= kDevicePathCapacity) break;

    const HidDevice device = bus_.Open(info.path);
    if (device == kNoHidDevice) continue;

    if (!info.attributes) {
      // The scan stops here too.
      bus_.Close(device);
      break;
    }
    // Not taken: not a supply, or one the caller has no use for.
    if (!take(device, info)) bus_.Close(device);
  }
  return true;
}

std::uint8_t DeviceLink::UsbFindDevices() {
  UsbCloseDevices();
  ScanInterfaces([this](HidDevice device, const HidDeviceInfo& info) {
    // A third supply has no slot.
    if (!IsSupply(info) || channel_count_ >= kChannelSlots) return false;
    // The channel keeps its output's identity, to know it again.
    identities_[channel_count_] = IdentityOf(info);
    paths_[channel_count_] = info.path;
    handles_[channel_count_++] = device;
    return true;
  });
  return channel_count_;
}

void DeviceLink::DrainQueuedReports(HidDevice device) {
  Report stale{};
  for (int i = 0; i < kMaxDrainedReports; ++i) {
    if (bus_.Read(device, stale, 0) <= 0) return;
  }
}

bool DeviceLink::UsbExchange(int channel, const Report& report, Report& reply) {
  reply[0] = 0;
  if (channel < 0 || channel >= channel_count_) return false;
  if (lost_[channel]) return false;
  const HidDevice device = handles_[channel];

  DrainQueuedReports(device);
  const int written = bus_.Write(device, report, kReplyTimeoutMs);
  if (written < 0) lost_[channel] = true;
  if (written != static_cast<int>(kReportLength)) return false;

  Report incoming{};
  const int read = bus_.Read(device, incoming, kReplyTimeoutMs);
  if (read < 0) lost_[channel] = true;
  if (read <= 0) return false;
  for (std::size_t i = 1; i < kReportLength; ++i) reply[i] = incoming[i];
  return true;
}

void DeviceLink::UsbCloseDevices() {
  for (int i = 0; i < channel_count_; ++i) {
    bus_.Close(handles_[i]);
    handles_[i] = kNoHidDevice;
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
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto same = [&path, &lower](const std::string& other) {
    return path.size() == other.size() &&
           std::equal(path.begin(), path.end(), other.begin(),
                      [&lower](char a, char b) { return lower(a) == lower(b); });
  };
  for (int i = 0; i < channel_count_; ++i) {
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
  ScanInterfaces([this, &found](HidDevice device, const HidDeviceInfo& info) {
    if (!IsSupply(info)) return false;
    const std::string& path = info.path;
    const DeviceIdentity identity = IdentityOf(info);
    int slot = -1;
    bool a_channel_already = false;
    for (int i = 0; i < channel_count_; ++i) {
      if (lost_[i] && slot < 0 && SameOutput(identities_[i], identity)) slot = i;
      if (!lost_[i] && (paths_[i] == path || SameOutput(identities_[i], identity))) a_channel_already = true;
    }
    if (slot < 0) {
      if (!a_channel_already) ++found.others_found;
      return false;
    }
    bus_.Close(handles_[slot]);
    handles_[slot] = device;
    paths_[slot] = path;
    lost_[slot] = false;
    found.channel[slot] = true;
    return true;
  });
  return found;
}

}  // namespace kolvane
