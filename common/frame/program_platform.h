#pragma once
// The HID platform a program runs on, chosen when it is linked: hidraw for
// the programs, two simulated supplies for the demo programs.
#include <memory>

#include "hid_platform.h"

namespace kolvane {

std::unique_ptr<HidPlatform> MakeProgramPlatform();

}  // namespace kolvane
