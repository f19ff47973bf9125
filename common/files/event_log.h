#pragma once
// Output/Events.txt: what the outputs did, one line an event, for people and
// scripts:
//
//   2026-12-17T10:48:14.250+01:00<TAB>HV 1 Tripped: 2.345 mA over 2.000 mA<CR LF>
//
// (local time with its offset, a tab, the event's text in UTF-8). Add takes
// an event on any thread (the supplies' thread, so that a trip never waits
// on a file); Flush, on the files' thread, appends what waits, in order.
//
// A log that cannot take lines now (another program holds it, the disk is
// full, anything else) loses none while it is short of the bound: they
// wait, in order, and go in ahead of any newer line as soon as it takes
// them. Past the bound the oldest are given up, and a line saying how many
// goes into the log in their place once it can be written.
//
// What goes in is marked for the disk's thread to sync (LogSync), when a
// LogSync is given.
// The first line a run appends starts on a line of its own after a line a
// power cut tore (LogAppender).
#include <wx/string.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data_paths.h"
#include "io_file.h"
#include "iso_local_time.h"
#include "log_end.h"
#include "log_sync.h"
#include "reading.h"

namespace kolvane {

// Events are rare (a switch, a ramp, a trip): this many are days of them.
constexpr std::size_t kEventLinesLimit = 10000;

class EventLog {
 public:
  // The log at `path`, appended through `files`; times in the local time
  // `offset` gives (tests: a zone of their own).
  EventLog(IOFile& files, const FixedPath& path, std::size_t limit = kEventLinesLimit,
           UtcOffset offset = SystemUtcOffset)
      : files_(files), path_(path), limit_(limit), offset_(std::move(offset)) {}

  // Any thread: the line for `text` at `time`, made now, waits for Flush.
  void Add(WallClock::time_point time, const wxString& text);
  // Files' thread: appends every waiting line the log takes now, oldest
  // first. Gives what the status bar is to say: once, a torn end found at
  // the run's first append; once for each change, the log cannot take lines
  // (and why), or takes them again; empty when there is no news.
  std::vector<wxString> Flush();
  // The log is marked in `sync` as lines go in; not when null.
  void SyncThrough(LogSync* sync) { sync_ = sync; }

  // Files' thread: the lines Flush has still to append.
  std::size_t waiting() const { return waiting_.size(); }

 private:
  struct Line {
    WallClock::time_point time;
    std::string text;  // the whole line, its CR LF included
  };
  // Lines given up past the bound, not yet told in the log.
  struct Lost {
    std::size_t count = 0;
    WallClock::time_point last;  // the newest one's time
  };
  std::string LineText(WallClock::time_point time, const wxString& text) const;
  // Gives up the oldest of `lines` past the bound, counting them in `lost`.
  void GiveUpPastTheBound(std::deque<Line>& lines, Lost& lost) const;
  // Appends the lost count's line and the waiting lines in batches; the
  // result of the last append.
  AppendResult AppendWaiting();
  wxString News(AppendResult result, std::size_t lost) const;

  IOFile& files_;
  const FixedPath path_;
  const std::size_t limit_;
  const UtcOffset offset_;

  std::mutex inbox_mutex_;
  std::deque<Line> inbox_;
  Lost lost_in_inbox_;

  // The files' thread's alone.
  std::deque<Line> waiting_;
  Lost lost_;
  AppendResult state_ = AppendResult::kWritten;
  LogAppender appender_;
  LogSync* sync_ = nullptr;
};

}  // namespace kolvane
