#pragma once
// What both programs' main frames share: the two timers, the station behind
// the StationWindow seam, the handlers that are the same in both (Quit/Exit,
// Help, Open Output File, the two timer ticks, View > Chart) and the
// shutdown. Each program's frame builds its own layout, menus and event
// wiring and hands its displays over.
//
// The frame only draws and takes input: every click, tick and menu command
// becomes a request to the station (station.h says which thread does what),
// and what the station has to show comes back through StationWindow, on the
// window's thread.
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <memory>

#include "chart_frame.h"
#include "output_state_label.h"
#include "outside_program.h"
#include "program_services.h"
#include "station.h"
#include "station_window.h"

namespace kolvane {

class StationPublisher;
class WindowMail;
struct NetworkSettings;
struct RemoteCommand;

class StationFrame : public wxFrame, public StationWindow {
 public:
  // View > Chart.
  static constexpr int kChartMenuId = wxID_HIGHEST + 700;
  // Protection > Protection settings..., and Acknowledge HV 1 trip and
  // Acknowledge HV 2 trip.
  static constexpr int kProtectionMenuId = wxID_HIGHEST + 701;
  static constexpr int kAcknowledgeMenuId[2] = {wxID_HIGHEST + 702, wxID_HIGHEST + 703};
  // Network > Network settings...
  static constexpr int kNetworkMenuId = wxID_HIGHEST + 704;

  // Runs the shutdown sequence, however the window was closed.
  ~StationFrame() override;

  // The operations, asked of the station.
  void UsbGo() { station_.Go(); }
  void UsbStop() { station_.Stop(); }
  void UsbRead() { station_.Read(); }
  void UsbSetFromSettings() { station_.SetFromSettings(); }
  Station& station() { return station_; }

  // The engine's state, for tests: read it only once the frame is settled.
  ChannelEngine& engine() { return station_.engine(); }
  // Waits (at most `bound`) until the supplies' and the files' threads have
  // nothing to do and what they showed is on the window; true if so. For
  // tests.
  bool SettleForTesting(std::chrono::milliseconds bound = std::chrono::seconds(5));
  wxTimer& read_timer() { return read_timer_; }
  // Runs both timers `pace` times faster (ProgramPace: 1 but in a paced
  // demo), the running ones at once.
  void SetPace(int pace);
  wxTimer& settings_timer() { return settings_timer_; }
  // The output-file dialog once Open Output File has made it, else null.
  wxFileDialog* output_dialog() { return output_dialog_; }
  // The chart window once View > Chart has opened it and until it is closed,
  // else null; the readings it draws.
  ChartFrame* chart() { return chart_; }
  const ReadingHistory& history() const { return history_; }
  // Output `channel`'s state label, once the layout has made it, else null.
  OutputStateLabel* state_label(int channel) { return state_label_[channel]; }
  // The protection in force as the station last told it: what the Protection
  // dialog opens with.
  const std::optional<ProtectionSettings>& protection() const { return protection_; }
  // The broker's publisher, a listener of the station; null where the
  // network is not built.
  StationPublisher* publisher() { return publisher_.get(); }
  // How Help and Open Output File start their viewer; tests record instead.
  void SetProgramStarter(ProgramStarter starter) { start_program_ = std::move(starter); }

  // The system's word to end (system_end.h): the shutdown sequence, as at
  // Quit; then, unless `sequence_only`, the window goes.
  void EndAtTheSystemsWord(bool sequence_only);

  // Handlers; each ignores its event and does not pass it on.
  void OnQuit(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnOpenOutputFile(wxCommandEvent& event);
  void OnReadTimer(wxTimerEvent& event);
  void OnSettingsTimer(wxTimerEvent& event);
  void OnShowChart(wxCommandEvent& event);
  // Opens the Protection dialog; OK asks the station to save what it took.
  void OnProtection(wxCommandEvent& event);

 protected:
  explicit StationFrame(ProgramServices services);

  // The end of the program's frame's constructor: the window takes the
  // station's calls from now on. The station's threads start with the
  // frame, before it is built, and may have news at once (the protection
  // in force, each output's state): it waits until then.
  void WindowReady();
  // Discovery again; both last command letters back to 'C'. The go flag and
  // the read timer stay as they are.
  void FindDevicesAgain() { station_.FindDevices(); }
  // Stop the settings timer, stop the read timer, then the station's
  // shutdown: UsbStop, close the devices.
  void RunShutdownSequence();
  // View > Chart (Ctrl+T), before Help; after the menu bar is set.
  void InstallViewMenu();
  // Protection > "Protection settings..." (Ctrl+P), and an "Acknowledge HV n
  // trip" for each output, enabled only while it is tripped; before Help,
  // after View.
  void InstallProtectionMenu();
  // Network > "Network settings..." (Ctrl+N), before Help, after
  // Protection; none where the network is not built.
  void InstallNetworkMenu();
  // Output `channel`'s state label on `parent`, for the layout to place
  // beside the output's readings; both programs make theirs here.
  wxWindow* MakeStateLabel(wxWindow* parent, int channel);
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
  // What the station shows, on the window's thread.
  void ShowReading(int channel, const Reading& reading) override;
  void ClearReadings() override;
  void ShowStatus(const wxString& text) override;
  void StartReadTimer(int period_ms) override;
  void StopReadTimer() override;
  void ShowSetPoint(int, const wxString&, const wxString&) override {}
  void ShowOutputState(int channel, const OutputView& view) override;
  void ShowProtection(const ProtectionSettings& settings) override { protection_ = settings; }

  // Any thread: a call for the window's thread, made there later; kept
  // until WindowReady.
  void Post(std::function<void()> call);

  // The network's part of the frame (station_frame_network.cpp, or
  // station_frame_no_network.cpp where the network is not built). At start,
  // before any request: the publisher listens to the station, and
  // Network.txt and the broker's password are read on a thread of their own,
  // then the publisher is configured with them. At quit: the publisher
  // says "offline" within a short bound.
  void StartNetwork();
  void StopNetwork();
  // Network > Network settings...: the Network dialog; OK saves Network.txt
  // whole, keeps or forgets the password, and configures the publisher.
  void EditNetwork();
  // The publisher configured anew; while remote commands are on, the
  // window's title says so.
  void ConfigurePublisher(const NetworkSettings& settings, const std::string& password);
  // A remote command the publisher took, on the window's thread: handed to
  // the station, unless its time has passed or remote commands were turned
  // off on its way; answered either way.
  // `stops_seen`: the station's StopsAsked when the command was taken.
  void RunRemoteCommand(const RemoteCommand& command, std::uint64_t stops_seen);

  std::mutex early_mutex_;
  bool ready_ = false;
  std::vector<std::function<void()>> early_calls_;
  std::shared_ptr<IOFile> files_;  // the station's, for the network's reads
  Station station_;  // after what Post uses: its threads may post at once
  bool shut_down_ = false;
  int pace_ = 1;
  // A timer's period at the pace: never below a millisecond, which would
  // keep the window's thread busy with the timer alone.
  int Paced(int period_ms) const { return std::max(1, period_ms / pace_); }
  ReadingHistory history_;
  ChartFrame* chart_ = nullptr;
  wxTextCtrl* current_display_[2] = {};
  wxTextCtrl* voltage_display_[2] = {};
  OutputStateLabel* state_label_[2] = {};
  // The protection in force, once the station told it: until then the
  // dialog would show, and OK would write, defaults that are not in force.
  std::optional<ProtectionSettings> protection_;
  ProgramStarter start_program_ = StartDetached;
  std::shared_ptr<StationPublisher> publisher_;
  // The network settings as last read or saved, which the Network dialog
  // opens with; null until read. The broker's password as last read or
  // kept, never shown.
  std::shared_ptr<NetworkSettings> network_;
  std::string broker_password_;
  // Each Network dialog OK's number: a password job's result is taken only
  // when no later OK came before it.
  unsigned network_edits_ = 0;
  // The way back from the network's jobs on their own threads; detached
  // at quit, so that a job left behind touches nothing of the frame.
  std::shared_ptr<WindowMail> network_mail_;
  // The title without "Remote commands are on"; empty until they first are.
  wxString plain_title_;
};

}  // namespace kolvane
