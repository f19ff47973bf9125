#include "process_files.h"

namespace kolvane {

// Defined in this order in one unit: LogFiles is built first and destroyed
// last, SettingsFiles after it and before it.
IOFile LogFiles[2];
IOFile SettingsFiles[2];

}  // namespace kolvane
