#pragma once
// Holds the thread that calls Wait (a worker, inside a job of the test's)
// until the test opens the gate; every wait is bounded, so a test that fails
// never hangs.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kolvane::testing {

class ThreadGate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
  }
  // True once a thread waits at the gate (at most 10 s).
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return entered_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

}  // namespace kolvane::testing
