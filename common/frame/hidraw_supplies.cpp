/*
 * Backs the program with a Linux HID bus, no menu and a constant pace of 1.
 */
#include "linux_hid_bus.h"
#include "program_supplies.h"

namespace kolvane {

const char kWindowTitleSuffix[] = "";

std::unique_ptr<HidBus> MakeProgramBus() { return std::make_unique<LinuxHidBus>(); }

void AddSuppliesMenu(StationFrame&) {}

int ProgramPace() { return 1; }

}  // namespace kolvane
