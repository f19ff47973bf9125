#pragma once
// What the device link needs from the operating system: thirteen calls, one
// operation each, so that every branch of discovery and of the exchange can be
// driven from a test. Implementations: HidapiPlatform (hidraw on Linux) and
// SimulatedHidPlatform (tests and the demo programs).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "device_watch.h"
#include "report.h"

namespace kolvane {

// Discovery looks at member indexes 0..126 of the interface set and no further.
constexpr int kMemberIndexLimit = 127;
// A device path has room for 251 characters and its NUL: the 256-byte detail
// buffer less its 4-byte size field.
constexpr std::size_t kDevicePathCapacity = 252;
// The product string buffer: 256 bytes, 128 UTF-16 code units with the NUL.
constexpr std::size_t kProductStringUnits = 128;

using HidClassId = std::uint32_t;
using InterfaceSetId = int;
using DeviceHandleId = int;
constexpr InterfaceSetId kNoInterfaceSet = -1;
constexpr DeviceHandleId kNoDeviceHandle = -1;

// What tells one supply output from another across unplugging and
// re-enumeration: the USB device's serial-number string where it has one,
// else the physical port it sits in; and in both cases the interface number,
// since one supply may carry both outputs as two interfaces of one USB device
// with one serial number.
struct DeviceIdentity {
  std::string serial;  // UTF-8; empty when the device has none
  std::string port;    // the port path, as the system names it
  int interface_number = -1;

  // Known well enough to be told from another output.
  bool Known() const { return !serial.empty() || !port.empty(); }
};

// Same output: both serial numbers and interface numbers agree; or, where
// neither device has a serial number, both ports and interface numbers.
inline bool SameOutput(const DeviceIdentity& a, const DeviceIdentity& b) {
  if (!a.Known() || !b.Known() || a.interface_number != b.interface_number) return false;
  if (!a.serial.empty() || !b.serial.empty()) return a.serial == b.serial;
  return a.port == b.port;
}

class HidPlatform {
 public:
  virtual ~HidPlatform() = default;

  // 1. The HID interface class, which the next two calls take.
  virtual HidClassId HidClass() = 0;
  // 2. The set of HID interfaces present now, or kNoInterfaceSet.
  virtual InterfaceSetId OpenInterfaceSet(HidClassId hid_class) = 0;
  // 3. True when an interface exists at this member index.
  virtual bool EnumerateInterface(InterfaceSetId set, HidClassId hid_class, int member_index) = 0;
  // 4. The interface's device path, NUL-terminated; false when it cannot be
  //    had, also when it does not fit.
  virtual bool GetInterfacePath(InterfaceSetId set, int member_index,
                                char (&path)[kDevicePathCapacity]) = 0;
  // 5. Opens the path for reading and writing, or kNoDeviceHandle.
  virtual DeviceHandleId OpenDevice(const char* path) = 0;
  // 6. True when the device's HID attributes can be had.
  virtual bool GetAttributes(DeviceHandleId device) = 0;
  // 7. The product string as NUL-terminated UTF-16, cut to fit; false on failure.
  virtual bool GetProductString(DeviceHandleId device,
                                char16_t (&product)[kProductStringUnits]) = 0;
  // 8. Writes the 65-byte report; the count written, or -1 on failure.
  virtual int WriteReport(DeviceHandleId device, const Report& report) = 0;
  // 9. Reads one input report into `reply` laid out as on the wire (report ID
  //    at byte 0). Waits at most `timeout_ms`. The count read (> 0), 0 when no
  //    report came in time, -1 on failure.
  virtual int ReadReport(DeviceHandleId device, Report& reply, int timeout_ms) = 0;
  // 10. Closes a device handle.
  virtual void CloseDevice(DeviceHandleId device) = 0;
  // 11. Releases the interface set.
  virtual void ReleaseInterfaceSet(InterfaceSetId set) = 0;
  // 12. The identity of an open device; fields that cannot be had stay
  //     empty (-1 for the interface number).
  virtual DeviceIdentity GetIdentity(DeviceHandleId device) = 0;
  // 13. Starts telling `listener` of HID interfaces that come or go; null
  //     where the system cannot tell (the caller then looks on its own).
  virtual std::unique_ptr<DeviceWatch> WatchDevices(DeviceChangeListener listener) = 0;
};

}  // namespace kolvane
