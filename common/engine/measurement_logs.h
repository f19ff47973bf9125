#pragma once
// The two channels' measurement logs as the supplies' thread hands them
// lines. Append only queues the line, so that a supply's operation never
// waits on a file; Submit, once an operation has queued its lines, asks for
// a Flush, which on the files' thread puts the queued lines into each
// channel's log, in order, through its WaitingLog, and shows on the window
// what the status bar is to say.
//
// Nothing is lost while the files' thread is held (a share that stalls): the
// lines wait here, up to a day of readings per channel, and only past that
// are the oldest given up, and counted with what the log reports next.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "channel_window.h"
#include "device_link.h"
#include "io_file.h"
#include "waiting_log.h"

namespace kolvane {

class MeasurementLogs {
 public:
  MeasurementLogs(IOFile& file, ChannelWindow& window)
      : window_(window), logs_{WaitingLog(file), WaitingLog(file)} {}

  // What Submit calls: it is to make Flush run soon, on the files' thread.
  // Without one, Submit flushes at once, on its own thread. Set before the
  // first Submit.
  void SetFlushRequest(std::function<void()> request) { request_flush_ = std::move(request); }

  // Any thread: queues the line for channel `channel`'s log.
  void Append(int channel, const char* line, std::size_t length);
  // Any thread: what is queued is to go into the logs; one request for all
  // the lines of an operation.
  void Submit();
  // Appends what is queued, oldest first. One thread at a time.
  void Flush();

 private:
  ChannelWindow& window_;
  std::function<void()> request_flush_;
  std::mutex inbox_mutex_;
  std::deque<std::string> inbox_[kChannelSlots];
  std::size_t given_up_in_inbox_[kChannelSlots] = {};
  std::mutex flush_mutex_;
  WaitingLog logs_[kChannelSlots];
};

}  // namespace kolvane
