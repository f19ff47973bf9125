#pragma once
// The settings readings as the files' thread hands them to the supplies'
// thread. A reading that repeats the last one handed over (the usual case:
// the files change seldom, and are read twice a second) would change nothing
// there, so it is not handed over and that thread is not woken for it. A
// channel whose read gave no bytes is no news either: the engine keeps its
// last record then. After Find USB Devices the last letters start again
// from 'C', so the next reading is handed over whatever it holds.
#include <atomic>

#include "channel_engine.h"

namespace kolvane {

class SettingsHandOver {
 public:
  // Files' thread: whether `reading` is to be handed over.
  bool IsNews(const SettingsReading& reading);
  // Files' thread: `reading` was handed over (queued for the engine).
  void HandedOver(const SettingsReading& reading);
  // Any thread: the next reading is news.
  void Forget() { forget_ = true; }

 private:
  SettingsReading last_;
  std::atomic<bool> forget_{false};
};

}  // namespace kolvane
