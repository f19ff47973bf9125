#pragma once
// What the channel engine tells of its work, and nothing more: every call is
// made on the thread the engine runs on (the supplies' thread). The station
// takes these and hands each on (a reading to the logs, the window and any
// other listener; the rest to the window, on its own thread); tests record
// them.
#include <wx/string.h>

#include <optional>

#include "output_state.h"
#include "reading.h"

namespace kolvane {

// Channel 0 is shown as channel 1 ("HV 1"), channel 1 as channel 2.
class EngineReports {
 public:
  virtual ~EngineReports() = default;

  // A reply accepted from the channel (a Read or a Set): shown and logged.
  virtual void ReadingTaken(int channel, const Reading& reading) = 0;
  // A Stop was answered: every display goes back to no reading.
  virtual void ReadingsCleared() = 0;
  // Field 0 of the status bar.
  virtual void ShowStatus(const wxString& text) = 0;
  // Starting a running timer restarts its period from now.
  virtual void StartReadTimer(int period_ms) = 0;
  virtual void StopReadTimer() = 0;
  // A Set from the panel sent another number than the entry held at the
  // click, `clicked` (it was over the limit, or no number): the entry is to
  // show `used`, unless the user has typed something else since.
  virtual void ShowSetPoint(int channel, const wxString& clicked, const wxString& used) = 0;
  // The output's state changed (Off, Ramping up to N V, On, Ramping down,
  // Tripped).
  virtual void OutputStateChanged(int /*channel*/, const OutputView& /*view*/) {}
  // One line for the event log: a state change, a trip, an acknowledgement,
  // a refused command, a supply lost or found.
  virtual void Event(const wxString& /*text*/) {}
  // The trips latched now, to be kept for the next start.
  virtual void TripsChanged(const std::optional<TripRecord> (&/*trips*/)[2]) {}
};

}  // namespace kolvane
