#pragma once
// A gate that calls wait at while it is closed, as a supply whose firmware
// hung or a share that stalls holds them. The wait is bounded (10 s) so that
// a test that forgets to open the gate fails instead of hanging.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kolvane::testing {

class Gate {
 public:
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  // Calls waiting at the gate now.
  int Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }
  // Waits (at most 10 s) until `count` calls wait at the gate; true if so.
  bool WaitForWaiting(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ >= count; });
  }
  // Returns once the gate is open (or after the bound).
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    arrived_.notify_all();
    opened_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    --waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  std::condition_variable arrived_;
  bool open_ = true;
  int waiting_ = 0;
};

}  // namespace kolvane::testing
