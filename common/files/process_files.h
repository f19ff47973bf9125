#pragma once
// The process-wide file objects: element n serves channel index n.
#include "io_file.h"

namespace kolvane {

extern IOFile LogFiles[2];
extern IOFile SettingsFiles[2];

}  // namespace kolvane
