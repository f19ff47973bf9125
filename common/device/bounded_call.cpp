/*
 * Runs a function on a detached thread and hands its result over through a record guarded by a
 * mutex.
 */
#include "bounded_call.h"

#include <chrono>
#include <thread>

namespace kolvane {

std::shared_ptr<BoundedCall> BoundedCall::Start(std::function<int()> call) {
  auto record = std::make_shared<BoundedCall>();
  // The thread holds its own reference, so the record outlives a caller that gave up waiting.
  std::thread([record, call = std::move(call)] {
    const int result = call();
    std::lock_guard<std::mutex> lock(record->mutex_);
    record->result_ = result;
    record->ended_ = true;
    record->ended_signal_.notify_all();
  }).detach();
  return record;
}

bool BoundedCall::WaitFor(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers a call that ended before the wait began, and spurious wakeups.
  return ended_signal_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return ended_; });
}

bool BoundedCall::Ended() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

}  // namespace kolvane
