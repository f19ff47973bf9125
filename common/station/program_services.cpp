#include "program_services.h"

namespace kolvane {

ProgramServices MakeProgramServices(std::unique_ptr<HidPlatform> platform) {
  return {std::make_shared<Supplies>(std::move(platform)), std::make_shared<IOFile>()};
}

}  // namespace kolvane
