#pragma once
// What a station works with, made once at start and handed to it:
// the supplies (the HID bus and the device link over it) and the file
// layer its settings reads and log appends go through. Held by shared
// pointers: an operation left behind at exit (a supply or a share that never
// answered) keeps what it uses alive while the process ends.
#include <memory>

#include "data_paths.h"
#include "device_link.h"
#include "hid_bus.h"
#include "io_file.h"

namespace kolvane {

struct Supplies {
  explicit Supplies(std::unique_ptr<HidBus> hid_bus) : bus(std::move(hid_bus)), link(*bus) {}
  // In this order: the link goes before the bus it uses.
  std::unique_ptr<HidBus> bus;
  DeviceLink link;
};

struct ProgramServices {
  std::shared_ptr<Supplies> supplies;
  std::shared_ptr<IOFile> files;
  DataPaths paths;  // the settings files and logs `files` reads and appends
};

// The supplies on `bus`, the system's own files, in the program's data
// folder.
ProgramServices MakeProgramServices(std::unique_ptr<HidBus> bus);

}  // namespace kolvane
