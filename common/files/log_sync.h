#pragma once
// When a log's lines are flushed to the disk. Each append opens and closes
// the file, and what it wrote may stay in the system's cache for many
// seconds: a power cut would take it. So the lines go to the disk within a
// second of going in, but not with every append, which would cost a disk
// write each when readings come fast: a log is synced when lines went in
// since its last sync and that sync is at least kSpacing old (Sync), and,
// so that the last lines do not wait for more, every kSpacing whatever the
// age of the last sync (Sync with `any_age`, on the settings tick).
// Files' thread only.
#include <chrono>

#include "data_paths.h"
#include "io_file.h"

namespace kolvane {

class LogSync {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kSpacing{500};

  // Lines went into the log.
  void Written() { dirty_ = true; }
  // Syncs the file at `path` through `file` when lines went in since the
  // last sync and, unless `any_age`, that sync is kSpacing old at `now`. A
  // log another program holds is tried again on the next call; any other
  // failure (reported by IOFile) with the next lines that go in.
  void Sync(IOFile& file, const FixedPath& path, Clock::time_point now, bool any_age);

 private:
  bool dirty_ = false;
  bool synced_ = false;  // once at least: last_ holds its time
  Clock::time_point last_{};
};

}  // namespace kolvane
