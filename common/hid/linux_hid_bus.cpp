#include "linux_hid_bus.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "scoped_thread_locale.h"
#include "udev_device_watch.h"

namespace kolvane {
namespace {

// wchar_t holds UTF-32 on Linux; product strings are UTF-16.
std::u16string ToUtf16(const wchar_t* text) {
  std::u16string out;
  if (!text) return out;
  for (; *text; ++text) {
    const auto c = static_cast<std::uint32_t>(*text);
    if (c >= 0x10000) {
      const std::uint32_t v = c - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string ToUtf8(const wchar_t* text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) {
    const auto c = static_cast<std::uint32_t>(*text);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Runs of digits compare by value, so /dev/hidraw2 comes before /dev/hidraw10.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) &&
        std::isdigit(static_cast<unsigned char>(b[j]))) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string da = a.substr(i, ei - i), db = b.substr(j, ej - j);
      da.erase(0, std::min(da.find_first_not_of('0'), da.size()));
      db.erase(0, std::min(db.find_first_not_of('0'), db.size()));
      if (da.size() != db.size()) return da.size() < db.size();
      if (da != db) return da < db;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

// The port a hidraw node's USB device sits in, as the kernel names the
// device ("1-2.3": bus 1, port 2, then port 3 of the hub there): the node's
// HID device lies under the USB interface, which lies under the USB device.
// Empty when the node is not a USB device's or sysfs says nothing.
std::string PortOf(const std::string& node_path) {
  const std::size_t slash = node_path.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string link = "/sys/class/hidraw/" + node_path.substr(slash + 1) + "/device";
  char resolved[PATH_MAX];
  if (!realpath(link.c_str(), resolved)) return {};
  std::string device = resolved;
  for (int up = 0; up < 2; ++up) {
    const std::size_t cut = device.rfind('/');
    if (cut == std::string::npos || cut == 0) return {};
    device.erase(cut);
  }
  return device.substr(device.rfind('/') + 1);
}

// hidapi keeps one error string for calls that concern no open device, and
// hid_init, hid_enumerate, hid_open_path and hid_exit each free and replace
// it, unlocked: two of them at once (a Stop that opens two lost channels
// again side by side, quitting's Stops beside a look) would free it twice.
// They take this lock; a device's own calls do not need it.
std::mutex& HidapiGlobalLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// What a device's thread works on: the device and the bytes of the call in
// hand. Shared with the thread, which may outlive the bus.
struct LinuxHidBus::Io {
  hid_device* hid = nullptr;
  HidReport bytes{};
  int result = -1;
};

LinuxHidBus::LinuxHidBus() {
  std::lock_guard<std::mutex> lock(HidapiGlobalLock());
  hid_init();
}

LinuxHidBus::~LinuxHidBus() {
  // A device whose call has not ended is closed by its thread when it ends.
  devices_.Clear();
  std::lock_guard<std::mutex> lock(HidapiGlobalLock());
  hid_exit();
}

bool LinuxHidBus::Enumerate(std::vector<HidDeviceInfo>& found) {
  found.clear();
  {
    // hidapi turns sysfs strings into wide strings with mbstowcs, which gives
    // up on non-ASCII bytes in the "C" locale.
    ScopedThreadLocale utf8(LC_CTYPE_MASK, "C.UTF-8");
    std::lock_guard<std::mutex> global(HidapiGlobalLock());
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
      if (!d->path) continue;
      // One interface can be listed once per usage; keep each path once.
      const std::string path = d->path;
      auto same = [&](const HidDeviceInfo& i) { return i.path == path; };
      if (std::any_of(found.begin(), found.end(), same)) continue;
      HidDeviceInfo info;
      info.path = path;
      info.attributes = true;
      info.vendor_id = d->vendor_id;
      info.product_id = d->product_id;
      info.product_string = ToUtf16(d->product_string);
      info.serial_number = ToUtf8(d->serial_number);
      info.interface_number = d->interface_number;
      found.push_back(std::move(info));
    }
    hid_free_enumeration(list);
  }
  std::sort(found.begin(), found.end(),
            [](const HidDeviceInfo& a, const HidDeviceInfo& b) { return NaturalLess(a.path, b.path); });
  if (found.size() > static_cast<std::size_t>(kEnumerationLimit)) found.resize(kEnumerationLimit);
  for (HidDeviceInfo& info : found) info.port = PortOf(info.path);
  return true;
}

HidDevice LinuxHidBus::Open(const std::string& path) {
  hid_device* hid = nullptr;
  {
    std::lock_guard<std::mutex> global(HidapiGlobalLock());
    hid = hid_open_path(path.c_str());
  }
  if (!hid) return kNoHidDevice;
  auto io = std::make_shared<Io>();
  io->hid = hid;
  auto open = std::make_unique<ThreadedDevice<Io>>(std::move(io), [](Io& io) { hid_close(io.hid); });
  return devices_.Add(std::move(open));
}

int LinuxHidBus::Write(HidDevice device, const HidReport& report, int timeout_ms) {
  ThreadedDevice<Io>* open = devices_.Find(device);
  if (!open) return -1;
  const auto write = [](Io& io) { io.result = hid_write(io.hid, io.bytes.data(), io.bytes.size()); };
  DeviceThread::Outcome outcome;
  const Io* io = open->Call(&report, write, timeout_ms, &outcome);
  return TakeWriteCount(io, outcome);
}

int LinuxHidBus::Read(HidDevice device, HidReport& report, int timeout_ms) {
  ThreadedDevice<Io>* open = devices_.Find(device);
  if (!open) return -1;
  // hidapi hands over the 64-byte input report without its report-ID byte;
  // it goes to bytes 1..64 so the report has the wire layout.
  const auto read = [timeout_ms](Io& io) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int wait_ms = timeout_ms;
    for (;;) {
      errno = 0;
      const int n = hid_read_timeout(io.hid, io.bytes.data() + 1, io.bytes.size() - 1, wait_ms);
      if (n >= 0 || errno != EINTR) {
        io.bytes[0] = 0;
        io.result = n > 0 ? n + 1 : n;
        return;
      }
      // A signal cut the wait short: wait out what is left of it.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
  };
  DeviceThread::Outcome outcome;
  const Io* io = open->Call(nullptr, read, timeout_ms + kReadGraceMs, &outcome);
  return TakeReport(io, outcome, report);
}

void LinuxHidBus::Close(HidDevice device) { devices_.Remove(device); }

std::unique_ptr<DeviceWatch> LinuxHidBus::Watch(DeviceChangeListener listener) {
  return WatchHidrawNodes(std::move(listener));
}

}  // namespace kolvane
