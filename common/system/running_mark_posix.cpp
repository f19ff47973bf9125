// Nothing marks a running program on POSIX: see running_mark.h.
#include "running_mark.h"

namespace kolvane {

void HoldRunningMark() {}

}  // namespace kolvane
