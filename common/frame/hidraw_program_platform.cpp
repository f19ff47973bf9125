/*
 * Backs the program with a Linux HID bus, an empty suffix and no menu.
 */
#include "linux_hid_bus.h"
#include "program_platform.h"

namespace kolvane {

const char kWindowTitleSuffix[] = "";

std::unique_ptr<HidBus> MakeProgramPlatform() { return std::make_unique<LinuxHidBus>(); }

void AddPlatformMenu(StationFrame&) {}

}  // namespace kolvane
