#pragma once
// What a station works with, made once at start and handed to it:
// the supplies (the HID platform and the device link over it) and the file
// layer its settings reads and log appends go through. Held by shared
// pointers: an operation left behind at exit (a supply or a share that never
// answered) keeps what it uses alive while the process ends.
#include <memory>

#include "device_link.h"
#include "hid_platform.h"
#include "io_file.h"

namespace kolvane {

struct Supplies {
  explicit Supplies(std::unique_ptr<HidPlatform> bus) : platform(std::move(bus)), link(*platform) {}
  // In this order: the link goes before the platform it uses.
  std::unique_ptr<HidPlatform> platform;
  DeviceLink link;
};

struct ProgramServices {
  std::shared_ptr<Supplies> supplies;
  std::shared_ptr<IOFile> files;
};

// The supplies on `platform`, and the system's own files.
ProgramServices MakeProgramServices(std::unique_ptr<HidPlatform> platform);

}  // namespace kolvane
