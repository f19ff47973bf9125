#include "windows_hid_platform.h"

#include <cstddef>
#include <cstring>

// mingw-w64's hidsdi.h declares the hid.dll calls without C linkage.
extern "C" {
#include <hidsdi.h>
}

namespace kolvane {

WindowsHidPlatform::~WindowsHidPlatform() {
  for (auto& [id, device] : devices_) {
    CloseHandle(device.io_done);
    CloseHandle(device.file);
  }
  for (auto& [id, set] : sets_) SetupDiDestroyDeviceInfoList(set);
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
  const HANDLE io_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!io_done) {
    CloseHandle(file);
    return kNoDeviceHandle;
  }
  const DeviceHandleId id = next_device_++;
  devices_[id] = {file, io_done};
  return id;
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

OVERLAPPED WindowsHidPlatform::Fresh(Device& device) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = device.io_done;
  ResetEvent(device.io_done);
  return overlapped;
}

int WindowsHidPlatform::Finish(Device& device, BOOL started, OVERLAPPED& overlapped, DWORD timeout_ms) {
  if (!started && GetLastError() != ERROR_IO_PENDING) return -1;
  DWORD count = 0;
  if (WaitForSingleObject(overlapped.hEvent, timeout_ms) != WAIT_OBJECT_0) {
    CancelIo(device.file);
    // The cancelled call ends before the record is reused.
    GetOverlappedResult(device.file, &overlapped, &count, TRUE);
    return 0;
  }
  if (!GetOverlappedResult(device.file, &overlapped, &count, FALSE)) return -1;
  return static_cast<int>(count);
}

int WindowsHidPlatform::WriteReport(DeviceHandleId device, const Report& report) {
  Device* d = Find(device);
  if (!d) return -1;
  OVERLAPPED overlapped = Fresh(*d);
  const BOOL started = WriteFile(d->file, report.data(), static_cast<DWORD>(report.size()), nullptr, &overlapped);
  const int written = Finish(*d, started, overlapped, INFINITE);
  return written == 0 ? -1 : written;
}

int WindowsHidPlatform::ReadReport(DeviceHandleId device, Report& reply, int timeout_ms) {
  Device* d = Find(device);
  if (!d) return -1;
  // ReadFile gives the report ID at byte 0, as the reply buffer keeps it.
  OVERLAPPED overlapped = Fresh(*d);
  const BOOL started = ReadFile(d->file, reply.data(), static_cast<DWORD>(reply.size()), nullptr, &overlapped);
  return Finish(*d, started, overlapped, static_cast<DWORD>(timeout_ms < 0 ? 0 : timeout_ms));
}

void WindowsHidPlatform::CloseDevice(DeviceHandleId device) {
  auto it = devices_.find(device);
  if (it == devices_.end()) return;
  CloseHandle(it->second.io_done);
  CloseHandle(it->second.file);
  devices_.erase(it);
}

void WindowsHidPlatform::ReleaseInterfaceSet(InterfaceSetId set) {
  auto it = sets_.find(set);
  if (it == sets_.end()) return;
  SetupDiDestroyDeviceInfoList(it->second);
  sets_.erase(it);
}

}  // namespace kolvane
