#pragma once
// hidraw nodes that come and go, as udev's monitor announces them: after
// udev has applied its rules, so that a node announced is one the program
// may open. A thread of its own waits in poll() on the monitor and on a
// stop signal: nothing runs while nothing changes.
#include <memory>

#include "device_watch.h"

namespace kolvane {

// Null when udev's monitor cannot be had (no udev, no netlink).
std::unique_ptr<DeviceWatch> WatchHidrawNodes(DeviceChangeListener listener);

}  // namespace kolvane
