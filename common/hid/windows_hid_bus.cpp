#include "windows_hid_bus.h"

// After windows.h: the SetupAPI declarations need its types.
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "utf8_windows.h"
#include "windows_device_watch.h"

// mingw-w64's hidsdi.h declares the hid.dll calls without C linkage.
extern "C" {
#include <hidsdi.h>
}
// The configuration manager's calls, which setupapi.dll exports too.
#include <cfgmgr32.h>

namespace kolvane {

namespace {

// The interface number in a HID interface's path: "&mi_01" names interface
// 1 of a composite USB device; a device of one interface names none.
int InterfaceNumberOf(const std::string& path) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::size_t at = lower.find("&mi_");
  if (at == std::string::npos) return 0;
  return static_cast<int>(std::strtol(lower.substr(at + 4, 2).c_str(), nullptr, 16));
}

// The instance ID of the USB device the HID interface at `path` belongs to
// ("USB\VID_1A86&PID_E008\5&2A8B4C2&0&3"): for a device without a serial
// number, Windows makes it from the hub and the port the device sits in.
std::string UsbDeviceInstanceOf(const std::string& path) {
  std::string id;
  const HDEVINFO list = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  if (list == INVALID_HANDLE_VALUE) return id;
  SP_DEVICE_INTERFACE_DATA interface_data{};
  interface_data.cbSize = sizeof interface_data;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  alignas(SP_DEVICE_INTERFACE_DETAIL_DATA_A) unsigned char buffer[512] = {};
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer);
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  if (SetupDiOpenDeviceInterfaceA(list, path.c_str(), 0, &interface_data) &&
      SetupDiGetDeviceInterfaceDetailA(list, &interface_data, detail, sizeof buffer, nullptr, &device)) {
    // Up from the HID device: past a composite device's interface ("&MI_"),
    // to the first USB device.
    DEVINST node = device.DevInst;
    for (int up = 0; up < 4 && CM_Get_Parent(&node, node, 0) == CR_SUCCESS; ++up) {
      char text[MAX_DEVICE_ID_LEN] = {};
      if (CM_Get_Device_IDA(node, text, sizeof text, 0) != CR_SUCCESS) break;
      const std::string candidate = text;
      if (candidate.rfind("USB\\", 0) == 0 && candidate.find("&MI_") == std::string::npos) {
        id = candidate;
        break;
      }
    }
  }
  SetupDiDestroyDeviceInfoList(list);
  return id;
}

// A USB string (product, serial number): at most 126 characters and the NUL.
constexpr std::size_t kUsbStringUnits = 128;

// What hid.dll tells of the interface at info.path, through a handle opened
// without access; what it cannot tell stays empty.
void Describe(HidDeviceInfo& info) {
  info.interface_number = InterfaceNumberOf(info.path);
  info.port = UsbDeviceInstanceOf(info.path);
  const HANDLE file = CreateFileA(info.path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  if (HidD_GetAttributes(file, &attributes)) {
    info.attributes = true;
    info.vendor_id = attributes.VendorID;
    info.product_id = attributes.ProductID;
  }
  // 256 bytes of UTF-16; wchar_t is 16 bits on Windows.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  wchar_t text[kUsbStringUnits] = {};
  if (HidD_GetProductString(file, text, sizeof text)) {
    text[kUsbStringUnits - 1] = L'\0';
    info.product_string = reinterpret_cast<const char16_t*>(text);
  }
  wchar_t serial[kUsbStringUnits] = {};
  if (HidD_GetSerialNumberString(file, serial, sizeof serial)) {
    serial[kUsbStringUnits - 1] = L'\0';
    info.serial_number = Utf8(serial);
  }
  CloseHandle(file);
}

// How long describing one interface may take. hid.dll asks the device
// itself for its strings, and a device that takes no request holds the
// call for as long as it does.
constexpr int kDescribeBoundMs = 1000;

// Describes `info` on a thread of its own, waiting at most kDescribeBoundMs.
// False when it did not end in time: the thread is left behind with its own
// copy of what it works on.
bool DescribeWithinBound(HidDeviceInfo& info) {
  struct Slot {
    std::mutex mutex;
    std::condition_variable ended;
    HidDeviceInfo info;
    bool done = false;
  };
  auto slot = std::make_shared<Slot>();
  slot->info = info;
  std::thread([slot] {
    HidDeviceInfo described;
    {
      std::lock_guard<std::mutex> lock(slot->mutex);
      described = slot->info;
    }
    Describe(described);
    std::lock_guard<std::mutex> lock(slot->mutex);
    slot->info = std::move(described);
    slot->done = true;
    slot->ended.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(slot->mutex);
  if (!slot->ended.wait_for(lock, std::chrono::milliseconds(kDescribeBoundMs), [&] { return slot->done; })) {
    return false;
  }
  info = std::move(slot->info);
  return true;
}

// The device path of one member of `set`, or empty when it cannot be had.
std::string PathOf(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data) {
  DWORD required = 0;
  SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr);
  if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return {};
  // The detail record: the size field, then the path as ANSI text. cbSize is
  // the size of the fixed part as this compiler lays it out.
  std::vector<SP_DEVICE_INTERFACE_DETAIL_DATA_A> buffer(required / sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) + 1);
  auto* detail = buffer.data();
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A));
  if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, nullptr)) return {};
  const std::size_t room = size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
  return std::string(detail->DevicePath, strnlen(detail->DevicePath, room));
}

}  // namespace

// What a device's thread works on: the handle, the overlapped record with
// its event, and the bytes of the call in hand. Shared with the thread,
// which keeps it for as long as a call may use it.
struct WindowsHidBus::Io {
  Io() { done = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
  ~Io() {
    if (done) CloseHandle(done);
  }
  Io(const Io&) = delete;
  Io& operator=(const Io&) = delete;

  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE done = nullptr;  // manual-reset
  OVERLAPPED overlapped{};
  HidReport bytes{};
  int result = -1;
};

WindowsHidBus::~WindowsHidBus() {
  // A device whose call has not ended is closed by its thread when it ends.
  devices_.Clear();
}

bool WindowsHidBus::Enumerate(std::vector<HidDeviceInfo>& found) {
  found.clear();
  GUID hid_class{};
  HidD_GetHidGuid(&hid_class);
  const HDEVINFO set = SetupDiGetClassDevsA(&hid_class, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return false;
  for (int member = 0; member < kEnumerationLimit; ++member) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInterfaces(set, nullptr, &hid_class, static_cast<DWORD>(member), &data)) continue;
    HidDeviceInfo info;
    info.path = PathOf(set, data);
    // An interface that does not tell what it is in time is left out, as
    // one the system does not list.
    if (!info.path.empty() && !DescribeWithinBound(info)) continue;
    found.push_back(std::move(info));
  }
  SetupDiDestroyDeviceInfoList(set);
  return true;
}

HidDevice WindowsHidBus::Open(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoHidDevice;
  auto io = std::make_shared<Io>();
  io->file = file;
  auto open = std::make_unique<ThreadedDevice<Io>>(std::move(io), [](Io& io) { CloseHandle(io.file); });
  return devices_.Add(std::move(open));
}

WindowsHidBus::Io* WindowsHidBus::Transfer(HidDevice device, const HidReport* bytes, bool write, int timeout_ms,
                                           DeviceThread::Outcome& outcome) {
  outcome = DeviceThread::Outcome::kStuck;
  ThreadedDevice<Io>* open = devices_.Find(device);
  if (!open) return nullptr;
  const DWORD wait_ms = static_cast<DWORD>(timeout_ms < 0 ? 0 : timeout_ms);
  const auto transfer = [write, wait_ms](Io& io) {
    if (!io.done) {
      io.result = -1;
      return;
    }
    ResetEvent(io.done);
    io.overlapped = OVERLAPPED{};
    io.overlapped.hEvent = io.done;
    const DWORD size = static_cast<DWORD>(io.bytes.size());
    const BOOL ok = write ? WriteFile(io.file, io.bytes.data(), size, nullptr, &io.overlapped)
                          : ReadFile(io.file, io.bytes.data(), size, nullptr, &io.overlapped);
    if (!ok && GetLastError() != ERROR_IO_PENDING) {
      io.result = -1;
      return;
    }
    if (WaitForSingleObject(io.done, wait_ms) != WAIT_OBJECT_0) CancelIoEx(io.file, &io.overlapped);
    // Cancelled, or completed before the cancellation reached it: then what
    // it carried counts. The record is in use until the call has ended.
    DWORD count = 0;
    if (GetOverlappedResult(io.file, &io.overlapped, &count, TRUE)) {
      io.result = static_cast<int>(count);
    } else {
      io.result = GetLastError() == ERROR_OPERATION_ABORTED ? 0 : -1;
    }
  };
  return open->Call(bytes, transfer, static_cast<int>(wait_ms) + kCancelWaitMs, &outcome);
}

int WindowsHidBus::Write(HidDevice device, const HidReport& report, int timeout_ms) {
  DeviceThread::Outcome outcome;
  const Io* io = Transfer(device, &report, true, timeout_ms, outcome);
  const int count = TakeWriteCount(io, outcome);
  // A write cancelled in time took nothing, yet the device did not take a
  // report for as long as it was given: it is lost.
  return outcome == DeviceThread::Outcome::kEnded && count <= 0 ? -1 : count;
}

int WindowsHidBus::Read(HidDevice device, HidReport& report, int timeout_ms) {
  // ReadFile gives the report ID at byte 0, as the report keeps it.
  DeviceThread::Outcome outcome;
  const Io* io = Transfer(device, nullptr, false, timeout_ms, outcome);
  return TakeReport(io, outcome, report);
}

void WindowsHidBus::Close(HidDevice device) { devices_.Remove(device); }

std::unique_ptr<DeviceWatch> WindowsHidBus::Watch(DeviceChangeListener listener) {
  return WatchHidInterfaces(std::move(listener));
}

}  // namespace kolvane
