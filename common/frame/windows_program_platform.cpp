#include "program_platform.h"
#include "windows_hid_platform.h"

namespace kolvane {

const char kWindowTitleSuffix[] = "";

std::unique_ptr<HidPlatform> MakeProgramPlatform() { return std::make_unique<WindowsHidPlatform>(); }

void AddPlatformMenu(StationFrame&) {}

}  // namespace kolvane
