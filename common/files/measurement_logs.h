#pragma once
// The two channels' measurement logs. Queue takes a reading on any thread
// (the supplies' thread, so that an operation never waits on a file); Flush,
// on the files' thread, turns what is queued into lines and puts them into
// each channel's log, in order, through its WaitingLog.
//
// Nothing is lost while the files' thread is held (a share that stalls): the
// readings wait here, up to a day of them per channel, and only past that
// are the oldest given up, and counted with what the log reports next.
//
// Nor is anything lost at quit while a log is held: FlushAndKeep keeps what
// the log cannot take in a file beside it (DataPaths::KeptLinesFile), and
// the first Flush of the next start of either program puts it into the log
// ahead of that run's own lines.
//
// The files that take lines (the logs, the kept lines) are marked in the
// LogSync given, for the disk's thread to sync within a second.
#include <wx/string.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "data_paths.h"
#include "io_file.h"
#include "log_sync.h"
#include "reading.h"
#include "waiting_log.h"

namespace kolvane {

// What a flush has to tell.
struct LogsNews {
  std::vector<wxString> status;  // what the status bar is to say, in order
  std::vector<wxString> events;  // what the event log is to keep as well
};

class MeasurementLogs {
 public:
  static constexpr int kLogs = 2;
  // The logs under `paths`, appended through `file`; what goes in marked
  // in `sync` (none when null).
  MeasurementLogs(IOFile& file, const DataPaths& paths, LogSync* sync = nullptr)
      : paths_{paths.LogFile(0), paths.LogFile(1)},
        kept_{paths.KeptLinesFile(0), paths.KeptLinesFile(1)},
        logs_{WaitingLog(file), WaitingLog(file)} {
    for (WaitingLog& log : logs_) log.SyncThrough(sync);
  }

  // Any thread: queues `reading` for channel `channel`'s log.
  void Queue(int channel, const Reading& reading);
  // Files' thread: appends what is queued, oldest first; the first call
  // first takes the lines kept at the last quit (WaitingLog::TakeKept), ahead
  // of them. Gives what the status bar is to say, in order
  // (channel 1's news before channel 2's), among it a torn end found at a
  // log's first append, which the event log is to keep too.
  LogsNews Flush();
  // Files' thread, at quit: Flush, then what still waits is kept for the
  // next start (WaitingLog::Keep). Gives Flush's news.
  LogsNews FlushAndKeep();

 private:
  std::mutex inbox_mutex_;
  std::deque<Reading> inbox_[kLogs];
  std::size_t given_up_in_inbox_[kLogs] = {};
  std::mutex flush_mutex_;
  const FixedPath paths_[kLogs];
  const FixedPath kept_[kLogs];
  bool kept_taken_ = false;  // under flush_mutex_
  WaitingLog logs_[kLogs];
};

}  // namespace kolvane
