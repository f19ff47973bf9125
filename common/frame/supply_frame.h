#pragma once
// What both programs' main frames share: the two timers, the channel engine
// behind the ChannelWindow seam, the handlers that are the same in both
// (Quit/Exit, Help, Open Output File, the two timer ticks, Find USB Devices'
// discovery) and the shutdown sequence. Each program's frame builds its own
// layout, menus and event wiring and hands its displays over.
//
// The window's thread only draws and takes input. Every operation on the
// supplies runs on the supplies' thread, in the order it was asked; the
// settings reads and the log appends run on the files' thread, so that a
// stalled share never holds a Stop and a silent supply never holds a
// settings read. A settings reading goes from the files' thread to the
// supplies' thread, where a changed letter acts in order with the other
// operations; a reading's line goes back to the files' thread. What the
// operations show comes back to the window as events. A tick (read or
// settings) that comes while the last one of its kind is still queued or
// running is dropped; commands queue, up to kQueuedOperations.
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "channel_engine.h"
#include "chart_frame.h"
#include "channel_window.h"
#include "measurement_logs.h"
#include "outside_program.h"
#include "program_services.h"
#include "serial_worker.h"
#include "settings_hand_over.h"
#include "window_bridge.h"

namespace kolvane {

// Commands waiting for the supplies' thread at most; one more is refused.
constexpr std::size_t kQueuedOperations = 32;
// How long quitting waits for the supplies to be sent 'C'.
constexpr std::chrono::milliseconds kShutdownBound{1000};

class SupplyFrame : public wxFrame, public WindowSide {
 public:
  // View > Chart.
  static constexpr int kChartMenuId = wxID_HIGHEST + 700;

  // Runs the shutdown sequence, however the window was closed.
  ~SupplyFrame() override;

  // The operations, queued for the supplies' thread.
  void UsbGo() { Queue([](ChannelEngine& e) { e.UsbGo(); }); }
  void UsbStop() { Queue([](ChannelEngine& e) { e.UsbStop(); }); }
  void UsbRead() { Queue([](ChannelEngine& e) { e.UsbRead(); }); }
  void UsbSetFromSettings() { Queue([](ChannelEngine& e) { e.UsbSetFromSettings(); }); }
  // Runs `step` with the HID bus on the supplies' thread, as an
  // operation (the demo plugs its simulated supplies in and out this way).
  void QueueOnBus(std::function<void(HidBus&)> step);

  // The engine's state, for tests: read it only once the frame is settled.
  ChannelEngine& engine() { return core_->engine; }
  // Waits (at most `bound`) until the supplies' and the files' threads have
  // nothing to do and what they showed is on the window; true if so. For
  // tests.
  bool SettleForTesting(std::chrono::milliseconds bound = std::chrono::seconds(5));
  wxTimer& read_timer() { return read_timer_; }
  wxTimer& settings_timer() { return settings_timer_; }
  // The output-file dialog once Open Output File has made it, else null.
  wxFileDialog* output_dialog() { return output_dialog_; }
  // The chart window once View > Chart has opened it and until it is closed,
  // else null; the readings it draws.
  ChartFrame* chart() { return chart_; }
  const ReadingHistory& history() const { return history_; }
  // How Help and Open Output File start their viewer; tests record instead.
  void SetProgramStarter(ProgramStarter starter) { start_program_ = std::move(starter); }

  // Handlers; each ignores its event and does not pass it on.
  void OnQuit(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnOpenOutputFile(wxCommandEvent& event);
  void OnReadTimer(wxTimerEvent& event);
  void OnSettingsTimer(wxTimerEvent& event);
  void OnShowChart(wxCommandEvent& event);

 protected:
  explicit SupplyFrame(ProgramServices services);

  // Queues `operation` on the supplies' thread; false when the queue is full.
  bool Queue(std::function<void(ChannelEngine&)> operation);
  // The bridge through which the engine reaches this window.
  WindowBridge& bridge() { return core_->bridge; }

  // Discovery again; both last command letters back to 'C'. The go flag and
  // the read timer stay as they are.
  void FindDevicesAgain();
  // UsbStop, stop the settings timer, stop the read timer, close the devices.
  void RunShutdownSequence();
  // View > Chart (Ctrl+T), before Help; after the menu bar is set.
  void InstallViewMenu();
  // The one-field status bar both programs have: style 0, width -1, wxSB_NORMAL,
  // the window named after its identifier.
  void InstallStatusBar(long id, const wxString& name);
  // After the frame is fitted to its layout: widens it, when it is narrower,
  // until the longest error text of the operations shows whole in the status
  // bar (the monitor's window is narrower than "Error, settings voltage 65535
  // out of range"). The controls keep their places.
  void MakeRoomForStatusText();
  // The settings timer at 500 ms and the read timer at 1000 ms, both repeating.
  void StartTimers(long settings_timer_id, long read_timer_id);
  // The program's own output-file dialog, made on the first Open Output
  // File and kept for the rest of the run, so that it remembers what the
  // user chose last. Not made at start: GTK's file chooser, even hidden,
  // watches the Output folder and wakes on every log line.
  virtual wxFileDialog* CreateOutputDialog() = 0;
  // The displays the engine writes, channel 1 then channel 2; each gets its
  // name for a screen reader.
  void UseDisplays(wxTextCtrl* current_1, wxTextCtrl* voltage_1, wxTextCtrl* current_2,
                   wxTextCtrl* voltage_2);

  wxTimer read_timer_;
  wxTimer settings_timer_;
  wxFileDialog* output_dialog_ = nullptr;

 private:
  // What the two threads share with the window: the services, the bridge
  // the engine shows through, the logs, the engine and the threads
  // themselves. Held by every queued task too, so that a task that outlives
  // the window (a supply or a share that never answers, at exit) never
  // touches freed memory.
  struct Core {
    Core(WindowSide* window, ProgramServices services);
    ProgramServices services;
    WindowBridge bridge;
    MeasurementLogs logs;
    ChannelEngine engine;
    SettingsHandOver settings;
    std::shared_ptr<SerialWorker> supplies_thread;
    std::shared_ptr<SerialWorker> files_thread;
    // Whether a channel is lost, as the last operation left the link; read
    // on the window's thread.
    std::atomic<bool> supply_lost{false};
  };
  // A task for the supplies' thread that holds the core: `step`, then a
  // note of whether a channel is lost now.
  static SerialWorker::Task SuppliesTask(std::shared_ptr<Core> core, std::function<void(Core&)> step);
  // Both threads idle at once.
  bool Idle();

  // What the engine shows, on the window's thread (through the bridge).
  void SetCurrentDisplay(int channel, const wxString& text) override;
  void SetVoltageDisplay(int channel, const wxString& text) override;
  void ShowStatus(const wxString& text) override;
  void StartReadTimer(int period_ms) override;
  void StopReadTimer() override;
  void ShowSetPoint(int, const wxString&) override {}
  void AddReading(int channel, const ChartReading& reading) override;
  // Writes `bytes` to `path` on the files' thread; the status bar says
  // whether it could.
  void SaveInBackground(const wxString& path, std::string bytes);
  void RunOnWindowThread(std::function<void()> call) override { CallAfter(std::move(call)); }

  // What the system says of interfaces that come and go goes to the
  // supplies' thread: a channel whose interface went is lost at once, and
  // the supplies present are looked through when one comes.
  void WatchSupplies();

  std::shared_ptr<Core> core_;
  // Null where the system cannot tell: then, while a channel is lost, the
  // supplies present are looked through every few settings ticks.
  std::unique_ptr<DeviceWatch> device_watch_;
  bool shut_down_ = false;
  unsigned settings_ticks_ = 0;
  ReadingHistory history_;
  ChartFrame* chart_ = nullptr;
  wxTextCtrl* current_display_[2] = {};
  wxTextCtrl* voltage_display_[2] = {};
  ProgramStarter start_program_ = StartDetached;
};

}  // namespace kolvane
