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

// How many times faster than real time the main window's timers run: the
// read period and the settings tick are divided by it (in whole
// milliseconds: 10 ms and 5 ms at 96). 1 for a program on real supplies;
// for a demo, KOLVANE_DEMO_PACE (1..200) when it is set, so that a
// benchmark puts a day of readings through the demo in a quarter of an
// hour (bench/soak.sh), else 1.
int ProgramPace();

}  // namespace kolvane
