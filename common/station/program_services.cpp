/*
 * Moves the bus into shared supplies, which own it from then on.
 */
#include "program_services.h"

namespace kolvane {

ProgramServices MakeProgramServices(std::unique_ptr<HidBus> bus) {
  return {std::make_shared<Supplies>(std::move(bus)), std::make_shared<IOFile>(), ProgramDataPaths()};
}

}  // namespace kolvane
