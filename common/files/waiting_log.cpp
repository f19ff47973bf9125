#include "waiting_log.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <utility>
#include <vector>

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
  const std::size_t waiting = waiting_.size() + TakenCount();
  const wxString text =
      NewsText(FileName(path), state, taking ? appended_waiting_ : waiting, taking ? waiting : 0, given_up_);
  if (all_in) {
    given_up_ = 0;
    appended_waiting_ = 0;
  }
  return text;
}

wxString WaitingLog::Append(const FixedPath& path, const char* line, std::size_t length) {
  const bool was_waiting = !waiting_.empty() || !taken_.empty();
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
  const bool all_in = was_waiting && PutTakenIn(path) && AppendWaiting(path);
  GiveUpPastTheBound();
  return WaitingNews(path, all_in);
}

std::size_t WaitingLog::TakenCount() const {
  std::size_t count = 0;
  for (const TakenFile& taken : taken_) count += taken.count;
  return count;
}

wxString WaitingLog::TakeKept(const FixedPath& path, const FixedPath& kept) {
  // The files runs killed since left behind. A file named after a process
  // that runs is that run's own, which puts its lines in itself; one named
  // after this process is another log's of it, or an earlier run's that
  // had the same id, which a later start takes.
  const wxFileName kept_name(kept.text);
  const wxString prefix = kept_name.GetFullName() + ".";
  std::vector<std::pair<TakenFileName, wxString>> left;
  for (const wxString& file : file_.FileNamesStartingWith(kept_name.GetPath(), prefix)) {
    const std::optional<TakenFileName> name = ParseTakenFileName(file.Mid(prefix.size()));
    if (!name || name->process == file_.ProcessId() || file_.ProcessRuns(name->process)) continue;
    left.emplace_back(*name, file);
  }
  std::sort(left.begin(), left.end(), [](const auto& a, const auto& b) {
    return a.first.taken != b.first.taken ? a.first.taken < b.first.taken : a.second < b.second;
  });
  for (const auto& [name, file] : left) {
    TakeOver(kept, MakeFixedPath(wxFileName(kept_name.GetPath(), file).GetFullPath()), name);
  }
  // The kept file itself is newer than any of those: it was made after
  // they were taken.
  TakeOver(kept, kept, TakenFileName{TakenNow(), 0, std::nullopt});
  if (taken_.empty()) return wxString();
  if (!PutTakenIn(path)) return WaitingNews(path, false);
  // None appended: none kept but zeros, or a killed run's lines that the
  // log held already.
  if (appended_waiting_ == 0 && given_up_ == 0) return wxString();
  const wxString text = NewsText(FileName(path), State::kKeptTaken, appended_waiting_, 0, given_up_);
  given_up_ = 0;
  appended_waiting_ = 0;
  return text;
}

void WaitingLog::TakeOver(const FixedPath& kept, const FixedPath& from, TakenFileName name) {
  name.process = file_.ProcessId();
  const wxString kept_text = kept.text + ".";
  const FixedPath own = MakeFixedPath(kept_text + TakenFileSuffix(name));
  if (file_.TakeFileAs(from, own) != IOFile::Taken::kTaken) return;
  // Read whole (a file that cannot be read stays under this run's name,
  // reported, for a start after it).
  const std::optional<std::string> bytes = file_.ReadSmallFile(own, std::string().max_size() - 1);
  if (!bytes) return;
  KeptLines lines = ReadKeptLines(*bytes, limit_);
  given_up_ += lines.given_up;
  const bool maybe_in_log = name.log_size.has_value();
  taken_.push_back(TakenFile{kept_text, std::move(name), own, std::move(lines.text), lines.count, maybe_in_log});
}

// Each file's lines go into the log once, whenever a run is stopped. They
// go in one write, and ahead of it the taken file's name records the log's
// size then (".at<size>"); the file is removed only once the log is
// synced. So a run stopped between the write and the removal leaves a file
// whose name says where to look: the next run that takes it over reads the
// log from there and finds the lines (a write lands whole, at the end,
// after at most the few lines others appended meanwhile) and puts them in
// no second time; a run stopped before the write leaves a log without
// them, and the next one writes them. A write that fails leaves nothing of
// them in the log (IOFile): this run tries again with the next line.
bool WaitingLog::PutTakenIn(const FixedPath& path) {
  while (!taken_.empty()) {
    TakenFile& taken = taken_.front();
    bool in_log = taken.count == 0;
    if (!in_log && taken.maybe_in_log) {
      const std::optional<bool> found = InLog(path, taken);
      if (!found) {
        result_ = AppendResult::kFailed;
        return false;
      }
      in_log = *found;
      taken.maybe_in_log = false;
    }
    if (!in_log) {
      const IOFile::Taken recorded = RecordLogSize(path, taken);
      if (recorded == IOFile::Taken::kGone) {
        // Only a start that found this run's process gone takes its file
        // (its id given again to another program): the lines are its own.
        taken_.pop_front();
        continue;
      }
      if (recorded == IOFile::Taken::kFailed) return false;
      result_ = Write(path, taken.lines.data(), taken.lines.size());
      if (result_ != AppendResult::kWritten) return false;
      appended_waiting_ += taken.count;
    }
    RemoveOnceSynced(path, taken);
    taken_.pop_front();
  }
  return true;
}

// Room past the log's size as recorded for the lines others append before
// a write lands, and for the line end a torn log gets ahead of it.
constexpr std::size_t kTakenWriteSlack = 64 * 1024;

std::optional<bool> WaitingLog::InLog(const FixedPath& path, const TakenFile& taken) {
  const std::optional<std::string> bytes =
      file_.ReadFrom(path, *taken.name.log_size, taken.lines.size() + kTakenWriteSlack);
  if (!bytes) return std::nullopt;
  return bytes->find(taken.lines) != std::string::npos;
}

IOFile::Taken WaitingLog::RecordLogSize(const FixedPath& path, TakenFile& taken) {
  const std::optional<std::uint64_t> size = file_.FileSize(path);
  if (!size) {
    result_ = AppendResult::kFailed;
    return IOFile::Taken::kFailed;
  }
  // While the log is held its size stays, and so does the name.
  if (taken.name.log_size == size) return IOFile::Taken::kTaken;
  TakenFileName name = taken.name;
  name.log_size = size;
  const FixedPath renamed = MakeFixedPath(taken.kept + TakenFileSuffix(name));
  const IOFile::Taken renaming = file_.TakeFileAs(taken.path, renamed);
  if (renaming == IOFile::Taken::kTaken) {
    taken.name = std::move(name);
    taken.path = renamed;
  }
  if (renaming == IOFile::Taken::kFailed) result_ = AppendResult::kFailed;
  return renaming;
}

void WaitingLog::RemoveOnceSynced(const FixedPath& path, const TakenFile& taken) {
  if (sync_) {
    sync_->RemoveOnceSynced(path, taken.path);
    return;
  }
  // No disk thread to sync it: here, once.
  if (file_.SyncFile(path) == AppendResult::kWritten) file_.RemoveFile(taken.path);
}

std::size_t WaitingLog::Keep(const FixedPath& path, const FixedPath& kept) {
  // Lines taken over that the log does not take stay in their files, older
  // than any line waiting here: those are kept after them, for the next
  // start.
  if (PutTakenIn(path) && AppendAllWaiting(path)) return 0;
  if (waiting_.empty()) return 0;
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
