#include "device_link.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>
#include <vector>

#include "report_layout.h"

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
    SetPath(channel_count_, info.path);
    handles_[channel_count_++] = device;
    return true;
  });
  KeepStopPaths();
  return channel_count_;
}

void DeviceLink::DrainQueuedReports(HidDevice device) {
  Report stale{};
  for (int i = 0; i < kMaxDrainedReports; ++i) {
    if (bus_.Read(device, stale, 0) <= 0) return;
  }
}

bool DeviceLink::ExchangeOn(int channel, HidDevice device, bool own, const Report& report, Report& reply) {
  DrainQueuedReports(device);
  // A Stop asked for while the queue was read away goes first.
  if (report[1] != kCommandStop && StopIsComing()) return false;
  const int written = bus_.Write(device, report, kReplyTimeoutMs);
  if (own && written < 0) {
    lost_[channel] = true;
    in_doubt_[channel] = written == HidBus::kWriteNotEnded;
  }
  if (written != static_cast<int>(kReportLength)) return false;

  Report incoming{};
  const int read = bus_.Read(device, incoming, kReplyTimeoutMs);
  if (own && read < 0) lost_[channel] = true;
  if (read <= 0) return false;
  for (std::size_t i = 1; i < kReportLength; ++i) reply[i] = incoming[i];
  return true;
}

bool DeviceLink::UsbExchange(int channel, const Report& report, Report& reply) {
  reply[0] = 0;
  if (channel < 0 || channel >= channel_count_) return false;
  const bool stop = report[1] == kCommandStop;
  if (!stop && StopIsComing()) return false;
  if (!lost_[channel]) return ExchangeOn(channel, handles_[channel], true, report, reply);
  if (!stop || gone_[channel]) return false;
  // The channel's own handle may be held by a write that never ended: the
  // Stop goes through a handle of its own, on the same interface.
  std::string path;
  {
    std::lock_guard<std::mutex> lock(paths_mutex_);
    path = paths_[channel];
  }
  if (path.empty()) return false;
  const HidDevice device = bus_.Open(path);
  if (device == kNoHidDevice) return false;
  const bool answered = ExchangeOn(channel, device, false, report, reply);
  bus_.Close(device);
  return answered;
}

void DeviceLink::UsbExchangeEach(const Report reports[kChannelSlots], Report replies[kChannelSlots],
                                 bool answered[kChannelSlots]) {
  for (int i = 0; i < kChannelSlots; ++i) answered[i] = false;
  // Each channel's own slots only: the two exchanges share nothing else.
  struct JoinedAtEnd {
    ~JoinedAtEnd() {
      if (thread.joinable()) thread.join();
    }
    std::thread thread;
  } second;
  if (channel_count_ > 1) {
    try {
      second.thread = std::thread([&] { answered[1] = UsbExchange(1, reports[1], replies[1]); });
    } catch (const std::system_error&) {
      // No thread to be had: one after the other, then.
    }
  }
  if (channel_count_ > 0) answered[0] = UsbExchange(0, reports[0], replies[0]);
  if (channel_count_ > 1 && !second.thread.joinable()) answered[1] = UsbExchange(1, reports[1], replies[1]);
}

void DeviceLink::SetPath(int channel, std::string path) {
  std::lock_guard<std::mutex> lock(paths_mutex_);
  paths_[channel] = std::move(path);
}

void DeviceLink::KeepStopPaths() {
  std::lock_guard<std::mutex> lock(paths_mutex_);
  stop_paths_.clear();
  for (int i = 0; i < channel_count_; ++i) {
    if (!paths_[i].empty() && !gone_[i]) stop_paths_.push_back(paths_[i]);
  }
}

std::vector<std::string> DeviceLink::ChannelPaths() const {
  std::lock_guard<std::mutex> lock(paths_mutex_);
  return stop_paths_;
}

void DeviceLink::StopOnFreshHandles(std::shared_ptr<void> keep, HidBus& bus, const std::vector<std::string>& paths,
                                    int bound_ms) {
  struct Tally {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t ended = 0;
  };
  auto tally = std::make_shared<Tally>();
  Report stop{};
  BuildCommandReport(kCommandStop, stop);
  std::size_t started = 0;
  for (const std::string& path : paths) {
    // Left to end by itself when it outlasts the bound: it holds what it uses.
    try {
      std::thread([keep, &bus, path, stop, tally] {
        const HidDevice device = bus.Open(path);
        if (device != kNoHidDevice) {
          bus.Write(device, stop, kReplyTimeoutMs);
          bus.Close(device);
        }
        std::lock_guard<std::mutex> lock(tally->mutex);
        ++tally->ended;
        tally->changed.notify_all();
      }).detach();
      ++started;
    } catch (const std::system_error&) {
      // No thread to be had: the others still go.
    }
  }
  std::unique_lock<std::mutex> lock(tally->mutex);
  tally->changed.wait_for(lock, std::chrono::milliseconds(bound_ms),
                          [&] { return tally->ended == started; });
}

void DeviceLink::UsbCloseDevices() {
  for (int i = 0; i < channel_count_; ++i) {
    bus_.Close(handles_[i]);
    handles_[i] = kNoHidDevice;
    identities_[i] = DeviceIdentity();
    SetPath(i, std::string());
    lost_[i] = false;
    in_doubt_[i] = false;
    gone_[i] = false;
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
    // Also a channel lost already (its last exchange failed as the device
    // went): its path may be another device's from now on.
    if (gone_[i] || !same(paths_[i])) continue;
    const bool lost_before = lost_[i];
    lost_[i] = true;
    gone_[i] = true;
    KeepStopPaths();
    return lost_before ? -1 : i;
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
    SetPath(slot, path);
    lost_[slot] = false;
    in_doubt_[slot] = false;
    gone_[slot] = false;
    found.channel[slot] = true;
    return true;
  });
  KeepStopPaths();
  return found;
}

}  // namespace kolvane
