#include "supply_frame.h"

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <algorithm>

#include "data_paths.h"
#include "frame_layout.h"
#include "screen_reader.h"

namespace kolvane {
namespace {

// The kinds of tick each thread drops while the last of its kind is pending.
enum SuppliesTick { kReadTick, kApplySettingsTick, kLookForLostTick };
enum FilesTick { kSettingsReadTick, kFlushLogsTick };
// Where the system does not say when interfaces come and go: while a
// channel is lost, the supplies present are looked through every this many
// settings ticks (2 s); while none is lost, never.
constexpr unsigned kSettingsTicksPerLook = 4;

std::chrono::milliseconds Left(std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

SupplyFrame::Core::Core(WindowSide* window, ProgramServices given)
    : services(std::move(given)),
      bridge(window),
      logs(*services.files, bridge),
      engine(services.supplies->link, bridge, logs, *services.files),
      supplies_thread(std::make_shared<SerialWorker>(kQueuedOperations)),
      files_thread(std::make_shared<SerialWorker>(kQueuedOperations)) {}

SupplyFrame::SupplyFrame(ProgramServices services)
    : core_(std::make_shared<Core>(this, std::move(services))) {
  // A line queued on the supplies' thread is appended on the files' thread.
  core_->logs.SetFlushRequest([weak = std::weak_ptr<Core>(core_)] {
    if (std::shared_ptr<Core> core = weak.lock()) {
      core->files_thread->PostCoalesced(kFlushLogsTick, [core] { core->logs.Flush(); });
    }
  });
  WatchSupplies();
}

void SupplyFrame::WatchSupplies() {
  device_watch_ = core_->services.supplies->bus->Watch(
      [weak = std::weak_ptr<Core>(core_)](const DeviceChange& change) {
        std::shared_ptr<Core> core = weak.lock();
        if (!core) return;
        if (change.kind == DeviceChange::Kind::kGone) {
          core->supplies_thread->Post(
              SuppliesTask(core, [path = change.path](Core& c) { c.engine.SupplyGone(path); }));
        } else {
          core->supplies_thread->PostTick(kLookForLostTick,
                                          SuppliesTask(core, [](Core& c) { c.engine.LookForLostSupplies(); }));
        }
      });
}

SupplyFrame::~SupplyFrame() { RunShutdownSequence(); }

SerialWorker::Task SupplyFrame::SuppliesTask(std::shared_ptr<Core> core, std::function<void(Core&)> step) {
  return [core = std::move(core), step = std::move(step)] {
    step(*core);
    core->supply_lost = core->services.supplies->link.AnyLost();
  };
}

void SupplyFrame::QueueOnBus(std::function<void(HidBus&)> step) {
  core_->supplies_thread->Post(
      SuppliesTask(core_, [step = std::move(step)](Core& core) { step(*core.services.supplies->bus); }));
}

bool SupplyFrame::Queue(std::function<void(ChannelEngine&)> operation) {
  return core_->supplies_thread->Post(
      SuppliesTask(core_, [operation = std::move(operation)](Core& core) { operation(core.engine); }));
}

bool SupplyFrame::Idle() {
  return core_->supplies_thread->WaitIdle(std::chrono::milliseconds(0)) &&
         core_->files_thread->WaitIdle(std::chrono::milliseconds(0));
}

bool SupplyFrame::SettleForTesting(std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    // The supplies hand lines to the files' thread and the files hand
    // readings to the supplies' thread: both idle at once, or again.
    if (!core_->supplies_thread->WaitIdle(Left(until)) || !core_->files_thread->WaitIdle(Left(until))) {
      return false;
    }
    // What the operations showed, and what they logged from their threads.
    wxTheApp->ProcessPendingEvents();
    wxLog::FlushActive();
    if (Idle() && !wxTheApp->HasPendingEvents()) return true;
    if (Left(until).count() == 0) return false;
  }
}

void SupplyFrame::InstallStatusBar(long id, const wxString& name) {
  wxStatusBar* bar = new AccessibleStatusBar(this, id, 0, name);
  const int field_widths[1] = {-1};
  const int field_styles[1] = {wxSB_NORMAL};
  bar->SetFieldsCount(1, field_widths);
  bar->SetStatusStyles(1, field_styles);
  SetStatusBar(bar);
}

void SupplyFrame::MakeRoomForStatusText() {
  wxStatusBar* bar = GetStatusBar();
  if (!bar) return;
  // The one field spans the bar; its text starts a border in from the left
  // edge. The same again on the right, and the size grip's room.
  const int needed = bar->GetTextExtent(WidestStatusText()).x + 2 * bar->GetBorderX() +
                     bar->GetSize().y;
  const wxSize client = GetClientSize();
  if (client.x >= needed) return;
  SetMinClientSize(wxSize(needed, client.y));
  SetClientSize(needed, client.y);
}

void SupplyFrame::InstallViewMenu() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  auto* view = new wxMenu();
  view->Append(kChartMenuId, _("Chart\tCtrl+T"), _("Show the readings as a chart"));
  bar->Insert(bar->GetMenuCount() - 1, view, _("&View"));
  Bind(wxEVT_MENU, &SupplyFrame::OnShowChart, this, kChartMenuId);
}

void SupplyFrame::OnShowChart(wxCommandEvent&) {
  if (!chart_) {
    chart_ = new ChartFrame(this, _("Chart"), history_,
                            [this](const wxString& path, std::string bytes) { SaveInBackground(path, std::move(bytes)); });
    chart_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
      chart_ = nullptr;
      event.Skip();  // the chart window goes
    });
  }
  chart_->Show();
  chart_->Raise();
}

void SupplyFrame::AddReading(int channel, const ChartReading& reading) {
  history_.Add(channel, reading);
  if (chart_) chart_->ReadingsChanged();
}

void SupplyFrame::SaveInBackground(const wxString& path, std::string bytes) {
  core_->files_thread->Post([core = core_, path, bytes = std::move(bytes)] {
    bool saved = false;
    {
      wxLogNull quiet;  // the status bar says it; no box from this thread
      wxFFile file(path, "wb");
      saved = file.IsOpened() && file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Close();
    }
    core->bridge.ShowStatus(wxString::Format(saved ? _("Saved %s") : _("Could not save %s"), path));
  });
}

void SupplyFrame::StartTimers(long settings_timer_id, long read_timer_id) {
  settings_timer_.SetOwner(this, settings_timer_id);
  settings_timer_.Start(kSettingsTimerPeriodMs, wxTIMER_CONTINUOUS);
  read_timer_.SetOwner(this, read_timer_id);
  read_timer_.Start(kReadTimerPeriodMs, wxTIMER_CONTINUOUS);
}

void SupplyFrame::UseDisplays(wxTextCtrl* current_1, wxTextCtrl* voltage_1,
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

void SupplyFrame::SetCurrentDisplay(int channel, const wxString& text) {
  ShowText(current_display_[channel], text);
}

void SupplyFrame::SetVoltageDisplay(int channel, const wxString& text) {
  ShowText(voltage_display_[channel], text);
}

void SupplyFrame::ShowStatus(const wxString& text) {
  if (GetStatusBar()) SetStatusText(text, 0);
}

void SupplyFrame::StartReadTimer(int period_ms) {
  if (!shut_down_) read_timer_.Start(period_ms, wxTIMER_CONTINUOUS);
}

void SupplyFrame::StopReadTimer() { read_timer_.Stop(); }

void SupplyFrame::FindDevicesAgain() {
  core_->supplies_thread->Post(SuppliesTask(core_, [](Core& core) {
    core.services.supplies->link.UsbFindDevices();
    core.engine.ResetLastCommandLetters();
    core.settings.Forget();  // a standing letter acts again
  }));
}

void SupplyFrame::RunShutdownSequence() {
  if (shut_down_) return;
  shut_down_ = true;
  device_watch_.reset();  // nothing more comes from the system
  settings_timer_.Stop();
  read_timer_.Stop();
  // Ahead of everything still queued: every channel is sent 'C' while its
  // handle is open, then the devices are closed. Then the lines still
  // queued go into the logs. Quitting waits for both at most kShutdownBound
  // in all, whatever a supply or a share does; a task still running then is
  // left behind with what it holds.
  const auto until = std::chrono::steady_clock::now() + kShutdownBound;
  SerialWorker& supplies = *core_->supplies_thread;
  SerialWorker& files = *core_->files_thread;
  supplies.PostAlone([core = core_] {
    core->engine.UsbStop();
    core->services.supplies->link.UsbCloseDevices();
  });
  const bool stopped = supplies.WaitIdle(Left(until));
  supplies.Stop(stopped ? std::chrono::milliseconds(100) : std::chrono::milliseconds(0));
  files.PostAlone([core = core_] { core->logs.Flush(); });
  const bool flushed = files.WaitIdle(Left(until));
  files.Stop(flushed ? std::chrono::milliseconds(100) : std::chrono::milliseconds(0));
  core_->bridge.Detach();
}

void SupplyFrame::OnQuit(wxCommandEvent&) {
  RunShutdownSequence();
  Close();
}

void SupplyFrame::OnHelp(wxCommandEvent&) { start_program_({kHelpViewerProgram, HelpFilePath()}); }

void SupplyFrame::OnOpenOutputFile(wxCommandEvent&) {
  if (!output_dialog_) {
    output_dialog_ = CreateOutputDialog();
    output_dialog_->SetName("wxFileDialog");  // GTK's dialog does not take the name it is given
  }
  if (output_dialog_->ShowModal() != wxID_OK) return;
  start_program_({kTextEditorProgram, output_dialog_->GetPath()});
}

void SupplyFrame::OnReadTimer(wxTimerEvent&) {
  core_->supplies_thread->PostTick(kReadTick, SuppliesTask(core_, [](Core& core) { core.engine.UsbRead(); }));
}

// The settings files are read on the files' thread; a changed letter acts
// on the supplies' thread, in order with the other operations. A reading
// that repeats the last one handed over is not handed over.
void SupplyFrame::OnSettingsTimer(wxTimerEvent&) {
  core_->files_thread->PostTick(kSettingsReadTick, [core = core_] {
    SettingsReading reading = ReadSettingsFiles(*core->services.files);
    if (!core->settings.IsNews(reading)) return;
    if (core->supplies_thread->PostTick(
            kApplySettingsTick, SuppliesTask(core, [reading](Core& c) { c.engine.ApplySettings(reading); }))) {
      core->settings.HandedOver(reading);
    }
  });
  if (!device_watch_ && core_->supply_lost && ++settings_ticks_ % kSettingsTicksPerLook == 0) {
    core_->supplies_thread->PostTick(kLookForLostTick,
                                     SuppliesTask(core_, [](Core& core) { core.engine.LookForLostSupplies(); }));
  }
}

}  // namespace kolvane
