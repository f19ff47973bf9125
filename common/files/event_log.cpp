/*
 * Lines pass through two queues: Add puts them in the inbox under a mutex, and Flush moves them to
 * waiting_, which needs no lock, so that a slow append never holds up Add. Both queues have the
 * same bound, and what either gives up is merged into one count. Lines leave waiting_ after a
 * successful append, or when the bound pushes them out.
 */
#include "event_log.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <iterator>
#include <utility>

#include "waiting_log.h"

namespace kolvane {

std::string EventLog::LineText(WallClock::time_point time, const wxString& text) const {
  return IsoLocalTime(time, offset_) + "\t" + text.utf8_string() + "\r\n";
}

void EventLog::Add(WallClock::time_point time, const wxString& text) {
  // Made before the lock is taken, so formatting does not hold up other threads.
  std::string line = LineText(time, text);
  std::lock_guard<std::mutex> lock(inbox_mutex_);
  inbox_.push_back(Line{time, std::move(line)});
  GiveUpPastTheBound(inbox_, lost_in_inbox_);
}

void EventLog::GiveUpPastTheBound(std::deque<Line>& lines, Lost& lost) const {
  // With a limit of 10000 and 10003 lines, the three oldest go, count grows by 3 and last becomes
  // the third one's time.
  while (lines.size() > limit_) {
    ++lost.count;
    lost.last = lines.front().time;
    lines.pop_front();
  }
}

AppendResult EventLog::AppendWaiting() {
  while (lost_.count > 0 || !waiting_.empty()) {
    // The lost count first, in the place of the lines it counts; then the
    // waiting lines, in batches of at most kWaitingBytesPerAppend (at least
    // one line), so that a long backlog never goes in one write.
    std::string batch;
    if (lost_.count > 0) {
      batch = LineText(lost_.last, wxString::Format(_("%lu events were lost while the event log could not be written"),
                                                    static_cast<unsigned long>(lost_.count)));
    }
    std::size_t lines = 0;
    // An empty batch takes its first line whatever its size, so an oversized line cannot stall the
    // loop. After a lost-count line, such a line waits for the next round.
    while (lines < waiting_.size() &&
           (batch.empty() || batch.size() + waiting_[lines].text.size() <= kWaitingBytesPerAppend)) {
      batch += waiting_[lines++].text;
    }
    const AppendResult result = appender_.Append(files_, path_, batch.data(), batch.size());
    // The count and the lines stay as they are on failure, so the next Flush tries them again.
    if (result != AppendResult::kWritten) return result;
    if (sync_) sync_->Written(path_);
    lost_.count = 0;
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(lines));
  }
  return AppendResult::kWritten;
}

wxString EventLog::News(AppendResult result, std::size_t lost) const {
  const wxString file = wxFileName(path_.text).GetFullName();
  switch (result) {
    case AppendResult::kWritten:
      return lost > 0 ? wxString::Format(_("The event log %s is written again; %lu events were lost"), file,
                                         static_cast<unsigned long>(lost))
                      : wxString::Format(_("The event log %s is written again"), file);
    case AppendResult::kHeld:
      return wxString::Format(_("The event log %s is held by another program; its lines wait"), file);
    case AppendResult::kDiskFull:
      return wxString::Format(_("The event log %s cannot be written, the disk is full; its lines wait"), file);
    case AppendResult::kFailed:
      return wxString::Format(_("The event log %s cannot be written; its lines wait"), file);
  }
  return wxString();
}

std::vector<wxString> EventLog::Flush() {
  {
    std::lock_guard<std::mutex> lock(inbox_mutex_);
    waiting_.insert(waiting_.end(), std::make_move_iterator(inbox_.begin()), std::make_move_iterator(inbox_.end()));
    inbox_.clear();
    // Lines given up in the inbox (this thread was held) join the count of
    // those given up here: one line tells them all, ahead of what waits.
    if (lost_in_inbox_.count > 0) {
      lost_.count += lost_in_inbox_.count;
      // The inbox holds newer lines than waiting_, so its last loss is the newest.
      lost_.last = lost_in_inbox_.last;
      lost_in_inbox_ = Lost();
    }
  }
  // Each queue may be within the bound and their sum past it: 9998 waiting and 5 from the inbox
  // give up 3.
  GiveUpPastTheBound(waiting_, lost_);
  // Copied now because AppendWaiting sets the count to zero once it is written, and News still
  // needs it.
  const std::size_t lost = lost_.count;
  const AppendResult result = AppendWaiting();
  std::vector<wxString> news;
  wxString torn = appender_.TakeTornEndNews();
  if (!torn.empty()) news.push_back(std::move(torn));
  // A log held over three flushes is told once; going from held to disk full is told again. As
  // state_ starts as kWritten, a first flush that succeeds says nothing here.
  if (result != state_) {
    state_ = result;
    news.push_back(News(result, lost));
  }
  return news;
}

}  // namespace kolvane
