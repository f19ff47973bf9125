#pragma once
// The device link's platform calls on Windows: SetupAPI, hid.dll and kernel32,
// called for real.
//
// Every record's size field is what this compiler says (sizeof), not a
// number written down for another one. Handles are opened overlapped, and
// every wait is bounded: each ReadFile or WriteFile is made on a thread of
// its own (a driver may hold the call itself, not only its completion, while
// a device takes no report: wine's HID stack then holds every device's
// calls) and waited for at most its time-out, then cancelled (CancelIoEx)
// and waited for at most kCancelTimeoutMs more. A call that completes during
// the cancellation counts: a reply that lands then is taken. A call that
// does not end even then leaves its device lost: every later call on it
// fails at once, and its handle and the call's record and buffer are never
// reused or freed (the system may still use them), not even when the device
// is closed by Find USB Devices.
#include <windows.h>
// After windows.h: the SetupAPI declarations need its types.
#include <setupapi.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bounded_call.h"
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
  DeviceIdentity GetIdentity(DeviceHandleId device) override;
  // A device notification for the HID interface class.
  std::unique_ptr<DeviceWatch> WatchDevices(DeviceChangeListener listener) override;

 private:
  // What one overlapped call uses: its record, the event the record names
  // and the bytes it reads into or writes from. Shared with the call's
  // thread, which keeps it for as long as the call lasts.
  struct IoRecord {
    IoRecord();
    ~IoRecord();
    OVERLAPPED overlapped{};
    HANDLE done = nullptr;  // manual-reset
    Report bytes{};
    // Set once ReadFile or WriteFile has come back: only then can the call
    // be cancelled.
    std::atomic<bool> issued{false};
  };
  struct Device {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool lost = false;  // a call on it never ended
    std::string path;
  };
  // ReadFile (or WriteFile) of `record` on `device`, on a thread of its own,
  // waited for at most `timeout_ms` and then cancelled; the byte count, 0
  // when it was cancelled, -1 on failure or when it never ended (`device`
  // is then lost).
  static int Transfer(Device& device, const std::shared_ptr<IoRecord>& record, bool write, int timeout_ms);
  Device* Find(DeviceHandleId device);

  GUID hid_class_{};
  std::map<InterfaceSetId, HDEVINFO> sets_;
  std::map<DeviceHandleId, Device> devices_;
  // Lost devices closed by the link: their handles, for good.
  std::vector<Device> abandoned_;
  InterfaceSetId next_set_ = 1;
  DeviceHandleId next_device_ = 1;
};

}  // namespace kolvane
