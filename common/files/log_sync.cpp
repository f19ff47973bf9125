#include "log_sync.h"

#include <algorithm>
#include <utility>

namespace kolvane {

void LogSync::Written(const FixedPath& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  MarkLocked(path);
}

void LogSync::MarkLocked(const FixedPath& path) {
  const bool marked = std::any_of(written_.begin(), written_.end(),
                                  [&path](const FixedPath& p) { return p.text == path.text; });
  if (!marked) written_.push_back(path);
}

void LogSync::RemoveOnceSynced(const FixedPath& log, const FixedPath& taken) {
  // Both at once: the sync that takes the one takes the other.
  std::lock_guard<std::mutex> lock(mutex_);
  MarkLocked(log);
  removals_.push_back(Removal{log, taken});
}

void LogSync::SyncWritten() {
  std::vector<FixedPath> written;
  std::vector<Removal> removals;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written.swap(written_);
    removals.swap(removals_);
  }
  std::vector<wxString> synced;
  for (const FixedPath& path : written) {
    const AppendResult result = file_.SyncFile(path);
    if (result == AppendResult::kWritten) synced.push_back(path.text);
    if (result == AppendResult::kHeld) Written(path);
  }
  for (const Removal& removal : removals) {
    // A file that could not be removed (reported) is found by a later
    // start, which tells from the log that its lines are in.
    if (std::find(synced.begin(), synced.end(), removal.log.text) != synced.end()) {
      file_.RemoveFile(removal.taken);
      continue;
    }
    // Not synced: it waits for the next sync of its log (held: marked
    // again above; failed: the next line that goes in marks it).
    std::lock_guard<std::mutex> lock(mutex_);
    removals_.push_back(removal);
  }
}

}  // namespace kolvane
