#pragma once
// The device link's platform calls on Windows: SetupAPI, hid.dll and kernel32,
// called for real.
//
// Every record's size field is what this compiler says (sizeof), not a
// number written down for another one. Handles are opened overlapped, so the
// wait for a reply is bounded: an overlapped ReadFile, a wait on its event,
// and CancelIo when the time is up.
#include <windows.h>
// After windows.h: the SetupAPI declarations need its types.
#include <setupapi.h>

#include <map>

#include "hid_platform.h"

namespace kolvane {

class WindowsHidPlatform : public HidPlatform {
 public:
  WindowsHidPlatform() = default;
  ~WindowsHidPlatform() override;
  WindowsHidPlatform(const WindowsHidPlatform&) = delete;
  WindowsHidPlatform& operator=(const WindowsHidPlatform&) = delete;

  HidClassId HidClass() override;
  InterfaceSetId OpenInterfaceSet(HidClassId hid_class) override;
  bool EnumerateInterface(InterfaceSetId set, HidClassId hid_class, int member_index) override;
  bool GetInterfacePath(InterfaceSetId set, int member_index,
                        char (&path)[kDevicePathCapacity]) override;
  DeviceHandleId OpenDevice(const char* path) override;
  bool GetAttributes(DeviceHandleId device) override;
  bool GetProductString(DeviceHandleId device, char16_t (&product)[kProductStringUnits]) override;
  int WriteReport(DeviceHandleId device, const Report& report) override;
  int ReadReport(DeviceHandleId device, Report& reply, int timeout_ms) override;
  void CloseDevice(DeviceHandleId device) override;
  void ReleaseInterfaceSet(InterfaceSetId set) override;

 private:
  struct Device {
    HANDLE file;
    HANDLE io_done;  // manual-reset event of the overlapped calls
  };
  // An overlapped record on the device's event, the event reset.
  static OVERLAPPED Fresh(Device& device);
  // Waits for an overlapped call at most `timeout_ms` (INFINITE for writes);
  // the byte count, 0 on time-out (the call is cancelled), -1 on failure.
  int Finish(Device& device, BOOL started, OVERLAPPED& overlapped, DWORD timeout_ms);
  Device* Find(DeviceHandleId device);

  GUID hid_class_{};
  std::map<InterfaceSetId, HDEVINFO> sets_;
  std::map<DeviceHandleId, Device> devices_;
  InterfaceSetId next_set_ = 1;
  DeviceHandleId next_device_ = 1;
};

}  // namespace kolvane
