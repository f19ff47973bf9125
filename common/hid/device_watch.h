#pragma once
// Word from the system that an HID interface came or went: udev's monitor
// on Linux, a device notification for the HID interface class on Windows,
// the simulated bus's own plugging. It costs nothing while nothing changes:
// the watch waits in the system until something does.
#include <functional>
#include <string>

namespace kolvane {

struct DeviceChange {
  enum class Kind { kArrived, kGone };
  Kind kind;
  // The interface's device path as discovery lists it (on Windows in
  // whatever case the system gives it).
  std::string path;
};

// Called on the watch's own thread (or the bus's caller for the simulated
// bus): it must only hand the change on, never wait.
using DeviceChangeListener = std::function<void(const DeviceChange&)>;

// The listener is told of changes while the watch lives; once the watch is
// destroyed, it is not called again.
class DeviceWatch {
 public:
  virtual ~DeviceWatch() = default;
};

}  // namespace kolvane
