#include "window_mail.h"

#include <utility>

namespace kolvane {

void WindowMail::Send(std::function<void(StationWindow&)> call) {
  // Under the lock: the window cannot go while its call is being posted, and
  // a call still waiting when it goes goes with it.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!window_) return;
  post_([window = window_, call = std::move(call)] { call(*window); });
}

void WindowMail::Detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = nullptr;
}

}  // namespace kolvane
