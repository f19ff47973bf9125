#pragma once
// HID interfaces that come and go, as Windows announces them: a device
// notification for the HID interface class (RegisterDeviceNotification) on
// a message-only window of the watch's own thread, which waits in
// GetMessage: nothing runs while nothing changes.
#include <memory>

#include "device_watch.h"

namespace kolvane {

// Null when the window or the notification cannot be had.
std::unique_ptr<DeviceWatch> WatchHidInterfaces(DeviceChangeListener listener);

}  // namespace kolvane
