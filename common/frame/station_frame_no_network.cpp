// The frame where the network is not built: no publisher, no Network menu.
#include "station_frame.h"

namespace kolvane {

void StationFrame::StartNetwork() {}
void StationFrame::StopNetwork() {}
void StationFrame::InstallNetworkMenu() {}

}  // namespace kolvane
