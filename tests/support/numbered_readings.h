#pragma once
// Readings a test tells apart by their number, and the lines they make in a
// log.
#include <cstdint>
#include <string>

#include "reading.h"
#include "reading_text.h"

namespace kolvane::testing {

// Reading n of a run: n counts of current (0.00n mA), n V, status 3.
inline Reading TheReading(int n) {
  Reading reading;
  reading.current_counts = static_cast<std::uint16_t>(n);
  reading.voltage = static_cast<std::uint16_t>(n);
  reading.status = 3;
  return reading;
}
// The log's lines of readings `from` to `to`.
inline std::string Lines(int from, int to) {
  std::string out;
  for (int n = from; n <= to; ++n) {
    char line[kMeasurementLineCapacity];
    out.append(line, FormatMeasurementLine(line, TheReading(n)));
  }
  return out;
}

}  // namespace kolvane::testing
