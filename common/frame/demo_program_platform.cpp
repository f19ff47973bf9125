/*
 * Runs the program on a simulated bus and supplies a matching title suffix.
 */
#include "program_platform.h"
#include "simulated_hid_platform.h"

namespace kolvane {

const char kWindowTitleSuffix[] = " (simulated)";

std::unique_ptr<HidPlatform> MakeProgramPlatform() { return MakeTwoSupplyBus(); }

}  // namespace kolvane
