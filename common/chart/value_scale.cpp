#include "value_scale.h"

#include <algorithm>
#include <cmath>

namespace kolvane {
namespace {

// A step of 1, 2 or 5 times a power of ten, at least `rough`.
double NiceStep(double rough) {
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= rough * (1 - 1e-9)) return m * power;
  }
  return 10.0 * power;
}

}  // namespace

ValueScale ScaleFor(double largest, double resolution) {
  const double step = std::max(resolution, NiceStep(std::max(largest, resolution) / 4));
  return {step, step * (std::floor(largest / step + 1e-9) + 1)};
}

}  // namespace kolvane
