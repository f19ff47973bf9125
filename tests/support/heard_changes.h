#pragma once
// What a device watch told, kept for a test to wait on.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "device_watch.h"

namespace kolvane::testing {

class HeardChanges {
 public:
  DeviceChangeListener Listener() {
    return [this](const DeviceChange& change) {
      std::lock_guard<std::mutex> lock(mutex_);
      changes_.push_back(change);
      told_.notify_all();
    };
  }

  // Waits until a change of `kind` whose path holds `part` (in any case) was
  // heard, at most `bound`; its path, or empty.
  std::string WaitFor(DeviceChange::Kind kind, const std::string& part,
                      std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    std::string found;
    std::unique_lock<std::mutex> lock(mutex_);
    told_.wait_for(lock, bound, [&] {
      for (const DeviceChange& c : changes_) {
        if (c.kind == kind && Lower(c.path).find(Lower(part)) != std::string::npos) found = c.path;
      }
      return !found.empty();
    });
    return found;
  }

 private:
  static std::string Lower(std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  }

  std::mutex mutex_;
  std::condition_variable told_;
  std::vector<DeviceChange> changes_;
};

}  // namespace kolvane::testing
