#include "log_sync.h"

#include <algorithm>
#include <utility>

namespace kolvane {

void LogSync::Written(const FixedPath& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool marked = std::any_of(written_.begin(), written_.end(),
                                  [&path](const FixedPath& p) { return p.text == path.text; });
  if (!marked) written_.push_back(path);
}

void LogSync::SyncWritten() {
  std::vector<FixedPath> written;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written.swap(written_);
  }
  for (const FixedPath& path : written) {
    if (file_.SyncFile(path) == AppendResult::kHeld) Written(path);
  }
}

}  // namespace kolvane
