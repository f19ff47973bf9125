#pragma once
// How many threads this process runs now, as the system counts them.
#include <chrono>
#include <thread>

namespace kolvane::testing {

int ThreadCount();

// Waits (at most 5 s) until the process runs `count` threads; true once it does.
inline bool WaitForThreadCount(int count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ThreadCount() != count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kolvane::testing
