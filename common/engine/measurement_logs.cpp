/*
 * Moves lines from a queue to the log files under two locks, so that a slow write holds up another
 * Flush but not an Append.
 */
#include "measurement_logs.h"

#include <utility>

#include "data_paths.h"

namespace kolvane {

void MeasurementLogs::Append(int channel, const char* line, std::size_t length) {
  {
    std::lock_guard<std::mutex> lock(inbox_mutex_);
    std::deque<std::string>& inbox = inbox_[channel];
    inbox.emplace_back(line, length);
    // Each call adds one line, so dropping one is enough to restore the limit.
    if (inbox.size() > kWaitingLinesLimit) {
      inbox.pop_front();
      ++given_up_in_inbox_[channel];
    }
  }
}

void MeasurementLogs::Submit() {
  if (request_flush_) {
    request_flush_();
  } else {
    Flush();
  }
}

void MeasurementLogs::Flush() {
  // Held through the writes: a second Flush could otherwise write newer lines before this batch is
  // done.
  std::lock_guard<std::mutex> flushing(flush_mutex_);
  for (int channel = 0; channel < kChannelSlots; ++channel) {
    std::deque<std::string> lines;
    std::size_t given_up = 0;
    {
      std::lock_guard<std::mutex> lock(inbox_mutex_);
      lines.swap(inbox_[channel]);
      // Zeroed under the same lock, so each dropped line is counted once.
      given_up = std::exchange(given_up_in_inbox_[channel], 0);
    }
    if (given_up > 0) logs_[channel].CountGivenUp(given_up);
    // Only the last news of a batch matters: it is what the bar keeps.
    wxString news;
    for (const std::string& line : lines) {
      wxString text = logs_[channel].Append(LogFile(channel), line.data(), line.size());
      if (!text.empty()) news = std::move(text);
    }
    if (!news.empty()) window_.ShowStatus(news);
  }
}

}  // namespace kolvane
