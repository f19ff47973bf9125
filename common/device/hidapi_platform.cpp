#include "hidapi_platform.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "device_link.h"
#include "scoped_thread_locale.h"
#include "udev_device_watch.h"

namespace kolvane {
namespace {

constexpr HidClassId kHidInterfaceClass = 0x4D1E55B2;

// wchar_t holds UTF-32 on Linux; the device link compares UTF-16 code units.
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

}  // namespace

HidapiPlatform::HidapiPlatform() { hid_init(); }

HidapiPlatform::~HidapiPlatform() {
  while (!devices_.empty()) CloseDevice(devices_.begin()->first);
  CloseAbandonedThatEnded();
  // A device whose write still has not ended stays open for it, to the end
  // of the process.
  static auto* const kept_for_good = new std::vector<Device>;
  for (Device& device : abandoned_) kept_for_good->push_back(std::move(device));
  hid_exit();
}

void HidapiPlatform::CloseAbandonedThatEnded() {
  for (auto it = abandoned_.begin(); it != abandoned_.end();) {
    if (!it->stuck->Ended()) {
      ++it;
      continue;
    }
    hid_close(it->hid);
    it = abandoned_.erase(it);
  }
}

void HidapiPlatform::NoteError(hid_device* hid) { last_error_ = ToUtf8(hid_error(hid)); }

const HidapiPlatform::Member* HidapiPlatform::FindMember(const std::string& path) const {
  // The newest snapshot knows the device best.
  for (auto it = sets_.rbegin(); it != sets_.rend(); ++it) {
    for (const Member& m : it->second) {
      if (m.path == path) return &m;
    }
  }
  return nullptr;
}

HidClassId HidapiPlatform::HidClass() { return kHidInterfaceClass; }

InterfaceSetId HidapiPlatform::OpenInterfaceSet(HidClassId hid_class) {
  if (hid_class != kHidInterfaceClass) return kNoInterfaceSet;
  std::vector<Member> members;
  {
    // hidapi turns sysfs strings into wide strings with mbstowcs, which gives
    // up on non-ASCII bytes in the "C" locale.
    ScopedThreadLocale utf8(LC_CTYPE_MASK, "C.UTF-8");
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
      if (!d->path) continue;
      // One interface can be listed once per usage; keep each path once.
      const std::string path = d->path;
      auto same = [&](const Member& m) { return m.path == path; };
      if (std::any_of(members.begin(), members.end(), same)) continue;
      members.push_back(Member{path, ToUtf16(d->product_string), true, ToUtf8(d->serial_number), d->interface_number});
    }
    hid_free_enumeration(list);
  }
  std::sort(members.begin(), members.end(),
            [](const Member& a, const Member& b) { return NaturalLess(a.path, b.path); });
  const InterfaceSetId set = next_set_++;
  sets_[set] = std::move(members);
  return set;
}

bool HidapiPlatform::EnumerateInterface(InterfaceSetId set, HidClassId hid_class,
                                        int member_index) {
  auto it = sets_.find(set);
  if (it == sets_.end() || hid_class != kHidInterfaceClass || member_index < 0) return false;
  return static_cast<std::size_t>(member_index) < it->second.size();
}

bool HidapiPlatform::GetInterfacePath(InterfaceSetId set, int member_index,
                                      char (&path)[kDevicePathCapacity]) {
  auto it = sets_.find(set);
  if (it == sets_.end() || member_index < 0 ||
      static_cast<std::size_t>(member_index) >= it->second.size()) {
    return false;
  }
  const std::string& p = it->second[member_index].path;
  if (p.size() + 1 > kDevicePathCapacity) return false;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return true;
}

DeviceHandleId HidapiPlatform::OpenDevice(const char* path) {
  hid_device* hid = hid_open_path(path);
  if (!hid) {
    NoteError(nullptr);
    return kNoDeviceHandle;
  }
  const DeviceHandleId id = next_device_++;
  devices_[id] = Device{hid, path, nullptr};
  return id;
}

bool HidapiPlatform::GetAttributes(DeviceHandleId device) {
  // The vendor and product ids are not used; what counts is that the device
  // is open and was listed with its ids.
  auto it = devices_.find(device);
  if (it == devices_.end()) return false;
  const Member* m = FindMember(it->second.path);
  return m && m->has_ids;
}

namespace {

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

}  // namespace

DeviceIdentity HidapiPlatform::GetIdentity(DeviceHandleId device) {
  DeviceIdentity identity;
  auto it = devices_.find(device);
  if (it == devices_.end()) return identity;
  if (const Member* m = FindMember(it->second.path)) {
    identity.serial = m->serial;
    identity.interface_number = m->interface_number;
  }
  identity.port = PortOf(it->second.path);
  return identity;
}

bool HidapiPlatform::GetProductString(DeviceHandleId device,
                                      char16_t (&product)[kProductStringUnits]) {
  auto it = devices_.find(device);
  if (it == devices_.end()) return false;
  std::u16string text;
  if (const Member* m = FindMember(it->second.path)) {
    text = m->product;
  } else {
    ScopedThreadLocale utf8(LC_CTYPE_MASK, "C.UTF-8");
    wchar_t wide[kProductStringUnits] = {};
    if (hid_get_product_string(it->second.hid, wide, kProductStringUnits) != 0) {
      NoteError(it->second.hid);
      return false;
    }
    text = ToUtf16(wide);
  }
  std::size_t n = 0;
  for (; n < text.size() && n + 1 < kProductStringUnits; ++n) product[n] = text[n];
  product[n] = u'\0';
  return true;
}

int HidapiPlatform::WriteReport(DeviceHandleId device, const Report& report) {
  auto it = devices_.find(device);
  if (it == devices_.end() || it->second.stuck) return -1;
  hid_device* hid = it->second.hid;
  auto bytes = std::make_shared<Report>(report);  // the call's own copy
  auto write = BoundedCall::Start([hid, bytes] { return hid_write(hid, bytes->data(), bytes->size()); });
  if (!write->WaitFor(kReplyTimeoutMs)) {
    it->second.stuck = write;
    last_error_ = "the device took no report in time";
    return -1;
  }
  if (write->result() < 0) NoteError(hid);  // the call has left hidapi
  return write->result();
}

int HidapiPlatform::ReadReport(DeviceHandleId device, Report& reply, int timeout_ms) {
  auto it = devices_.find(device);
  if (it == devices_.end() || it->second.stuck) return -1;
  hid_device* hid = it->second.hid;

  // hidapi hands over the 64-byte input report without its report-ID byte;
  // put it at bytes 1..64 so the reply has the wire layout.
  unsigned char data[kReportLength - 1];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int wait_ms = timeout_ms;
  for (;;) {
    errno = 0;
    const int n = hid_read_timeout(hid, data, sizeof data, wait_ms);
    if (n > 0) {
      reply[0] = 0;
      std::memcpy(reply.data() + 1, data, static_cast<std::size_t>(n));
      return n + 1;
    }
    if (n == 0) return 0;
    if (errno != EINTR) {
      NoteError(hid);
      return -1;
    }
    // A signal cut the wait short: wait out what is left of it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
}

void HidapiPlatform::CloseDevice(DeviceHandleId device) {
  auto it = devices_.find(device);
  if (it == devices_.end()) return;
  if (it->second.stuck) {
    abandoned_.push_back(std::move(it->second));
  } else {
    hid_close(it->second.hid);
  }
  devices_.erase(it);
  CloseAbandonedThatEnded();
}

void HidapiPlatform::ReleaseInterfaceSet(InterfaceSetId set) { sets_.erase(set); }

std::unique_ptr<DeviceWatch> HidapiPlatform::WatchDevices(DeviceChangeListener listener) {
  return WatchHidrawNodes(std::move(listener));
}

}  // namespace kolvane
