#include "log_sync.h"

namespace kolvane {

void LogSync::Sync(IOFile& file, const FixedPath& path, Clock::time_point now, bool any_age) {
  if (!dirty_) return;
  if (!any_age && synced_ && now - last_ < kSpacing) return;
  if (file.SyncFile(path) == AppendResult::kHeld) return;
  dirty_ = false;
  synced_ = true;
  last_ = now;
}

}  // namespace kolvane
