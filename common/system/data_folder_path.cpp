// The data folder of one executable, compiled into it with -DKOLVANE_DATA_DIR.
#include "data_paths.h"

namespace kolvane {

const char kDataFolderPath[] = KOLVANE_DATA_DIR;

}  // namespace kolvane
