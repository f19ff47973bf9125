/*
 * Passes readings from the threads that queue them to the logs through one inbox per channel. The
 * inboxes have a lock of their own, apart from the one held for a whole flush, so queueing waits
 * for a short exchange and not for a file.
 */
#include "measurement_logs.h"

#include <utility>

#include "reading_text.h"

namespace kolvane {

void MeasurementLogs::Queue(int channel, const Reading& reading) {
  std::lock_guard<std::mutex> lock(inbox_mutex_);
  std::deque<Reading>& inbox = inbox_[channel];
  inbox.push_back(reading);
  if (inbox.size() > kWaitingLinesLimit) {
    inbox.pop_front();
    ++given_up_in_inbox_[channel];
  }
}

LogsNews MeasurementLogs::Flush() {
  std::lock_guard<std::mutex> flushing(flush_mutex_);
  std::vector<wxString> news;
  std::vector<wxString> events;
  const bool take_kept = !std::exchange(kept_taken_, true);
  for (int channel = 0; channel < kLogs; ++channel) {
    if (take_kept) {
      wxString text = logs_[channel].TakeKept(paths_[channel], kept_[channel]);
      if (!text.empty()) news.push_back(std::move(text));
    }
    std::deque<Reading> readings;
    std::size_t given_up = 0;
    {
      std::lock_guard<std::mutex> lock(inbox_mutex_);
      // The swap empties the inbox under the lock; formatting and appending then work on the local
      // queue without it.
      readings.swap(inbox_[channel]);
      given_up = std::exchange(given_up_in_inbox_[channel], 0);
    }
    // Counted ahead of the appends, so that the first news they give can include these readings.
    if (given_up > 0) logs_[channel].CountGivenUp(given_up);
    // Only the last news of a batch matters: it is what the bar keeps.
    wxString last;
    for (const Reading& reading : readings) {
      char line[kMeasurementLineCapacity];
      wxString text = logs_[channel].Append(paths_[channel], line, FormatMeasurementLine(line, reading));
      if (!text.empty()) last = std::move(text);
    }
    wxString torn = logs_[channel].TakeTornEndNews();
    if (!torn.empty()) {
      news.push_back(torn);
      events.push_back(std::move(torn));
    }
    if (!last.empty()) news.push_back(std::move(last));
  }
  return LogsNews{std::move(news), std::move(events)};
}

LogsNews MeasurementLogs::FlushAndKeep() {
  // Flush locks flush_mutex_ itself, and the mutex is not recursive: it must return before the
  // block below takes it.
  LogsNews news = Flush();
  {
    std::lock_guard<std::mutex> flushing(flush_mutex_);
    for (int channel = 0; channel < kLogs; ++channel) logs_[channel].Keep(paths_[channel], kept_[channel]);
  }
  return news;
}

}  // namespace kolvane
