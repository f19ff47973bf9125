/*
 * Passes the user's commands and the timer ticks to the station and shows what the station
 * reports. Reports come in through Post, which keeps them until WindowReady and from then on
 * queues them for the window's event loop, so the displays are touched on the window's thread
 * alone. A derived frame sets its menu bar before calling the menu installers and calls
 * WindowReady last. Quit, the system's word to end and the destructor all go through
 * RunShutdownSequence, which does its work once.
 */
#include "station_frame.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <algorithm>

#include "data_paths.h"
#include "frame_layout.h"
#include "protection_dialog.h"
#include "reading_text.h"
#include "screen_reader.h"
#include "system_end.h"

namespace kolvane {

// files_ is declared before station_ and so is initialised first, while services is still whole;
// the move then empties it. The station gets this frame before the derived part exists, which is
// why Post has to hold calls back.
StationFrame::StationFrame(ProgramServices services)
    : files_(services.files),
      station_(std::move(services), *this, [this](std::function<void()> call) { Post(std::move(call)); }) {
  StartNetwork();
}

// May be called from any thread. The lock covers both the test of ready_ and the queueing, so a
// call cannot slip in among the early ones while WindowReady hands them over.
void StationFrame::Post(std::function<void()> call) {
  std::lock_guard<std::mutex> lock(early_mutex_);
  if (!ready_) {
    early_calls_.push_back(std::move(call));
    return;
  }
  CallAfter(std::move(call));
}

// Keeps the lock until the last early call is queued: a call posted meanwhile waits and lands
// behind them, so the window sees the station's news in the order it was posted.
void StationFrame::WindowReady() {
  std::lock_guard<std::mutex> lock(early_mutex_);
  ready_ = true;
  for (std::function<void()>& call : early_calls_) CallAfter(std::move(call));
  early_calls_.clear();
}

// The members are still alive in this body, so the timers and the station can be stopped here; the
// derived frame's part is already gone, and its overrides are no longer reached.
StationFrame::~StationFrame() { RunShutdownSequence(); }

// Has to run on the window's thread, since it handles the pending events itself. Handling them can
// give the station new work, so one pass is not enough and the loop repeats until nothing is left
// or the bound has passed.
bool StationFrame::SettleForTesting(std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (!station_.WaitIdle(until)) return false;
    // What the operations showed, and what they logged from their threads.
    wxTheApp->ProcessPendingEvents();
    wxLog::FlushActive();
    // Settled only if both hold together: the station is idle right now, without further waiting,
    // and no event is queued.
    if (station_.WaitIdle(std::chrono::steady_clock::now()) && !wxTheApp->HasPendingEvents()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}

void StationFrame::InstallStatusBar(long id, const wxString& name) {
  wxStatusBar* bar = new AccessibleStatusBar(this, id, 0, name);
  const int field_widths[1] = {-1};
  const int field_styles[1] = {wxSB_NORMAL};
  bar->SetFieldsCount(1, field_widths);
  bar->SetStatusStyles(1, field_styles);
  SetStatusBar(bar);
}

// Takes the grip to be as wide as the bar is high. With a text of 300 pixels, a border of 2 and a
// bar 24 high, 300 + 4 + 24 = 328 are needed: a client area of 280 grows to 328, one of 400 stays.
void StationFrame::MakeRoomForStatusText() {
  wxStatusBar* bar = GetStatusBar();
  if (!bar) return;
  // The one field spans the bar; its text starts a border in from the left
  // edge. The same again on the right, and the size grip's room.
  const int needed = bar->GetTextExtent(WidestStatusText()).x + 2 * bar->GetBorderX() +
                     bar->GetSize().y;
  const wxSize client = GetClientSize();
  if (client.x >= needed) return;
  // The minimum is raised as well, so that the window cannot be narrowed below the text again.
  SetMinClientSize(wxSize(needed, client.y));
  SetClientSize(needed, client.y);
}

void StationFrame::InstallViewMenu() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  auto* view = new wxMenu();
  view->Append(kChartMenuId, _("Chart\tCtrl+T"), _("Show the readings as a chart"));
  // Inserts before the last menu, so the bar must already have one. With two menus the index is 1;
  // a menu installed later by the same rule lands to the right of this one, so the order of the
  // install calls is the order on the bar.
  bar->Insert(bar->GetMenuCount() - 1, view, _("&View"));
  Bind(wxEVT_MENU, &StationFrame::OnShowChart, this, kChartMenuId);
}

void StationFrame::InstallProtectionMenu() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  auto* protection = new wxMenu();
  protection->Append(kProtectionMenuId, _("Protection settings...\tCtrl+P"),
                     _("Set each output's voltage limit, ramps and over-current trip"));
  protection->AppendSeparator();
  for (int channel = 0; channel < 2; ++channel) {
    protection->Append(kAcknowledgeMenuId[channel], wxString::Format(_("Acknowledge HV %d trip"), channel + 1),
                       wxString::Format(_("Let HV %d be switched on again after its over-current trip"), channel + 1));
    protection->Enable(kAcknowledgeMenuId[channel], false);  // until it trips
    // Captures channel by value, because the loop variable is gone when the command comes.
    Bind(wxEVT_MENU, [this, channel](wxCommandEvent&) { station_.AcknowledgeTrip(channel); },
         kAcknowledgeMenuId[channel]);
  }
  bar->Insert(bar->GetMenuCount() - 1, protection, _("&Protection"));
  Bind(wxEVT_MENU, &StationFrame::OnProtection, this, kProtectionMenuId);
}

wxWindow* StationFrame::MakeStateLabel(wxWindow* parent, int channel) {
  state_label_[channel] = new OutputStateLabel(parent, channel);
  return state_label_[channel];
}

void StationFrame::OnProtection(wxCommandEvent&) {
  if (!protection_) {
    ShowStatus(_("The protection settings are being read; try again in a moment"));
    return;
  }
  // protection_ is not changed here: it follows only when the station reports the protection
  // through ShowProtection.
  if (const auto edited = ProtectionDialog::Edit(this, *protection_)) station_.SaveProtection(*edited);
}

void StationFrame::ShowOutputState(int channel, const OutputView& view) {
  if (channel < 0 || channel > 1) return;
  if (state_label_[channel]) state_label_[channel]->ShowState(view);
  if (wxMenuBar* bar = GetMenuBar()) {
    // Enabling an item the bar does not have is an error in wx, so a frame without the Protection
    // menu is passed over.
    if (bar->FindItem(kAcknowledgeMenuId[channel])) {
      bar->Enable(kAcknowledgeMenuId[channel], view.state == OutputState::kTripped);
    }
  }
}

void StationFrame::OnShowChart(wxCommandEvent&) {
  if (!chart_) {
    chart_ = new ChartFrame(this, _("Chart"), history_,
                            [this](const wxString& path, ChartFrame::MakeBytes make) {
                              station_.Save(path, std::move(make));
                            });
    chart_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
      // From here ShowReading no longer tells the closed window of readings, and the next View >
      // Chart makes a new one.
      chart_ = nullptr;
      event.Skip();  // the chart window goes
    });
  }
  chart_->Show();
  chart_->Raise();
}

void StationFrame::StartTimers(long settings_timer_id, long read_timer_id) {
  settings_timer_.SetOwner(this, settings_timer_id);
  settings_timer_.Start(Paced(kSettingsTimerPeriodMs), wxTIMER_CONTINUOUS);
  read_timer_.SetOwner(this, read_timer_id);
  read_timer_.Start(Paced(kReadTimerPeriodMs), wxTIMER_CONTINUOUS);
}

// At least 1, since Paced divides by it. A running timer keeps the period it was started with, so
// it is started again; a stopped one stays stopped and takes the new pace at its next start. At
// 200 the periods of 1000 and 500 ms become 5 and 2 ms.
void StationFrame::SetPace(int pace) {
  pace_ = std::max(pace, 1);
  if (settings_timer_.IsRunning()) settings_timer_.Start(Paced(kSettingsTimerPeriodMs), wxTIMER_CONTINUOUS);
  if (read_timer_.IsRunning()) read_timer_.Start(Paced(kReadTimerPeriodMs), wxTIMER_CONTINUOUS);
}

// All four displays must exist, as SetAccessibleName uses its window unchecked.
void StationFrame::UseDisplays(wxTextCtrl* current_1, wxTextCtrl* voltage_1,
                              wxTextCtrl* current_2, wxTextCtrl* voltage_2) {
  current_display_[0] = current_1;
  voltage_display_[0] = voltage_1;
  current_display_[1] = current_2;
  voltage_display_[1] = voltage_2;
  for (int i = 0; i < 2; ++i) {
    SetAccessibleName(current_display_[i], MeasuredCurrentName(i));
    SetAccessibleName(voltage_display_[i], MeasuredVoltageName(i));
  }
}

namespace {

// A steady reading shows the same text every second: the toolkit is asked to
// lay out and draw the display only when its text changes. Nothing listens
// for the display's text events, so none is sent.
void ShowText(wxTextCtrl* display, const wxString& text) {
  if (display && display->GetValue() != text) display->ChangeValue(text);
}

}  // namespace

void StationFrame::ShowReading(int channel, const Reading& reading) {
  ShowText(current_display_[channel], CurrentText(reading));
  ShowText(voltage_display_[channel], VoltageText(reading));
  // Added before the chart is told, so that the new reading is there when it redraws.
  history_.Add(channel, reading);
  if (chart_) chart_->ReadingsChanged();
}

// Only the displays go back to their empty texts; history_ keeps its readings.
void StationFrame::ClearReadings() {
  for (int i = 0; i < 2; ++i) {
    ShowText(current_display_[i], kNoCurrentText);
    ShowText(voltage_display_[i], kNoVoltageText);
  }
}

void StationFrame::ShowStatus(const wxString& text) {
  if (GetStatusBar()) SetStatusText(text, 0);
}

void StationFrame::StartReadTimer(int period_ms) {
  // A start queued by Post before the shutdown may arrive after it, and without this test it would
  // set the stopped timer going again.
  if (!shut_down_) read_timer_.Start(Paced(period_ms), wxTIMER_CONTINUOUS);
}

void StationFrame::StopReadTimer() { read_timer_.Stop(); }

void StationFrame::RunShutdownSequence() {
  if (shut_down_) return;
  // Set before the work, so that a second call, such as the destructor's after Quit, returns at
  // once. The timers stop next, so that no tick asks anything of a station that is shutting down.
  shut_down_ = true;
  settings_timer_.Stop();
  read_timer_.Stop();
  station_.Shutdown();
  StopNetwork();
}

// With sequence_only the window stays open, with its timers and station stopped.
void StationFrame::EndAtTheSystemsWord(bool sequence_only) {
  RunShutdownSequence();
  if (!sequence_only) CloseForTheSystem(*this);
}

void StationFrame::OnQuit(wxCommandEvent&) {
  RunShutdownSequence();
  Close();
}

void StationFrame::OnHelp(wxCommandEvent&) { start_program_({kHelpViewerProgram, station_.paths().HelpFile()}); }

void StationFrame::OnOpenOutputFile(wxCommandEvent&) {
  // Cancel keeps the dialog too, so the next use opens the same one.
  if (!output_dialog_) {
    output_dialog_ = CreateOutputDialog();
    output_dialog_->SetName("wxFileDialog");  // GTK's dialog does not take the name it is given
  }
  if (output_dialog_->ShowModal() != wxID_OK) return;
  start_program_({kTextEditorProgram, output_dialog_->GetPath()});
}

// Only asks for the reading; the values come back later through ShowReading.
void StationFrame::OnReadTimer(wxTimerEvent&) { station_.ReadTick(); }

void StationFrame::OnSettingsTimer(wxTimerEvent&) { station_.SettingsTick(); }

}  // namespace kolvane
