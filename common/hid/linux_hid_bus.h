#pragma once
// The HID bus on Linux, through hidapi's hidraw backend.
//
// Enumeration lists each device path once, in natural path order (hidraw2
// before hidraw10), with the product strings taken under a UTF-8 character
// type so that a non-ASCII product string is not lost.
//
// Each open device makes its writes and reads on a thread of its own
// (DeviceThread). hidraw's write waits for the USB transfer (up to 5 s on
// real hardware, for good on a node whose other end stopped reading); the
// caller waits for it only as long as it asked. A read ends by its own
// time-out; its caller allows it kReadGraceMs more before it counts as never
// ending.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "device_thread.h"
#include "hid_bus.h"

namespace kolvane {

class LinuxHidBus : public HidBus {
 public:
  // How much longer than its time-out a read may take before its device is
  // given up: hidapi's wait has ended by then unless the call is held.
  static constexpr int kReadGraceMs = 250;

  LinuxHidBus();
  ~LinuxHidBus() override;
  LinuxHidBus(const LinuxHidBus&) = delete;
  LinuxHidBus& operator=(const LinuxHidBus&) = delete;

  bool Enumerate(std::vector<HidDeviceInfo>& found) override;
  HidDevice Open(const std::string& path) override;
  int Write(HidDevice device, const HidReport& report, int timeout_ms) override;
  int Read(HidDevice device, HidReport& report, int timeout_ms) override;
  void Close(HidDevice device) override;
  // udev's monitor of hidraw nodes.
  std::unique_ptr<DeviceWatch> Watch(DeviceChangeListener listener) override;

 private:
  struct Io;

  OpenDevices<Io> devices_;
};

}  // namespace kolvane
