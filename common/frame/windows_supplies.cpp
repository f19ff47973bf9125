/*
 * Gives the program the Windows HID bus, no menu and a fixed pace of 1.
 */
#include "program_supplies.h"
#include "windows_hid_bus.h"

namespace kolvane {

const char kWindowTitleSuffix[] = "";

std::unique_ptr<HidBus> MakeProgramBus() { return std::make_unique<WindowsHidBus>(); }

void AddSuppliesMenu(StationFrame&) {}

int ProgramPace() { return 1; }

}  // namespace kolvane
