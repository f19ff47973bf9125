#pragma once
// A channel's measurement log that loses no reading while it cannot be
// written for a reason that passes: another program holds it (a spreadsheet
// that has it open, on Windows) or the disk is full. The lines wait in
// memory, in order, up to a bound (a day of readings), and go into the log,
// still in order and ahead of any new line, as soon as it takes them again.
// Only when the bound is reached are the oldest waiting lines given up.
// Other failures are reported as IOFile reports them, and the line is not
// kept.
#include <wx/string.h>

#include <cstddef>
#include <deque>
#include <string>

#include "data_paths.h"
#include "io_file.h"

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

  std::size_t waiting() const { return waiting_.size(); }
  // Lines given up before they reached this log (they waited elsewhere past
  // the bound): counted with the next news.
  void CountGivenUp(std::size_t count) { given_up_ += count; }

  // The longest text Append gives (the most readings waiting, many given
  // up), so that a window can make room for it.
  static wxString WidestText();

 private:
  enum class State { kHeld, kDiskFull, kTaking };
  static wxString NewsText(const wxString& file, State state, std::size_t count, std::size_t still_waiting,
                           std::size_t given_up);
  // Appends waiting lines, oldest first, in batches; false when the log
  // still does not take them (`result_` says why).
  bool AppendWaiting(const FixedPath& path);

  IOFile& file_;
  std::size_t limit_;
  std::deque<std::string> waiting_;
  std::size_t given_up_ = 0;          // since the log was last taking lines
  std::size_t appended_waiting_ = 0;  // waiting lines appended since then
  AppendResult result_ = AppendResult::kWritten;
};

}  // namespace kolvane
