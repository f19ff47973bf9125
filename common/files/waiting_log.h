#pragma once
// A channel's measurement log that loses no reading while it cannot be
// written: another program holds it (a spreadsheet that has it open, on
// Windows), the disk is full, or any other failure (reported as IOFile
// reports it). The lines wait in memory, in order, up to a bound (a day of
// readings), and go into the log, still in order and ahead of any new line,
// as soon as it takes them again. Only when the bound is reached are the
// oldest waiting lines given up, and counted in the news.
//
// At quit, the lines still waiting are kept in a file beside the log (Keep);
// the next start of either program takes that file over and puts its lines
// into the log ahead of its own (TakeKept). They stay on the disk, in the
// file taken over, until the log holds them and is synced
// (kept_lines_file.h): a run killed at any moment loses none of them, and
// the next start puts none of them in twice.
//
// The first append of a run that goes in looks first at how the log ends
// (log_end.h): a line torn by a power cut gets a line end ahead of the new
// lines, in the same write, and the news says so once (TakeTornEndNews).
// What goes in is marked for the disk's thread to sync (LogSync), when a
// LogSync is given.
#include <wx/string.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "data_paths.h"
#include "io_file.h"
#include "kept_lines_file.h"
#include "log_end.h"
#include "log_sync.h"

namespace kolvane {

// A day of readings at one a second.
constexpr std::size_t kWaitingLinesLimit = 86400;
// At most this many bytes of waiting lines go into the log in one append,
// so that a day's backlog goes in over some seconds, never all in one tick.
constexpr std::size_t kWaitingBytesPerAppend = 64 * 1024;

class WaitingLog {
 public:
  explicit WaitingLog(IOFile& file, std::size_t limit = kWaitingLinesLimit) : file_(file), limit_(limit) {}

  // Appends the line after those still waiting, or keeps it waiting. Gives
  // the text the status bar is to show when there is news for the user (the
  // log is held, how many readings wait, how many were given up, the log
  // takes them again), else nothing.
  wxString Append(const FixedPath& path, const char* line, std::size_t length);

  // At start, before the first Append: takes over the lines kept at `kept`
  // at a quit (by this program or the other, which may start at the same
  // moment: the one whose rename succeeds has them), after those that runs
  // killed meanwhile left in files they had taken over, oldest first, and
  // puts them into the log ahead of every line still to come. While the
  // log does not take them, they wait in the files taken over. Gives the
  // news: how many went in, or why they wait; nothing when none were kept.
  wxString TakeKept(const FixedPath& path, const FixedPath& kept);
  // At quit: the waiting lines go into the log as far as it takes them; the
  // rest are appended to `kept`, after what may be kept there already
  // (lines taken over that the log did not take stay in their files, for
  // the next start). When that cannot be written either, they are given up
  // and reported through wx's log (nothing else can show anything at
  // quit). Gives how many were given up.
  std::size_t Keep(const FixedPath& path, const FixedPath& kept);

  // The news of a torn end found by the first append that went in, once;
  // nothing when the log ended whole (or that news was taken).
  wxString TakeTornEndNews() { return appender_.TakeTornEndNews(); }
  // The files this log writes (the log, the kept lines) are marked in
  // `sync` as lines go in; none when null.
  void SyncThrough(LogSync* sync) { sync_ = sync; }

  std::size_t waiting() const { return waiting_.size(); }
  // Lines given up before they reached this log (they waited elsewhere past
  // the bound): counted with the next news.
  void CountGivenUp(std::size_t count) { given_up_ += count; }

  // The longest text Append gives (the most readings waiting, many given
  // up), so that a window can make room for it.
  static wxString WidestText();

 private:
  enum class State { kHeld, kDiskFull, kFailing, kTaking, kKeptTaken };
  static wxString NewsText(const wxString& file, State state, std::size_t count, std::size_t still_waiting,
                           std::size_t given_up);
  // Appends `length` bytes of `text` to the log (LogAppender) and notes
  // in LogSync that lines went in.
  AppendResult Write(const FixedPath& path, const char* text, std::size_t length);
  // Appends waiting lines, oldest first, in batches; false when the log
  // still does not take them (`result_` says why) or some are left for the
  // next call.
  bool AppendWaiting(const FixedPath& path);
  // Appends every waiting line the log takes now; true when none is left.
  bool AppendAllWaiting(const FixedPath& path);
  // The news of the lines waiting after an append: why they wait, or that
  // the log takes them again. Clears the counts once every line is in.
  wxString WaitingNews(const FixedPath& path, bool all_in);
  // Drops the oldest waiting lines past the bound, counting them.
  void GiveUpPastTheBound();

  // Lines kept at a quit, in a file this run has taken over.
  struct TakenFile {
    wxString kept;       // the kept file's name, which the taken file's starts with
    TakenFileName name;  // the rest of the taken file's name
    FixedPath path;      // the taken file
    std::string lines;   // as they go into the log
    std::size_t count;
    bool maybe_in_log;   // a run before this one began to write them
  };
  // Takes the file at `from` over, under a name of this run's own, and
  // reads its lines; a file another program takes first is left to it.
  void TakeOver(const FixedPath& kept, const FixedPath& from, TakenFileName name);
  // Puts the lines taken over into the log, oldest file first, each file
  // in one write; false while the log does not take them (`result_` says
  // why).
  bool PutTakenIn(const FixedPath& path);
  // Whether the lines of `taken` are in the log already; nothing when that
  // cannot be told now.
  std::optional<bool> InLog(const FixedPath& path, const TakenFile& taken);
  // Records the log's size in the taken file's name, ahead of a write of
  // its lines: kTaken when it is recorded, kGone when the file is gone,
  // kFailed when the size or the rename failed (`result_` says so).
  IOFile::Taken RecordLogSize(const FixedPath& path, TakenFile& taken);
  // The taken file's lines are in the log: it goes once the log is synced.
  void RemoveOnceSynced(const FixedPath& path, const TakenFile& taken);
  std::size_t TakenCount() const;

  IOFile& file_;
  std::size_t limit_;
  std::deque<std::string> waiting_;
  std::deque<TakenFile> taken_;  // older than any line in waiting_
  std::size_t given_up_ = 0;          // since the log was last taking lines
  std::size_t appended_waiting_ = 0;  // waiting lines appended since then
  AppendResult result_ = AppendResult::kWritten;
  LogAppender appender_;
  LogSync* sync_ = nullptr;
};

}  // namespace kolvane
