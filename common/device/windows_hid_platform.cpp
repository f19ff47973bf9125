#include "windows_hid_platform.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "device_link.h"
#include "utf8_windows.h"
#include "windows_device_watch.h"

// mingw-w64's hidsdi.h declares the hid.dll calls without C linkage.
extern "C" {
#include <hidsdi.h>
}
// The configuration manager's calls, which setupapi.dll exports too.
#include <cfgmgr32.h>

namespace kolvane {

WindowsHidPlatform::IoRecord::IoRecord() { done = CreateEventA(nullptr, TRUE, FALSE, nullptr); }

WindowsHidPlatform::IoRecord::~IoRecord() {
  if (done) CloseHandle(done);
}

WindowsHidPlatform::~WindowsHidPlatform() {
  while (!devices_.empty()) CloseDevice(devices_.begin()->first);
  for (auto& [id, set] : sets_) SetupDiDestroyDeviceInfoList(set);
  // A call that never ended may still use these: they stay to the end of
  // the process.
  static auto* const kept_for_good = new std::vector<Device>;
  for (Device& device : abandoned_) kept_for_good->push_back(std::move(device));
}

HidClassId WindowsHidPlatform::HidClass() {
  HidD_GetHidGuid(&hid_class_);
  return hid_class_.Data1;  // the GUID itself is kept here; the id only names it
}

InterfaceSetId WindowsHidPlatform::OpenInterfaceSet(HidClassId) {
  const HDEVINFO set =
      SetupDiGetClassDevsA(&hid_class_, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return kNoInterfaceSet;
  const InterfaceSetId id = next_set_++;
  sets_[id] = set;
  return id;
}

bool WindowsHidPlatform::EnumerateInterface(InterfaceSetId set, HidClassId, int member_index) {
  auto it = sets_.find(set);
  if (it == sets_.end()) return false;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  return SetupDiEnumDeviceInterfaces(it->second, nullptr, &hid_class_,
                                     static_cast<DWORD>(member_index), &data) != FALSE;
}

bool WindowsHidPlatform::GetInterfacePath(InterfaceSetId set, int member_index,
                                          char (&path)[kDevicePathCapacity]) {
  auto it = sets_.find(set);
  if (it == sets_.end()) return false;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  if (!SetupDiEnumDeviceInterfaces(it->second, nullptr, &hid_class_, static_cast<DWORD>(member_index),
                                   &data)) {
    return false;
  }
  // The 256-byte detail buffer: the size field, then the path as ANSI text.
  // cbSize is the size of the fixed part as this compiler lays it out.
  alignas(SP_DEVICE_INTERFACE_DETAIL_DATA_A) unsigned char buffer[256] = {};
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer);
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  if (!SetupDiGetDeviceInterfaceDetailA(it->second, &data, detail, sizeof buffer, nullptr, nullptr)) {
    return false;  // also when the path does not fit
  }
  const std::size_t length = strnlen(detail->DevicePath, sizeof buffer - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath));
  if (length >= kDevicePathCapacity) return false;
  std::memcpy(path, detail->DevicePath, length);
  path[length] = '\0';
  return true;
}

DeviceHandleId WindowsHidPlatform::OpenDevice(const char* path) {
  const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoDeviceHandle;
  const DeviceHandleId id = next_device_++;
  devices_[id] = {file, false, path};
  return id;
}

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

}  // namespace

DeviceIdentity WindowsHidPlatform::GetIdentity(DeviceHandleId device) {
  DeviceIdentity identity;
  Device* d = Find(device);
  if (!d) return identity;
  wchar_t serial[kProductStringUnits] = {};  // at most 126 characters and the NUL, as USB strings go
  if (HidD_GetSerialNumberString(d->file, serial, sizeof serial)) {
    serial[kProductStringUnits - 1] = L'\0';
    identity.serial = Utf8(serial);
  }
  identity.interface_number = InterfaceNumberOf(d->path);
  identity.port = UsbDeviceInstanceOf(d->path);
  return identity;
}

WindowsHidPlatform::Device* WindowsHidPlatform::Find(DeviceHandleId device) {
  auto it = devices_.find(device);
  return it == devices_.end() ? nullptr : &it->second;
}

bool WindowsHidPlatform::GetAttributes(DeviceHandleId device) {
  Device* d = Find(device);
  if (!d) return false;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  return HidD_GetAttributes(d->file, &attributes) != FALSE;
}

bool WindowsHidPlatform::GetProductString(DeviceHandleId device,
                                          char16_t (&product)[kProductStringUnits]) {
  Device* d = Find(device);
  if (!d) return false;
  // 256 bytes of UTF-16; wchar_t is 16 bits on Windows.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  wchar_t text[kProductStringUnits] = {};
  if (!HidD_GetProductString(d->file, text, sizeof text)) return false;
  text[kProductStringUnits - 1] = L'\0';
  std::memcpy(product, text, sizeof text);
  return true;
}

int WindowsHidPlatform::Transfer(Device& device, const std::shared_ptr<IoRecord>& record, bool write,
                                 int timeout_ms) {
  if (!record->done) return -1;
  record->overlapped.hEvent = record->done;
  const HANDLE file = device.file;
  auto call = BoundedCall::Start([file, record, write] {
    const DWORD size = static_cast<DWORD>(record->bytes.size());
    BOOL ok = write ? WriteFile(file, record->bytes.data(), size, nullptr, &record->overlapped)
                    : ReadFile(file, record->bytes.data(), size, nullptr, &record->overlapped);
    const DWORD error = GetLastError();
    record->issued = true;
    if (!ok && error != ERROR_IO_PENDING) return -1;
    DWORD count = 0;
    if (GetOverlappedResult(file, &record->overlapped, &count, TRUE)) return static_cast<int>(count);
    return GetLastError() == ERROR_OPERATION_ABORTED ? 0 : -1;
  });
  if (call->WaitFor(timeout_ms < 0 ? 0 : timeout_ms)) return call->result();
  // Cancelled, or completed before the cancellation reached it: then what
  // it carried counts. The cancellation waits until the call has been made
  // (a thread just started may not have made it yet), within the bound.
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(kCancelTimeoutMs);
  bool cancelled = false;
  for (;;) {
    if (!cancelled && record->issued) {
      CancelIoEx(file, &record->overlapped);
      cancelled = true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (call->WaitFor(cancelled ? static_cast<int>(std::max<long long>(left, 0)) : 1)) return call->result();
    if (left <= 0) break;
  }
  device.lost = true;
  return -1;
}

int WindowsHidPlatform::WriteReport(DeviceHandleId device, const Report& report) {
  Device* d = Find(device);
  if (!d || d->lost) return -1;
  // From the call's own bytes: it may outlive this one.
  auto record = std::make_shared<IoRecord>();
  record->bytes = report;
  const int written = Transfer(*d, record, true, kReplyTimeoutMs);
  return written > 0 ? written : -1;
}

int WindowsHidPlatform::ReadReport(DeviceHandleId device, Report& reply, int timeout_ms) {
  Device* d = Find(device);
  if (!d || d->lost) return -1;
  // ReadFile gives the report ID at byte 0, as the reply buffer keeps it.
  // Into the call's own bytes, copied out once it has ended with some.
  auto record = std::make_shared<IoRecord>();
  const int count = Transfer(*d, record, false, timeout_ms);
  if (count > 0) std::memcpy(reply.data(), record->bytes.data(), static_cast<std::size_t>(count));
  return count;
}

void WindowsHidPlatform::CloseDevice(DeviceHandleId device) {
  auto it = devices_.find(device);
  if (it == devices_.end()) return;
  if (it->second.lost) {
    abandoned_.push_back(std::move(it->second));  // a call may still be inside WriteFile with it
  } else {
    CloseHandle(it->second.file);
  }
  devices_.erase(it);
}

void WindowsHidPlatform::ReleaseInterfaceSet(InterfaceSetId set) {
  auto it = sets_.find(set);
  if (it == sets_.end()) return;
  SetupDiDestroyDeviceInfoList(it->second);
  sets_.erase(it);
}

std::unique_ptr<DeviceWatch> WindowsHidPlatform::WatchDevices(DeviceChangeListener listener) {
  return WatchHidInterfaces(std::move(listener));
}

}  // namespace kolvane
