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

std::vector<wxString> MeasurementLogs::Flush() {
  std::lock_guard<std::mutex> flushing(flush_mutex_);
  std::vector<wxString> news;
  for (int channel = 0; channel < kLogs; ++channel) {
    std::deque<Reading> readings;
    std::size_t given_up = 0;
    {
      std::lock_guard<std::mutex> lock(inbox_mutex_);
      readings.swap(inbox_[channel]);
      given_up = std::exchange(given_up_in_inbox_[channel], 0);
    }
    if (given_up > 0) logs_[channel].CountGivenUp(given_up);
    // Only the last news of a batch matters: it is what the bar keeps.
    wxString last;
    for (const Reading& reading : readings) {
      char line[kMeasurementLineCapacity];
      wxString text = logs_[channel].Append(paths_[channel], line, FormatMeasurementLine(line, reading));
      if (!text.empty()) last = std::move(text);
    }
    if (!last.empty()) news.push_back(std::move(last));
  }
  return news;
}

}  // namespace kolvane
