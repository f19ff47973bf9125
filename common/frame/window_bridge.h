#pragma once
// The engine's window as the supplies' thread sees it: each call is carried
// to the window's thread as an event (the window's own methods then run
// there), and dropped once the window has been detached, so that an
// operation that ends after the window has gone touches nothing of it.
#include <wx/string.h>

#include <functional>
#include <mutex>

#include "channel_window.h"

namespace kolvane {

// The window itself: its ChannelWindow calls are made on its own thread.
class WindowSide : public ChannelWindow {
 public:
  // The panel's set-point entry, as a Set from the panel rewrites it.
  virtual void ShowSetPoint(int channel, const wxString& text) = 0;
  // Runs `call` on the window's thread, later.
  virtual void RunOnWindowThread(std::function<void()> call) = 0;
};

class WindowBridge : public ChannelWindow {
 public:
  explicit WindowBridge(WindowSide* window) : window_(window) {}

  // From here on every call is dropped. On the window's thread, before the
  // window goes.
  void Detach();

  void SetCurrentDisplay(int channel, const wxString& text) override;
  void SetVoltageDisplay(int channel, const wxString& text) override;
  void ShowStatus(const wxString& text) override;
  void StartReadTimer(int period_ms) override;
  void StopReadTimer() override;
  void AddReading(int channel, const ChartReading& reading) override;
  // The panel's set-point entry, as a Set from the panel rewrites it.
  void SetSetPointText(int channel, const wxString& text);

 private:
  void Carry(std::function<void(WindowSide&)> call);

  std::mutex mutex_;
  WindowSide* window_;
};

// The panel's set-points and polarities as they were at the click: the Set
// runs later, on the supplies' thread, and reads these copies; an entry it
// rewrites is rewritten on the window.
class SetPointSnapshot : public SetPointPanel {
 public:
  SetPointSnapshot(SetPointPanel& panel, WindowBridge& bridge);
  wxString GetSetPointText(int channel) override { return text_[channel]; }
  void SetSetPointText(int channel, const wxString& text) override { bridge_.SetSetPointText(channel, text); }
  bool IsPositiveSelected(int channel) override { return positive_[channel]; }

 private:
  WindowBridge& bridge_;
  wxString text_[2];
  bool positive_[2] = {};
};

}  // namespace kolvane
