// POSIX keeps the offset in the broken-down local time (tm_gmtoff).
#include "local_time.h"

namespace kolvane {

long SystemUtcOffset(std::time_t t) {
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace kolvane
