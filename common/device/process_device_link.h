#pragma once
// The one device link of the process, over the platform that the program
// chose at start: hidraw for the programs, simulated supplies for the demos
// and tests.
#include <memory>

#include "device_link.h"
#include "hid_platform.h"

namespace kolvane {

// Replaces the platform; the previous link is closed and released first.
void InstallProcessPlatform(std::unique_ptr<HidPlatform> platform);
DeviceLink& ProcessDeviceLink();
HidPlatform& ProcessPlatform();

}  // namespace kolvane
