#pragma once
// A system call that may not come back (a write the kernel or a driver holds
// for as long as the device takes no report), made on a thread of its own so
// that its caller waits only as long as it chooses. The call keeps what it
// uses (its buffer, its records) alive through what it captures; a caller
// that gave up on it never frees or reuses those.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace kolvane {

class BoundedCall {
 public:
  // Starts `call` on a thread of its own; its result is an int.
  static std::shared_ptr<BoundedCall> Start(std::function<int()> call);

  // Waits at most `timeout_ms` for the call to end; true once it has.
  bool WaitFor(int timeout_ms);
  // The call's result; only once WaitFor gave true.
  int result() const { return result_; }
  bool Ended();

 private:
  std::mutex mutex_;
  std::condition_variable ended_signal_;
  bool ended_ = false;
  int result_ = -1;
};

}  // namespace kolvane
