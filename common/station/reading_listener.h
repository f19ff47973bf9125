#pragma once
// A destination of the readings besides the logs and the window (a later
// one: the network). The station calls it on the supplies' thread, once per
// reading, in the order they were taken; it must hand the reading on and
// never wait.
#include "reading.h"

namespace kolvane {

class ReadingListener {
 public:
  virtual ~ReadingListener() = default;
  virtual void TakeReading(int channel, const Reading& reading) = 0;
};

}  // namespace kolvane
