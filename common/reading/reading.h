#pragma once
// One reading of a supply output: what the supply's reply to 'R' or 'S'
// carries, with the time it came. It keeps this one shape from the reply to
// every place it goes (the displays, the log, the chart, the CSV, and any
// listener of the station); reading_text.h turns it into text.
#include <chrono>
#include <cstdint>

namespace kolvane {

using WallClock = std::chrono::system_clock;

struct Reading {
  WallClock::time_point time;
  std::uint16_t current_counts = 0;  // 0.001 mA each
  std::uint16_t voltage = 0;         // V
  std::uint8_t status = 0;

  double CurrentMilliamps() const { return current_counts / 1000.0; }
};

}  // namespace kolvane
