#include "device_thread.h"

#include <chrono>

namespace kolvane {

DeviceThread::DeviceThread(std::function<void()> close) : state_(std::make_shared<State>()) {
  state_->close = std::move(close);
  thread_ = std::thread([state = state_] { Run(state); });
}

DeviceThread::~DeviceThread() {
  bool stuck;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->given_up = true;
    stuck = state_->stuck;
    state_->wake.notify_one();
  }
  // A stuck thread holds what it uses through its own share of the state.
  if (stuck) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void DeviceThread::Run(const std::shared_ptr<State>& state) {
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&state] { return state->call || state->given_up; });
    if (state->call) {
      std::function<void()> call = std::move(state->call);
      state->call = nullptr;
      ++state->taken;
      state->ended.notify_all();  // the caller's bound starts now
      lock.unlock();
      call();
      lock.lock();
      ++state->done;
      state->ended.notify_all();
      continue;
    }
    std::function<void()> close = std::move(state->close);
    lock.unlock();
    if (close) close();
    return;
  }
}

DeviceThread::Outcome DeviceThread::Call(std::function<void()> call, int bound_ms) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (state_->stuck) return Outcome::kStuck;
  state_->call = std::move(call);
  const std::uint64_t ticket = ++state_->given;
  state_->wake.notify_one();
  // The bound counts from when the thread takes the call: a thread the
  // system has not run yet (a busy machine) is no call that never ends. One
  // not taken even after kTakeBoundMs is taken back, never made: nothing of
  // it reaches the device, later or ever, and the device is not stuck.
  if (!state_->ended.wait_for(lock, std::chrono::milliseconds(kTakeBoundMs),
                              [this, ticket] { return state_->taken >= ticket; })) {
    state_->call = nullptr;
    --state_->given;
    return Outcome::kNotTaken;
  }
  const bool ended = state_->ended.wait_for(lock, std::chrono::milliseconds(bound_ms < 0 ? 0 : bound_ms),
                                            [this, ticket] { return state_->done >= ticket; });
  if (!ended) state_->stuck = true;
  return ended ? Outcome::kEnded : Outcome::kNotEnded;
}

bool DeviceThread::Stuck() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->stuck;
}

}  // namespace kolvane
