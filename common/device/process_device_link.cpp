#include "process_device_link.h"

#include "simulated_hid_platform.h"

namespace kolvane {
namespace {

struct ProcessDevices {
  // Declared in this order so the link goes before the platform it uses.
  std::unique_ptr<HidPlatform> platform;
  std::unique_ptr<DeviceLink> link;
};

// Never destroyed: an operation left behind at exit (a supply that stopped
// answering during the last Stop) may still be inside the link while the
// process ends; the system closes what it holds.
ProcessDevices& Devices() {
  static ProcessDevices* const devices = new ProcessDevices;
  return *devices;
}

}  // namespace

void InstallProcessPlatform(std::unique_ptr<HidPlatform> platform) {
  ProcessDevices& d = Devices();
  d.link.reset();
  d.platform = std::move(platform);
  d.link = std::make_unique<DeviceLink>(*d.platform);
}

DeviceLink& ProcessDeviceLink() {
  // Until a program chooses, an empty bus: nothing is found, nothing is sent.
  if (!Devices().link) InstallProcessPlatform(std::make_unique<SimulatedHidPlatform>());
  return *Devices().link;
}

HidPlatform& ProcessPlatform() {
  ProcessDeviceLink();
  return *Devices().platform;
}

}  // namespace kolvane
