/*
 * Gives the program a new Windows HID bus, owned by the caller, and no menu.
 */
#include "program_platform.h"
#include "windows_hid_bus.h"

namespace kolvane {

const char kWindowTitleSuffix[] = "";

std::unique_ptr<HidBus> MakeProgramPlatform() { return std::make_unique<WindowsHidBus>(); }

void AddPlatformMenu(StationFrame&) {}

}  // namespace kolvane
