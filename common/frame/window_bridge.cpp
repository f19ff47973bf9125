/*
 * Turns each call into a closure that Carry queues for the window's thread. Text and readings are
 * captured by copy, since the caller's references may be gone when the closure runs. Detach and
 * Carry share one mutex, so nothing more is queued once Detach has returned.
 */
#include "window_bridge.h"

#include <utility>

namespace kolvane {

void WindowBridge::Detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = nullptr;
}

void WindowBridge::Carry(std::function<void(WindowSide&)> call) {
  // Under the lock: the window cannot go while its event is being queued,
  // and an event still queued when it goes goes with it.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!window_) return;
  WindowSide* window = window_;
  // Captures the window's pointer rather than `this`: the queued call takes no lock and does not
  // need the bridge to be alive still.
  window->RunOnWindowThread([window, call = std::move(call)] { call(*window); });
}

void WindowBridge::SetCurrentDisplay(int channel, const wxString& text) {
  Carry([channel, text](WindowSide& w) { w.SetCurrentDisplay(channel, text); });
}

void WindowBridge::SetVoltageDisplay(int channel, const wxString& text) {
  Carry([channel, text](WindowSide& w) { w.SetVoltageDisplay(channel, text); });
}

void WindowBridge::ShowStatus(const wxString& text) {
  Carry([text](WindowSide& w) { w.ShowStatus(text); });
}

void WindowBridge::StartReadTimer(int period_ms) {
  Carry([period_ms](WindowSide& w) { w.StartReadTimer(period_ms); });
}

void WindowBridge::StopReadTimer() {
  Carry([](WindowSide& w) { w.StopReadTimer(); });
}

void WindowBridge::AddReading(int channel, const ChartReading& reading) {
  Carry([channel, reading](WindowSide& w) { w.AddReading(channel, reading); });
}

void WindowBridge::SetSetPointText(int channel, const wxString& text) {
  Carry([channel, text](WindowSide& w) { w.ShowSetPoint(channel, text); });
}

// Copies channels 0 and 1, the only indexes its getters may be given; `bridge` is kept by
// reference and must outlive the snapshot.
SetPointSnapshot::SetPointSnapshot(SetPointPanel& panel, WindowBridge& bridge) : bridge_(bridge) {
  for (int i = 0; i < 2; ++i) {
    text_[i] = panel.GetSetPointText(i);
    positive_[i] = panel.IsPositiveSelected(i);
  }
}

}  // namespace kolvane
