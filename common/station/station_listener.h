#pragma once
// A destination of the station's news besides the logs and the window (the
// network, tests): every reading, each output's state, the protection in
// force and each event-log line. Each call is made on the thread that had
// the news (a reading, a state: the supplies' thread; the protection: the
// files' thread; an event: either), in the order that thread had them; it
// must hand the news on and never wait.
#include <wx/string.h>

#include "output_state.h"
#include "protection_setting.h"
#include "reading.h"

namespace kolvane {

class StationListener {
 public:
  virtual ~StationListener() = default;
  virtual void TakeReading(int channel, const Reading& reading) = 0;
  // Told once at start too, as the window is.
  virtual void TakeOutputState(int /*channel*/, const OutputView& /*view*/) {}
  virtual void TakeProtection(const ProtectionSettings& /*settings*/) {}
  // The line the event log gets, and when.
  virtual void TakeEvent(WallClock::time_point /*time*/, const wxString& /*text*/) {}
};

}  // namespace kolvane
