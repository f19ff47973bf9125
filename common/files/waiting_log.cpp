#include "waiting_log.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <iterator>
#include <utility>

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
    case State::kKeptTaken:
      text = given_up > 0
                 ? wxString::Format(_("%s: %lu kept at the last quit appended"), file, Count(count))
                 : wxString::Format(_("%s: %lu readings kept at the last quit appended"), file, Count(count));
      break;
    case State::kDiskFull:
      text = wxString::Format(_("%s: the disk is full; %lu readings waiting"), file, Count(count));
      break;
    case State::kHeld:
      text = given_up > 0 ? wxString::Format(_("%s is held by another program; %lu waiting"), file, Count(count))
                          : wxString::Format(_("%s is held by another program; %lu readings waiting"), file,
                                             Count(count));
      break;
    case State::kFailing:
      text = given_up > 0 ? wxString::Format(_("%s cannot be written; %lu waiting"), file, Count(count))
                          : wxString::Format(_("%s cannot be written; %lu readings waiting"), file, Count(count));
      break;
  }
  if (given_up > 0) text += wxString::Format(_(", %lu given up"), Count(given_up));
  return text;
}

wxString WaitingLog::WidestText() {
  return NewsText("Output_2.txt", State::kHeld, kWaitingLinesLimit, 0, 999999);
}

AppendResult WaitingLog::Write(const FixedPath& path, const char* text, std::size_t length) {
  const AppendResult result = appender_.Append(file_, path, text, length);
  if (result == AppendResult::kWritten && sync_) sync_->Written(path);
  return result;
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
    result_ = Write(path, batch.data(), batch.size());
    // Whatever the failure, the lines wait: a failure that does not pass
    // (reported by IOFile) may pass all the same (a spreadsheet saving over
    // the log), and a line is given up only past the bound.
    if (result_ != AppendResult::kWritten) return false;
    appended_waiting_ += lines;
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(lines));
  }
  return waiting_.empty();
}

bool WaitingLog::AppendAllWaiting(const FixedPath& path) {
  while (!AppendWaiting(path)) {
    if (result_ != AppendResult::kWritten) return false;
  }
  return true;
}

void WaitingLog::GiveUpPastTheBound() {
  while (waiting_.size() > limit_) {
    waiting_.pop_front();
    ++given_up_;
  }
}

wxString WaitingLog::WaitingNews(const FixedPath& path, bool all_in) {
  const State state = all_in || result_ == AppendResult::kWritten ? State::kTaking
                      : result_ == AppendResult::kDiskFull            ? State::kDiskFull
                      : result_ == AppendResult::kHeld                ? State::kHeld
                                                                      : State::kFailing;
  const bool taking = state == State::kTaking;
  const wxString text = NewsText(FileName(path), state, taking ? appended_waiting_ : waiting_.size(),
                                 taking ? waiting_.size() : 0, given_up_);
  if (all_in) {
    given_up_ = 0;
    appended_waiting_ = 0;
  }
  return text;
}

wxString WaitingLog::Append(const FixedPath& path, const char* line, std::size_t length) {
  const bool was_waiting = !waiting_.empty();
  if (!was_waiting) {
    result_ = Write(path, line, length);
    if (result_ == AppendResult::kWritten) {
      if (given_up_ == 0) return wxString();
      // Lines were given up before they reached the log (CountGivenUp).
      const wxString text = NewsText(FileName(path), State::kTaking, 1, 0, given_up_);
      given_up_ = 0;
      return text;
    }
  }
  waiting_.emplace_back(line, length);
  const bool all_in = was_waiting && AppendWaiting(path);
  GiveUpPastTheBound();
  return WaitingNews(path, all_in);
}

wxString WaitingLog::TakeKept(const FixedPath& path, const FixedPath& kept) {
  std::string bytes = file_.TakeFile(kept);
  // The zero bytes a power cut leaves in a file (where its size reached the
  // disk and its data did not, from a block's start, often inside a line)
  // are no reading: none goes into the log.
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
  // The kept lines as they were appended, each with its line end; a last
  // one cut short (the file edited by hand) is ended as every line is, so
  // that the log keeps whole lines only; a line left blank (where zeros
  // were) is none.
  std::deque<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\n', start);
    std::string line = end == std::string::npos ? bytes.substr(start) : bytes.substr(start, end + 1 - start);
    start = end == std::string::npos ? bytes.size() : end + 1;
    if (line.empty() || line == "\r\n" || line == "\n") continue;
    if (end == std::string::npos) line += "\r\n";
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return wxString();
  // Older than any line waiting here: ahead of them.
  waiting_.insert(waiting_.begin(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  GiveUpPastTheBound();
  if (!AppendAllWaiting(path)) return WaitingNews(path, false);
  const wxString text = NewsText(FileName(path), State::kKeptTaken, appended_waiting_, 0, given_up_);
  given_up_ = 0;
  appended_waiting_ = 0;
  return text;
}

std::size_t WaitingLog::Keep(const FixedPath& path, const FixedPath& kept) {
  if (AppendAllWaiting(path)) return 0;
  // After what may be kept there already, on a line of its own: a power
  // cut may have torn that too.
  std::string bytes = LineStartAfter(ReadLogEnd(file_, kept));
  for (const std::string& line : waiting_) bytes += line;
  const std::size_t count = waiting_.size();
  waiting_.clear();
  if (file_.TryAppendText(bytes.data(), kept, bytes.size()) == AppendResult::kWritten) {
    if (sync_) sync_->Written(kept);
    return 0;
  }
  wxLogError(_("%s: %lu readings given up at quit; %s could not be written"), FileName(path), Count(count),
             kept.text);
  return count;
}

}  // namespace kolvane
