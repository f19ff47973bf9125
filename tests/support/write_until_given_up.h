#pragma once
// Writes a report again and again to a device whose other end stopped
// reading, straight to the bus (no wait for replies), until the bus gives
// the device up: the node's buffer takes reports until it is full, then a
// write would wait for good. Each write is given `timeout_ms` and must come
// back within `bound_ms`.
#include <gtest/gtest.h>

#include <chrono>

#include "hid_bus.h"

namespace kolvane::testing {

struct WritesToAHungDevice {
  int taken = 0;          // writes that went into the buffer
  bool given_up = false;  // a write failed at last
};

inline WritesToAHungDevice WriteUntilGivenUp(HidBus& bus, HidDevice device, const HidReport& report,
                                             int timeout_ms, int bound_ms) {
  using Clock = std::chrono::steady_clock;
  WritesToAHungDevice writes;
  while (!writes.given_up && writes.taken < 5000) {
    const auto start = Clock::now();
    writes.given_up = bus.Write(device, report, timeout_ms) < 0;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LT(took.count(), bound_ms) << "write " << writes.taken;
    if (!writes.given_up) ++writes.taken;
  }
  return writes;
}

}  // namespace kolvane::testing
