#include "hidapi_platform.h"
#include "program_platform.h"

namespace kolvane {

const char kWindowTitleSuffix[] = "";

std::unique_ptr<HidPlatform> MakeProgramPlatform() { return std::make_unique<HidapiPlatform>(); }

void AddPlatformMenu(StationFrame&) {}

}  // namespace kolvane
