#include "waiting_log.h"

#include <wx/filename.h>
#include <wx/intl.h>

namespace kolvane {
namespace {

wxString FileName(const FixedPath& path) { return wxFileName(path.text).GetFullName(); }

// Counts as the messages show them (wx's own formatting, on every platform).
unsigned long Count(std::size_t n) { return static_cast<unsigned long>(n); }

}  // namespace

wxString WaitingLog::NewsText(const wxString& file, State state, std::size_t count, std::size_t still_waiting,
                              std::size_t given_up) {
  wxString text;
  switch (state) {
    case State::kTaking:
      text = wxString::Format(_("%s takes readings again; %lu appended"), file, Count(count));
      if (still_waiting > 0) text += wxString::Format(_(", %lu waiting"), Count(still_waiting));
      break;
    case State::kDiskFull:
      text = wxString::Format(_("%s: the disk is full; %lu readings waiting"), file, Count(count));
      break;
    case State::kHeld:
      text = given_up > 0 ? wxString::Format(_("%s is held by another program; %lu waiting"), file, Count(count))
                          : wxString::Format(_("%s is held by another program; %lu readings waiting"), file,
                                             Count(count));
      break;
  }
  if (given_up > 0) text += wxString::Format(_(", %lu given up"), Count(given_up));
  return text;
}

wxString WaitingLog::WidestText() {
  return NewsText("Output_2.txt", State::kHeld, kWaitingLinesLimit, 0, 999999);
}

bool WaitingLog::AppendWaiting(const FixedPath& path) {
  // The oldest line alone first: while the log is held, that is all a tick
  // costs. Then one batch of the next lines, up to kWaitingBytesPerAppend:
  // the rest goes with the next appends, so that no call takes long.
  for (const std::size_t byte_limit : {std::size_t{0}, kWaitingBytesPerAppend}) {
    std::string batch;
    std::size_t lines = 0;
    while (lines < waiting_.size() && (lines == 0 || batch.size() + waiting_[lines].size() <= byte_limit)) {
      batch += waiting_[lines++];
    }
    if (lines == 0) break;
    result_ = file_.TryAppendText(batch.data(), path, batch.size());
    if (result_ == AppendResult::kHeld || result_ == AppendResult::kDiskFull) return false;
    // Written; or a failure that does not pass, reported, whose lines are
    // not kept, as a line that cannot be written never is.
    if (result_ == AppendResult::kWritten) appended_waiting_ += lines;
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(lines));
    if (result_ != AppendResult::kWritten) return false;
  }
  return waiting_.empty();
}

wxString WaitingLog::Append(const FixedPath& path, const char* line, std::size_t length) {
  const bool was_waiting = !waiting_.empty();
  if (!was_waiting) {
    result_ = file_.TryAppendText(line, path, length);
    if (result_ == AppendResult::kWritten && given_up_ > 0) {
      // Lines were given up before they reached the log (CountGivenUp).
      const wxString text = NewsText(FileName(path), State::kTaking, 1, 0, given_up_);
      given_up_ = 0;
      return text;
    }
    if (result_ != AppendResult::kHeld && result_ != AppendResult::kDiskFull) return wxString();
  }
  waiting_.emplace_back(line, length);
  const bool all_in = was_waiting && AppendWaiting(path);
  if (waiting_.size() > limit_) {
    waiting_.pop_front();
    ++given_up_;
  }
  // A failure that does not pass was reported as such.
  if (!all_in && (waiting_.empty() || result_ == AppendResult::kFailed)) return wxString();
  const State state = all_in || result_ == AppendResult::kWritten ? State::kTaking
                      : result_ == AppendResult::kDiskFull            ? State::kDiskFull
                                                                      : State::kHeld;
  const bool taking = state == State::kTaking;
  const wxString text = NewsText(FileName(path), state, taking ? appended_waiting_ : waiting_.size(),
                                 taking ? waiting_.size() : 0, given_up_);
  if (all_in) {
    given_up_ = 0;
    appended_waiting_ = 0;
  }
  return text;
}

}  // namespace kolvane
