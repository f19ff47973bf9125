#pragma once
// Which files took lines since they were last flushed to the disk, and the
// flushing. Each append opens and closes its file, and what it wrote may
// stay in the system's cache for many seconds: a power cut would take it.
// So whoever appends marks the file (Written), and a thread of the disk's
// own syncs every marked file (SyncWritten) on the settings tick, every
// 500 ms: a line is on the disk within a second of going in, and a file
// costs at most two syncs a second however fast its lines come (the demos'
// pace, a bench's setting, makes the tick faster).
//
// The syncs never run on the files' thread: a sync can take long on a busy
// or stalled disk, and the files' thread reads the settings files, whose
// 'C' is a Stop.
#include <mutex>
#include <vector>

#include "data_paths.h"
#include "io_file.h"

namespace kolvane {

class LogSync {
 public:
  explicit LogSync(IOFile& file) : file_(file) {}

  // Any thread: lines went into the file at `path`.
  void Written(const FixedPath& path);
  // Any thread: the lines in the file at `taken` went into the log at
  // `log`; `taken` is removed once the log is synced (a later start finds
  // it otherwise, and tells from the log that they are in).
  void RemoveOnceSynced(const FixedPath& log, const FixedPath& taken);
  // The disk's thread: syncs each file marked since the last call. One
  // that another program holds (Windows) stays marked for the next call;
  // any other failure is reported by IOFile, and the lines stay in the
  // file all the same. Then removes the taken files whose log it synced;
  // the others wait for the next call.
  void SyncWritten();

 private:
  void MarkLocked(const FixedPath& path);  // under mutex_

  IOFile& file_;
  std::mutex mutex_;
  std::vector<FixedPath> written_;  // the few files a station appends to
  struct Removal {
    FixedPath log;
    FixedPath taken;
  };
  std::vector<Removal> removals_;
};

}  // namespace kolvane
