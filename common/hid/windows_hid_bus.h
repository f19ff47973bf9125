#pragma once
// The HID bus on Windows: SetupAPI, hid.dll and kernel32, called for real.
//
// Enumeration lists the HID interface class's members in SetupAPI's
// member-index order, each with what hid.dll tells of it through a handle
// opened without access (as hidapi does): attributes, product string,
// serial number. Those are asked of the device itself, on a thread of their
// own and for at most a second per interface: one that does not answer in
// time is left out of the list.
//
// Every record's size field is what this compiler says (sizeof), not a
// number written down for another one. Handles are opened overlapped, and
// each open device makes its ReadFile and WriteFile calls on a thread of its
// own (DeviceThread; a driver may hold the call itself, not only its
// completion, while a device takes no report: wine's HID stack then holds
// every device's calls). The thread waits for the call's completion at most
// its time-out, then cancels it (CancelIoEx) and waits for it to end; its
// caller waits kCancelWaitMs more and then gives the device up. A call that
// completes during the cancellation counts: a reply that lands then is
// taken. The call's record and bytes are the device's own, never reused
// while a call may still use them.
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "device_thread.h"
#include "hid_bus.h"

namespace kolvane {

class WindowsHidBus : public HidBus {
 public:
  // How long the caller of a cancelled call waits for it to end.
  static constexpr int kCancelWaitMs = 250;

  WindowsHidBus() = default;
  ~WindowsHidBus() override;
  WindowsHidBus(const WindowsHidBus&) = delete;
  WindowsHidBus& operator=(const WindowsHidBus&) = delete;

  bool Enumerate(std::vector<HidDeviceInfo>& found) override;
  HidDevice Open(const std::string& path) override;
  int Write(HidDevice device, const HidReport& report, int timeout_ms) override;
  int Read(HidDevice device, HidReport& report, int timeout_ms) override;
  void Close(HidDevice device) override;
  // A device notification for the HID interface class.
  std::unique_ptr<DeviceWatch> Watch(DeviceChangeListener listener) override;

 private:
  struct Io;
  // ReadFile (or WriteFile) of the device's bytes on its thread, waited for
  // at most `timeout_ms`, then cancelled. The record once the call has
  // ended, its result the byte count (0 when it was cancelled, -1 on
  // failure); null when it did not end (the device is then lost for good),
  // or was not made; `outcome` says which.
  Io* Transfer(HidDevice device, const HidReport* bytes, bool write, int timeout_ms,
               DeviceThread::Outcome& outcome);

  OpenDevices<Io> devices_;
};

}  // namespace kolvane
