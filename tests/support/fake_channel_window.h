/*
 * Stands in for a real window: engine calls arriving through either interface overwrite plain
 * public members, which a test reads back, or sets beforehand to play the user's input.
 */
#pragma once
// Records what the engine does to a window: display texts, status text, read
// timer, set-point entries and "Positive" radios.
#include <wx/string.h>

#include <string>

#include "channel_window.h"

namespace kolvane::testing {

class FakeChannelWindow : public ChannelWindow, public SetPointPanel {
 public:
  // The bools in `positive` have no initializer of their own, so without this loop
  // IsPositiveSelected would read indeterminate values.
  FakeChannelWindow() {
    for (int i = 0; i < 2; ++i) {
      current[i] = "0.000";
      voltage[i] = "0000";
      set_point[i] = "0000";
      positive[i] = true;
    }
  }

  // `channel` indexes two-element arrays unchecked, so it must be 0 or 1.
  void SetCurrentDisplay(int channel, const wxString& text) override { current[channel] = text.utf8_string(); }
  void SetVoltageDisplay(int channel, const wxString& text) override { voltage[channel] = text.utf8_string(); }
  void ShowStatus(const wxString& text) override { status = text.utf8_string(); }
  void StartReadTimer(int period_ms) override {
    timer_running = true;
    timer_period_ms = period_ms;
    // Counts restarts too: two starts without a stop give 2, which `timer_running` alone could not
    // show.
    ++timer_starts;
  }
  // Leaves the period and start count for later checks.
  void StopReadTimer() override { timer_running = false; }
  void AddReading(int channel, const ChartReading& reading) override { readings.Add(channel, reading); }

  wxString GetSetPointText(int channel) override { return wxString::FromUTF8(set_point[channel]); }
  void SetSetPointText(int channel, const wxString& text) override { set_point[channel] = text.utf8_string(); }
  bool IsPositiveSelected(int channel) override { return positive[channel]; }

  std::string current[2], voltage[2], set_point[2];
  bool positive[2];
  std::string status;
  ReadingHistory readings;
  bool timer_running = false;
  int timer_period_ms = 0;
  int timer_starts = 0;
};

}  // namespace kolvane::testing
