#pragma once
// What the station tells a program's window. Every method is called on the
// window's thread, and only there: the station carries each call over from
// the thread that had the news (see WindowMail). Both programs' frames
// implement it over their own controls; tests record it.
#include <wx/string.h>

#include <functional>

#include "output_state.h"
#include "protection_setting.h"
#include "reading.h"

namespace kolvane {

// Channel 0 is shown as channel 1 ("HV 1"), channel 1 as channel 2.
class StationWindow {
 public:
  virtual ~StationWindow() = default;

  // A reading taken from the channel: its displays, its history, the chart.
  virtual void ShowReading(int channel, const Reading& reading) = 0;
  // A Stop was answered: every display goes back to no reading.
  virtual void ClearReadings() = 0;
  // Field 0 of the status bar.
  virtual void ShowStatus(const wxString& text) = 0;
  // Starting a running timer restarts its period from now.
  virtual void StartReadTimer(int period_ms) = 0;
  virtual void StopReadTimer() = 0;
  // The panel's set-point entry, as a Set from the panel rewrote it: `used`,
  // where the entry still holds `clicked`, what it held at the click.
  virtual void ShowSetPoint(int channel, const wxString& clicked, const wxString& used) = 0;
  // The output's state changed (Off, Ramping up to N V, On, Ramping down,
  // Tripped); told once at start too.
  virtual void ShowOutputState(int /*channel*/, const OutputView& /*view*/) {}
  // The protection in force, as read from the protection file at start and
  // whenever the file changes: what the Protection dialog shows.
  virtual void ShowProtection(const ProtectionSettings& /*settings*/) {}
};

// Runs a call on the window's thread, later, and returns at once (the
// frame's CallAfter). Calls still waiting when the window goes are dropped
// with it.
using WindowPoster = std::function<void(std::function<void()>)>;

}  // namespace kolvane
