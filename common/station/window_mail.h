#pragma once
// The station's one way to the window: each call, from any thread, is
// carried to the window's thread by the poster and made there; once the
// window is detached, calls are dropped, so that work that ends after the
// window has gone touches nothing of it.
#include <functional>
#include <mutex>

#include "station_window.h"

namespace kolvane {

class WindowMail {
 public:
  WindowMail(StationWindow* window, WindowPoster post) : window_(window), post_(std::move(post)) {}

  // Any thread: `call` is made on the window's thread, later; dropped once
  // detached.
  void Send(std::function<void(StationWindow&)> call);
  // Window's thread, before the window goes: every later Send is dropped.
  void Detach();

 private:
  std::mutex mutex_;
  StationWindow* window_;
  WindowPoster post_;
};

}  // namespace kolvane
