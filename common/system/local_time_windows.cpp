// Windows' C runtime has no tm_gmtoff: the local time read back as if it
// were UTC (_mkgmtime) lies the offset ahead of `t`.
#include "local_time.h"

namespace kolvane {

long SystemUtcOffset(std::time_t t) {
  std::tm local{};
  if (localtime_s(&local, &t) != 0) return 0;
  return static_cast<long>(_mkgmtime(&local) - t);
}

}  // namespace kolvane
