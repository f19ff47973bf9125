#pragma once
// What the channel engine needs from a program's main window, and nothing
// more: the engine is tested against a fake of these, and both programs'
// frames implement them over their own controls.
#include <wx/string.h>

#include "reading_history.h"

namespace kolvane {

// Channel 0 is shown as channel 1 ("HV 1"), channel 1 as channel 2.
class ChannelWindow {
 public:
  virtual ~ChannelWindow() = default;

  virtual void SetCurrentDisplay(int channel, const wxString& text) = 0;
  virtual void SetVoltageDisplay(int channel, const wxString& text) = 0;
  // Field 0 of the status bar.
  virtual void ShowStatus(const wxString& text) = 0;
  // Starting a running timer restarts its period from now.
  virtual void StartReadTimer(int period_ms) = 0;
  virtual void StopReadTimer() = 0;
  // A reply accepted from the channel (a Read or a Set), as its log line
  // says it, with the time it came: for the chart.
  virtual void AddReading(int channel, const ChartReading& reading) = 0;
};

// The control panel's set-point entries and "Positive" radio buttons.
class SetPointPanel {
 public:
  virtual ~SetPointPanel() = default;

  virtual wxString GetSetPointText(int channel) = 0;
  virtual void SetSetPointText(int channel, const wxString& text) = 0;
  virtual bool IsPositiveSelected(int channel) = 0;
};

}  // namespace kolvane
