#pragma once
// The HID interfaces of the system, in the shape of hidapi: list what is
// present, open a path, write a report, read one with a time-out, close, and
// hear of interfaces that come and go. Backends, one per file: LinuxHidBus
// (hidapi's hidraw backend), WindowsHidBus (SetupAPI, hid.dll, kernel32) and
// SimulatedHidBus (the tests and the demo programs, with failures on demand).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device_watch.h"
#include "hid_report.h"

namespace kolvane {

// What enumeration tells of one HID interface.
struct HidDeviceInfo {
  std::string path;  // what Open takes; empty when the system would not give it
  // The HID attributes (vendor and product ids) could be read.
  bool attributes = false;
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::u16string product_string;  // UTF-16; empty when it cannot be had
  std::string serial_number;      // UTF-8; empty when the device has none
  int interface_number = -1;      // of the USB device; -1 when not known
  std::string port;               // where the USB device sits, as the system names it; may be empty
};

// An open device, as Open gives it; kNoHidDevice for none.
using HidDevice = int;
constexpr HidDevice kNoHidDevice = -1;

// Calls on different devices may be made from different threads at once;
// calls on one device are made one at a time.
class HidBus {
 public:
  // Enumeration lists the interfaces at the system's first 127 places (its
  // member indexes 0..126) and no further.
  static constexpr int kEnumerationLimit = 127;

  virtual ~HidBus() = default;

  // The HID interfaces present now, in the system's order. False (and
  // nothing listed) when the system gives no list at all.
  virtual bool Enumerate(std::vector<HidDeviceInfo>& found) = 0;
  // Opens the interface at `path` for reading and writing, or kNoHidDevice.
  virtual HidDevice Open(const std::string& path) = 0;
  // What Write gives when the write was made and did not end in time: the
  // device is stuck from then on (every later call on it fails at once,
  // sending nothing), and the report may still reach it later.
  static constexpr int kWriteNotEnded = -2;

  // Writes the 65-byte report (report ID at byte 0), waiting at most
  // `timeout_ms` for the device to take it. The count written; 0 when
  // nothing was written and the device is not to blame (a busy machine did
  // not make the call in time); kWriteNotEnded; or -1 on failure (the device
  // went, or is stuck since an earlier call).
  virtual int Write(HidDevice device, const HidReport& report, int timeout_ms) = 0;
  // Reads one input report into `report`, laid out as on the wire (report ID
  // at byte 0), waiting at most `timeout_ms` for it. The count read (> 0), 0
  // when none came in time (or a busy machine did not make the call in
  // time), -1 on failure (also when the read did not end: as for a write,
  // the device is stuck from then on).
  virtual int Read(HidDevice device, HidReport& report, int timeout_ms) = 0;
  // Closes the device at once, or, while a call on it has not ended, once it
  // ends: a device is never closed under a call.
  virtual void Close(HidDevice device) = 0;
  // Starts telling `listener` of HID interfaces that come or go; null where
  // the system cannot tell (the caller then looks on its own).
  virtual std::unique_ptr<DeviceWatch> Watch(DeviceChangeListener listener) = 0;
};

}  // namespace kolvane
