#pragma once
// Records what the engine reports, as the window would show it: display
// texts, status text, read timer, set-point entries; and, given the logs,
// puts each reading into them at once, on the test's thread.
#include <wx/string.h>

#include <string>
#include <vector>

#include "engine_reports.h"
#include "measurement_logs.h"
#include "panel_set_point.h"
#include "reading_history.h"
#include "reading_text.h"

namespace kolvane::testing {

class FakeEngineReports : public EngineReports {
 public:
  explicit FakeEngineReports(MeasurementLogs* logs = nullptr) : logs_(logs) {
    for (int i = 0; i < 2; ++i) {
      current[i] = kNoCurrentText;
      voltage[i] = kNoVoltageText;
      set_point[i] = "0000";
      positive[i] = true;
    }
  }

  void ReadingTaken(int channel, const Reading& reading) override {
    current[channel] = CurrentText(reading);
    voltage[channel] = VoltageText(reading);
    readings.Add(channel, reading);
    if (!logs_) return;
    logs_->Queue(channel, reading);
    for (const wxString& news : logs_->Flush().status) ShowStatus(news);
  }
  void ReadingsCleared() override {
    for (int i = 0; i < 2; ++i) {
      current[i] = kNoCurrentText;
      voltage[i] = kNoVoltageText;
    }
  }
  void ShowStatus(const wxString& text) override { status = text.utf8_string(); }
  void StartReadTimer(int period_ms) override {
    timer_running = true;
    timer_period_ms = period_ms;
    ++timer_starts;
  }
  void StopReadTimer() override { timer_running = false; }
  void ShowSetPoint(int channel, const wxString& clicked, const wxString& used) override {
    if (set_point[channel] == clicked.utf8_string()) set_point[channel] = used.utf8_string();
  }

  void OutputStateChanged(int channel, const OutputView& view) override { state[channel] = view; }
  void Event(const wxString& text) override { events.push_back(text.utf8_string()); }
  void TripsChanged(const std::optional<TripRecord> (&latched)[2]) override {
    for (int i = 0; i < 2; ++i) trips[i] = latched[i];
    ++trips_told;
  }

  // The entries and "Positive" choices as a click of "Set HV" takes them.
  PanelSetPoints Clicked() const {
    PanelSetPoints clicked;
    for (int i = 0; i < 2; ++i) {
      clicked.text[i] = wxString::FromUTF8(set_point[i]);
      clicked.positive[i] = positive[i];
    }
    return clicked;
  }

  std::string current[2], voltage[2], set_point[2];
  bool positive[2];
  std::string status;
  ReadingHistory readings;
  bool timer_running = false;
  int timer_period_ms = 0;
  int timer_starts = 0;
  OutputView state[2];
  std::vector<std::string> events;
  std::optional<TripRecord> trips[2];
  int trips_told = 0;

 private:
  MeasurementLogs* logs_;
};

}  // namespace kolvane::testing
