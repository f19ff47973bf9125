#pragma once
// The HID bus a program runs on, chosen when it is linked: hidraw for
// the programs, two simulated supplies for the demo programs.
#include <memory>

#include "hid_bus.h"

namespace kolvane {

std::unique_ptr<HidBus> MakeProgramBus();

class StationFrame;
// What the supplies add to the main window: for a demo, a Demo menu that
// unplugs its simulated supplies and plugs them in again; nothing for a
// program on real supplies.
void AddSuppliesMenu(StationFrame& frame);

// Ends the main window's title: empty for a program on real supplies,
// " (simulated)" for a demo, so nobody takes a simulated reading for a real one.
extern const char kWindowTitleSuffix[];

}  // namespace kolvane
