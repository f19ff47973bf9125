#include "station.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "device_watch.h"
#include "event_log.h"
#include "measurement_logs.h"
#include "protection_files.h"
#include "report_layout.h"
#include "settings_files.h"
#include "window_mail.h"
#include "work_thread.h"

namespace kolvane {
namespace {

// Where the system does not say when interfaces come and go: while a
// channel is lost, the supplies present are looked through every this many
// settings ticks (2 s); while none is lost, never.
constexpr unsigned kSettingsTicksPerLook = 4;
// How long the supplies' first work waits for the protection read at start.
constexpr std::chrono::milliseconds kProtectionWait{2000};

std::chrono::milliseconds TimeLeft(std::chrono::steady_clock::time_point until) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

// Everything the threads share. Held by every queued job too, so that a job
// that outlives the station (a supply or a share that never answers, at
// exit) never touches freed memory; the mailboxes hold it weakly, since
// their threads are its own.
struct Station::Inside : EngineReports {
  Inside(ProgramServices given, StationWindow& window, WindowPoster post)
      : services(std::move(given)),
        mail(&window, std::move(post)),
        engine(services.supplies->link, *this),
        disk_sync(*services.files),
        logs(*services.files, services.paths, &disk_sync),
        events(*services.files, services.paths.EventLogFile()),
        protection_files(*services.files, services.paths),
        supplies(kQueuedCommands),
        files(kQueuedCommands),
        disk(kQueuedCommands) {
    events.SyncThrough(&disk_sync);
  }

  // Supplies' thread: what the engine reports. A reading goes to every
  // destination; the rest goes to the window, each as it comes.
  void ReadingTaken(int channel, const Reading& reading) override {
    logs.Queue(channel, reading);
    readings_for_logs = true;
    ToWindow([channel, reading](StationWindow& w) { w.ShowReading(channel, reading); });
    ToListeners([channel, &reading](StationListener& l) { l.TakeReading(channel, reading); });
  }
  void ReadingsCleared() override {
    ToWindow([](StationWindow& w) { w.ClearReadings(); });
  }
  void ShowStatus(const wxString& text) override {
    ToWindow([text](StationWindow& w) { w.ShowStatus(text); });
  }
  void StartReadTimer(int period_ms) override {
    ToWindow([period_ms](StationWindow& w) { w.StartReadTimer(period_ms); });
  }
  void StopReadTimer() override {
    ToWindow([](StationWindow& w) { w.StopReadTimer(); });
  }
  void ShowSetPoint(int channel, const wxString& clicked, const wxString& used) override {
    ToWindow([channel, clicked, used](StationWindow& w) { w.ShowSetPoint(channel, clicked, used); });
  }
  void OutputStateChanged(int channel, const OutputView& view) override {
    ToWindow([channel, view](StationWindow& w) { w.ShowOutputState(channel, view); });
    std::lock_guard<std::mutex> lock(listeners_mutex);
    if (channel >= 0 && channel < 2) told_views[channel] = view;
    for (const std::shared_ptr<StationListener>& listener : listeners) listener->TakeOutputState(channel, view);
  }
  void Event(const wxString& text) override {
    const WallClock::time_point now = WallClock::now();
    events.Add(now, text);
    files.Raise(events_box);
    ToListeners([now, &text](StationListener& l) { l.TakeEvent(now, text); });
  }
  void TripsChanged(const std::optional<TripRecord> (&trips)[2]) override {
    {
      std::lock_guard<std::mutex> lock(protection_mutex);
      for (int i = 0; i < 2; ++i) trips_to_keep[i] = trips[i];
      trips_changed = true;
    }
    files.Raise(trips_box);
  }
  void ToWindow(std::function<void(StationWindow&)> call) { mail.Send(std::move(call)); }
  // Any thread: `tell` for every listener, in turn.
  template <typename Tell>
  void ToListeners(const Tell& tell) {
    std::lock_guard<std::mutex> lock(listeners_mutex);
    for (const std::shared_ptr<StationListener>& listener : listeners) tell(*listener);
  }

  // Supplies' thread, after every piece of work there: whether a channel is
  // lost now; the logs asked, once, to take the readings.
  void AfterSuppliesWork() {
    ramping = engine.Ramping();
    supply_lost = services.supplies->link.AnyLost();
    channels = services.supplies->link.ChannelCount();
    if (readings_for_logs) {
      readings_for_logs = false;
      files.Raise(logs_box);
    }
  }

  // Files' thread: the settings files; the reading goes to the supplies'
  // thread when it differs from the last one handed over. One waits there at
  // a time, as it was read, at its own place in line: while one waits, a
  // changed reading is not handed over, and the next tick reads the files
  // again. So no letter the supplies' thread has not yet seen is replaced by
  // a later one (a 'C' followed at once by another letter still stops), and
  // none acts ahead of a command asked before it was read.
  //
  // But a reading in which a file's letter has just become 'C' is a Stop: it
  // is handed over even while one waits, and goes ahead of every command
  // queued, whose Go and Set it drops. The reading it overtakes is taken as
  // acted on, and performs nothing.
  //
  // A reading read while a Stop was asked for is taken as acted on too: it
  // was read before the Stop reached the supplies.
  void ReadSettings() {
    DeviceLink& link = services.supplies->link;
    if (link.SafeStateHeld()) return;  // quitting: nothing more to act on
    const std::uint64_t stops_before = link.StopsAsked();
    SettingsReading reading = ReadSettingsFiles(*services.files, services.paths);
    bool stop = false;
    bool raise_first = false;
    {
      std::lock_guard<std::mutex> lock(settings_mutex);
      // Only a file that has a channel acts.
      for (int i = 0; i < std::min<int>(kSettingsFiles, channels); ++i) {
        if (reading.record[i] && reading.record[i]->command == kCommandStop &&
            letters_handed_over[i] != kCommandStop) {
          stop = true;
        }
      }
      if (waiting_settings && !stop) return;
      if (!forget_settings && reading == settings_handed_over) return;
      forget_settings = false;
      for (int i = 0; i < kSettingsFiles; ++i) {
        if (reading.record[i]) letters_handed_over[i] = reading.record[i]->command;
      }
      settings_handed_over = reading;
      OvertakeWaitingSettings();
      waiting_settings = std::move(reading);
      if (link.StopsAsked() != stops_before) {
        OvertakeWaitingSettings();
      } else if (stop) {
        // Asked for before the reading is there to be taken, so that the
        // supplies' thread never serves it without its ticket.
        settings_stop_ticket = link.StopComing();
        raise_first = true;
      }
    }
    if (raise_first) {
      supplies.RaiseFirst(settings_box);
    } else {
      supplies.Raise(settings_box);
    }
  }
  // Under settings_mutex: the reading waiting, if any, is to be taken as
  // acted on, performing nothing.
  void OvertakeWaitingSettings() {
    if (!waiting_settings) return;
    if (!overtaken_settings) overtaken_settings.emplace();
    for (int i = 0; i < kSettingsFiles; ++i) {
      if (waiting_settings->record[i]) overtaken_settings->record[i] = waiting_settings->record[i];
    }
    waiting_settings.reset();
  }
  // Supplies' thread: what a Stop overtook, taken as acted on; then the
  // settings reading handed over, acted on.
  void ApplySettings() {
    std::optional<SettingsReading> overtaken;
    std::optional<SettingsReading> reading;
    std::uint64_t stop_ticket = 0;
    {
      std::lock_guard<std::mutex> lock(settings_mutex);
      overtaken.swap(overtaken_settings);
      reading.swap(waiting_settings);
      stop_ticket = std::exchange(settings_stop_ticket, 0);
    }
    if (overtaken) engine.ApplySettings(*overtaken, false);
    if (reading) engine.ApplySettings(*reading);
    // The file's Stop has gone out (UsbStop served it), or its file has no
    // channel now; one asked for since still holds everything else back.
    if (stop_ticket) services.supplies->link.StopServed(stop_ticket);
  }
  // Any thread: the next settings reading is handed over, whatever it holds.
  void ForgetSettings() {
    std::lock_guard<std::mutex> lock(settings_mutex);
    forget_settings = true;
    for (std::uint8_t& letter : letters_handed_over) letter = kCommandStop;
  }
  // Window's thread: a Stop was asked for. Nothing sends anything but a
  // Stop until it has gone out; the reading waiting for the supplies, read
  // before the Stop was asked for, is taken as acted on and performs
  // nothing; the Stop goes ahead of every command queued and drops their
  // Go and Set.
  void StopFirst() {
    {
      std::lock_guard<std::mutex> lock(settings_mutex);
      services.supplies->link.StopComing();
      OvertakeWaitingSettings();
    }
    // Ahead even of a settings reading raised first before it: that one was
    // read before the Stop, and is taken as acted on above.
    supplies.RaiseFirst(stop_box, true);
  }


  // The device watch's thread (or the bus's caller): news of an interface.
  void DeviceChanged(const DeviceChange& change) {
    {
      std::lock_guard<std::mutex> lock(devices_mutex);
      if (change.kind == DeviceChange::Kind::kGone) {
        gone_paths.push_back(change.path);
      } else {
        supply_arrived = true;
      }
    }
    supplies.Raise(devices_box);
  }
  // Supplies' thread: what went is lost; when something came, the supplies
  // present are looked through for the lost ones. One that comes while the
  // look runs raises the mailbox again: the look runs again after it.
  void ActOnDeviceChanges() {
    std::vector<std::string> gone;
    bool arrived = false;
    {
      std::lock_guard<std::mutex> lock(devices_mutex);
      gone.swap(gone_paths);
      arrived = std::exchange(supply_arrived, false);
    }
    for (const std::string& path : gone) engine.SupplyGone(path);
    if (arrived) engine.LookForLostSupplies();
  }

  // Files' thread, its first work: the protection in force and the trips
  // the last run left latched, for the supplies' thread.
  void ReadProtectionAtStart() {
    ProtectionFiles::AtStart start = protection_files.ReadAtStart();
    // Told from here, so that the window hears of the protection in the
    // order this thread reads it.
    TellProtection(start.reading);
    unreadable_told = start.unreadable;  // in force with the rest of it
    if (!start.unreadable.empty()) TellRefusal(start.unreadable);
    {
      std::lock_guard<std::mutex> lock(protection_mutex);
      starting_protection = std::move(start);
    }
    protection_read.notify_all();
    supplies.Raise(protection_box);  // in case the supplies' thread stopped waiting
  }
  // Supplies' thread, its first work: waits for the files' thread to have
  // read the protection, at most kProtectionWait (a share that does not
  // answer holds no Stop longer); until it comes, Go and Set are refused.
  void WaitForProtection() {
    {
      std::unique_lock<std::mutex> lock(protection_mutex);
      // Quitting does not wait for it; nor does a protection taken already
      // (the files' thread may have read it, and its raise of
      // protection_box have run, before this work was posted).
      protection_read.wait_for(lock, kProtectionWait, [this] {
        return protection_loaded || starting_protection.has_value() || services.supplies->link.SafeStateHeld();
      });
    }
    if (!TakeStartingProtection()) engine.ProtectionNotKnownYet();
  }
  // Supplies' thread: the protection read at start, if it is there and not
  // taken yet; true once taken.
  bool TakeStartingProtection() {
    std::optional<ProtectionFiles::AtStart> start;
    {
      std::lock_guard<std::mutex> lock(protection_mutex);
      if (protection_loaded) return true;
      if (!starting_protection) return false;
      start.swap(starting_protection);
      protection_loaded = true;
    }
    engine.Configure(start->reading.settings);
    engine.StartWithTrips(start->trips);
    if (!start->unreadable.empty()) engine.ProtectionUnreadable(true, start->unreadable);
    return true;
  }
  // The window hears of the protection in force, and of what in the file
  // was not understood.
  void TellProtection(const ProtectionFileReading& reading) {
    const ProtectionSettings settings = reading.settings;
    ToWindow([settings](StationWindow& w) { w.ShowProtection(settings); });
    {
      std::lock_guard<std::mutex> lock(listeners_mutex);
      told_protection = settings;
      for (const std::shared_ptr<StationListener>& listener : listeners) listener->TakeProtection(settings);
    }
    for (const wxString& problem : reading.problems) ShowStatus(problem);
  }
  // Files' thread, on the settings tick: the protection file again; what
  // it says, when a person or a script changed it, is in force from the
  // supplies' next piece of work.
  void CheckProtectionFile() {
    if (std::optional<ProtectionFileReading> reading = protection_files.ReadIfChanged()) {
      TakeUpProtection(*reading, _("Protection settings read from %s"));
    }
    TakeUpReadable();
  }
  // Files' thread: when whether the protection file can be read changed
  // since the supplies' thread was last told, it refuses Go and Set, or
  // takes them again, from its next piece of work; the status bar and the
  // event log say so once, not on every tick that finds it so.
  void TakeUpReadable() {
    const wxString& unreadable = protection_files.Unreadable();
    if (unreadable == unreadable_told) return;
    unreadable_told = unreadable;
    {
      std::lock_guard<std::mutex> lock(protection_mutex);
      unreadable_to_apply = unreadable;
    }
    supplies.Raise(protection_box);
    if (!unreadable.empty()) {
      TellRefusal(unreadable);
      return;
    }
    const wxString text =
        wxString::Format(_("Go and Set taken again: %s can be read again"), kProtectionFileName);
    ShowStatus(text);
    Event(text);
  }
  void TellRefusal(const wxString& unreadable) {
    // The refusal first: the file's path may not fit the status bar.
    const wxString text = wxString::Format(_("Go and Set refused: %s"), unreadable);
    ShowStatus(text);
    Event(text);
  }
  // Files' thread: the dialog's protection, written whole; in force once
  // written.
  void WriteProtection(const ProtectionSettings& settings) {
    if (!protection_files.Write(settings)) {
      ShowStatus(wxString::Format(_("Could not save %s"), services.paths.ProtectionFile().text));
      return;
    }
    ProtectionFileReading reading;
    reading.settings = settings;
    TakeUpProtection(reading, _("Protection settings saved to %s"));
    TakeUpReadable();  // written whole: it can be read
  }
  void TakeUpProtection(const ProtectionFileReading& reading, const wxString& news) {
    {
      std::lock_guard<std::mutex> lock(protection_mutex);
      protection_to_apply = reading.settings;
    }
    supplies.Raise(protection_box);
    const wxString text = wxString::Format(news, services.paths.ProtectionFile().text);
    ShowStatus(text);
    Event(text);
    TellProtection(reading);
  }
  // Supplies' thread: the protection read at start, if the first work
  // stopped waiting for it; the protection handed over since.
  void ApplyProtection() {
    TakeStartingProtection();
    std::optional<ProtectionSettings> settings;
    std::optional<wxString> unreadable;
    {
      std::lock_guard<std::mutex> lock(protection_mutex);
      settings.swap(protection_to_apply);
      unreadable.swap(unreadable_to_apply);
    }
    // The settings first: a file read whole again is in force before Go
    // and Set are taken again.
    if (settings) engine.Configure(*settings);
    if (unreadable) engine.ProtectionUnreadable(!unreadable->empty(), *unreadable);
  }
  // Files' thread: the trips latched now, kept for the next start.
  void KeepTrips() {
    std::optional<TripRecord> trips[2];
    {
      std::lock_guard<std::mutex> lock(protection_mutex);
      if (!std::exchange(trips_changed, false)) return;
      for (int i = 0; i < 2; ++i) trips[i] = trips_to_keep[i];
    }
    if (!protection_files.KeepTrips(trips)) {
      const wxString text = wxString::Format(_("Could not save %s"), services.paths.TripsFile().text);
      ShowStatus(text);
      events.Add(WallClock::now(), text);
      FlushEvents();
    }
  }
  void FlushEvents() {
    for (wxString& news : events.Flush()) ShowStatus(news);
  }

  // Files' thread: what waits goes into the logs; the status bar says what
  // there is to say of it, and the event log keeps what a person looking
  // at the logs later needs to know (a torn end found at start).
  void FlushLogs() { Tell(logs.Flush()); }
  void Tell(const LogsNews& news) {
    for (const wxString& text : news.status) ShowStatus(text);
    for (const wxString& text : news.events) events.Add(WallClock::now(), text);
    if (!news.events.empty()) FlushEvents();
  }
  // Files' thread, at quit: what waits goes into the logs, and what they
  // still cannot take is kept for the next start; the disk's thread syncs
  // it meanwhile, while the Stop and the saves go on.
  void FlushAndKeepLogs() {
    KeepTrips();  // a trip just before quitting is kept for the next start
    Tell(logs.FlushAndKeep());
    FlushEvents();
    disk.Raise(disk_box);
  }

  ProgramServices services;
  WindowMail mail;
  ChannelEngine engine;  // supplies' thread only
  LogSync disk_sync;  // what the files' thread wrote, for the disk's thread
  MeasurementLogs logs;
  EventLog events;
  // The listeners, and what a listener added late is told first: the
  // protection and the outputs' states as last told. A listener may come
  // after the files' thread has told the protection at start.
  std::mutex listeners_mutex;
  std::vector<std::shared_ptr<StationListener>> listeners;
  std::optional<ProtectionSettings> told_protection;
  std::optional<OutputView> told_views[2];
  bool readings_for_logs = false;                           // supplies' thread only
  std::atomic<bool> supply_lost{false};
  std::atomic<int> channels{0};  // as the last piece of work on the supplies left them
  std::atomic<bool> ramping{false};  // an output ramps: the settings tick steps it

  ProtectionFiles protection_files;  // files' thread only
  std::mutex protection_mutex;
  std::condition_variable protection_read;
  std::optional<ProtectionFiles::AtStart> starting_protection;  // read, for the supplies' thread
  bool protection_loaded = false;                               // the supplies' thread took it
  bool trips_changed = false;                                   // trips_to_keep not yet written
  std::optional<ProtectionSettings> protection_to_apply;
  // Why the protection file cannot be read (empty: it can), for the
  // supplies' thread; and as last handed over (files' thread only).
  std::optional<wxString> unreadable_to_apply;
  wxString unreadable_told;
  std::optional<TripRecord> trips_to_keep[2];

  std::mutex settings_mutex;
  std::optional<SettingsReading> waiting_settings;
  std::optional<SettingsReading> overtaken_settings;  // what a Stop overtook: letters only
  std::uint64_t settings_stop_ticket = 0;             // the waiting reading is a Stop: its ticket
  SettingsReading settings_handed_over;
  // Each file's letter as last handed over (a read with no bytes changes
  // none); 'C' after Find USB Devices, as the engine takes them.
  std::uint8_t letters_handed_over[kSettingsFiles] = {kCommandStop, kCommandStop};
  bool forget_settings = false;

  std::mutex devices_mutex;
  std::vector<std::string> gone_paths;
  bool supply_arrived = false;

  WorkThread supplies;
  WorkThread files;
  WorkThread disk;  // the syncs alone: a slow disk holds no settings read
  int devices_box = -1;
  int stop_box = -1;
  int settings_box = -1;
  int read_box = -1;
  int ramp_box = -1;
  int protection_box = -1;
  int settings_read_box = -1;
  int logs_box = -1;
  int disk_box = -1;
  int events_box = -1;
  int trips_box = -1;
};

namespace {

// A job for the supplies' thread that holds `inside` (a command).
template <typename Inside>
WorkThread::Job SuppliesJob(std::shared_ptr<Inside> inside, std::function<void(Inside&)> step) {
  return [inside = std::move(inside), step = std::move(step)] {
    step(*inside);
    inside->AfterSuppliesWork();
  };
}

// A mailbox's job that holds `inside` weakly: the mailbox is `inside`'s own.
template <typename Inside>
WorkThread::Job MailboxJob(const std::shared_ptr<Inside>& inside, void (*step)(Inside&)) {
  return [weak = std::weak_ptr<Inside>(inside), step] {
    if (std::shared_ptr<Inside> held = weak.lock()) step(*held);
  };
}

}  // namespace

Station::Station(ProgramServices services, StationWindow& window, WindowPoster post)
    : inside_(std::make_shared<Inside>(std::move(services), window, std::move(post))) {
  Inside& in = *inside_;
  in.devices_box = in.supplies.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) {
    i.ActOnDeviceChanges();
    i.AfterSuppliesWork();
  }));
  in.stop_box = in.supplies.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) {
    i.engine.Stop();  // serves every Stop asked for before it began
    i.AfterSuppliesWork();
  }));
  in.settings_box = in.supplies.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) {
    i.ApplySettings();
    i.AfterSuppliesWork();
  }));
  in.read_box = in.supplies.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) {
    i.engine.UsbRead();
    i.AfterSuppliesWork();
  }));
  in.ramp_box = in.supplies.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) {
    i.engine.RampStep();
    i.AfterSuppliesWork();
  }));
  in.protection_box = in.supplies.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) {
    i.ApplyProtection();
    i.AfterSuppliesWork();
  }));
  in.settings_read_box = in.files.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) {
    i.ReadSettings();
    i.CheckProtectionFile();
  }));
  in.logs_box = in.files.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) { i.FlushLogs(); }));
  in.disk_box = in.disk.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) { i.disk_sync.SyncWritten(); }));
  in.events_box = in.files.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) { i.FlushEvents(); }));
  in.trips_box = in.files.AddMailbox(MailboxJob<Inside>(inside_, [](Inside& i) { i.KeepTrips(); }));
  // The first work of both, before any command: the protection in force
  // and the trips the last run left.
  // The supplies' first, so that the files' raise of protection_box comes
  // after it in line.
  in.supplies.Post(SuppliesJob<Inside>(inside_, [](Inside& i) { i.WaitForProtection(); }));
  in.files.Post([inside = inside_] { inside->ReadProtectionAtStart(); });
  // The files' first work: the lines kept at the last quit go into the logs
  // (the first flush takes them), and the status bar says so.
  in.files.Raise(in.logs_box);
  watch_ = in.services.supplies->bus->Watch(
      [weak = std::weak_ptr<Inside>(inside_)](const DeviceChange& change) {
        if (std::shared_ptr<Inside> held = weak.lock()) held->DeviceChanged(change);
      });
}

Station::~Station() { Shutdown(); }

bool Station::Command(std::function<void(Inside&)> step, CommandKind kind) {
  if (shut_down_) return false;
  const bool queued =
      inside_->supplies.Post(SuppliesJob<Inside>(inside_, std::move(step)), kind == CommandKind::kSwitchesOn);
  if (!queued) inside_->ShowStatus(_("The supplies are busy; the command was not taken"));
  return queued;
}

void Station::Go() { Command([](Inside& i) { i.engine.UsbGo(); }, CommandKind::kSwitchesOn); }

void Station::Stop() {
  if (!shut_down_) inside_->StopFirst();
}

void Station::Read() { Command([](Inside& i) { i.engine.UsbRead(); }); }

void Station::SetFromSettings() {
  Command([](Inside& i) { i.engine.UsbSetFromSettings(); }, CommandKind::kSwitchesOn);
}

void Station::SetFromPanel(const PanelSetPoints& clicked) {
  Command([clicked](Inside& i) { i.engine.UsbSetFromPanel(clicked); }, CommandKind::kSwitchesOn);
}

namespace {

// Supplies' thread: whether a command asked for elsewhere may still run;
// when not, the event log says why.
template <typename Inside>
bool StillToRun(Inside& i, const Station::AskedElsewhere& asked) {
  wxString why;
  if (i.services.supplies->link.StopsAsked() != asked.stops_seen) {
    why = _("a Stop was asked for after it came");
  } else if (WallClock::now() >= asked.expires) {
    why = _("it expired on its way to the supplies");
  } else {
    return true;
  }
  i.Event(wxString::Format(_("%s not run: %s"), asked.what, why));
  return false;
}

}  // namespace

void Station::GoAskedElsewhere(const AskedElsewhere& asked) {
  Command(
      [asked](Inside& i) {
        if (StillToRun(i, asked)) i.engine.UsbGo();
      },
      CommandKind::kSwitchesOn);
}

void Station::SetOutputAskedElsewhere(int channel, std::uint16_t volts, bool positive, const AskedElsewhere& asked) {
  Command(
      [channel, volts, positive, asked](Inside& i) {
        if (StillToRun(i, asked)) i.engine.UsbSetOutput(channel, volts, positive);
      },
      CommandKind::kSwitchesOn);
}

std::uint64_t Station::StopsAsked() const { return inside_->services.supplies->link.StopsAsked(); }

void Station::NoteEvent(const wxString& text) {
  if (!shut_down_) inside_->Event(text);
}

void Station::FindDevices() {
  Command([](Inside& i) {
    DeviceLink& link = i.services.supplies->link;
    const DeviceIdentity before[kChannelSlots] = {link.Identity(0), link.Identity(1)};
    link.UsbFindDevices();
    i.engine.DevicesFound(before);
    i.engine.ResetLastCommandLetters();
    i.ForgetSettings();  // a standing letter acts again
  });
}

void Station::OnBus(std::function<void(HidBus&)> step) {
  Command([step = std::move(step)](Inside& i) { step(*i.services.supplies->bus); });
}

void Station::ReadTick() { inside_->supplies.Raise(inside_->read_box); }

void Station::SettingsTick() {
  Inside& in = *inside_;
  // Ahead of the saves and the logs' appends: a file's 'C' waits for none
  // of them.
  in.files.RaiseFirst(in.settings_read_box);
  // The lines that went in reach the disk within a second (LogSync).
  in.disk.Raise(in.disk_box);
  // The ramps' clock: each output that ramps takes its next step.
  if (in.ramping) in.supplies.Raise(in.ramp_box);
  if (!watch_ && in.supply_lost && ++settings_ticks_ % kSettingsTicksPerLook == 0) {
    in.DeviceChanged({DeviceChange::Kind::kArrived, std::string()});
  }
}

namespace {

// The status bar says how each save went.
template <typename Inside>
SaveLine::Told TellSaved(Inside& inside) {
  return [&inside](const wxString& path, bool saved) {
    inside.ShowStatus(wxString::Format(saved ? _("Saved %s") : _("Could not save %s"), path));
  };
}

}  // namespace

void Station::Save(const wxString& path, SaveLine::MakeBytes make) {
  const std::uint64_t id = saves_->Add(path, std::move(make));
  const bool queued = inside_->files.Post([inside = inside_, saves = saves_, id] {
    saves->Run(id, TellSaved(*inside));
  });
  if (!queued) {
    saves_->Forget(id);
    TellSaved(*inside_)(path, false);
  }
}

void Station::SaveProtection(const ProtectionSettings& settings) {
  if (shut_down_) return;
  const bool queued = inside_->files.Post([inside = inside_, settings] { inside->WriteProtection(settings); });
  if (!queued) {
    inside_->ShowStatus(wxString::Format(_("Could not save %s"), inside_->services.paths.ProtectionFile().text));
  }
}

void Station::AcknowledgeTrip(int channel) {
  Command([channel](Inside& i) { i.engine.AcknowledgeTrip(channel); });
}

void Station::AddListener(std::shared_ptr<StationListener> listener) {
  Inside& in = *inside_;
  std::lock_guard<std::mutex> lock(in.listeners_mutex);
  if (in.told_protection) listener->TakeProtection(*in.told_protection);
  for (int channel = 0; channel < 2; ++channel) {
    if (in.told_views[channel]) listener->TakeOutputState(channel, *in.told_views[channel]);
  }
  in.listeners.push_back(std::move(listener));
}

void Station::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  watch_.reset();  // nothing more comes from the system
  const auto until = std::chrono::steady_clock::now() + kShutdownBound;
  WorkThread& supplies = inside_->supplies;
  WorkThread& files = inside_->files;
  const std::shared_ptr<Supplies>& devices = inside_->services.supplies;
  // Whatever still runs sends nothing but Stops from now on.
  devices->link.HoldSafeState();
  inside_->protection_read.notify_all();  // the supplies' first work waits no more
  // The logs take what waits meanwhile, beside the Stop, and what they
  // cannot take is kept beside them: a supplies' thread held up to the
  // bound takes none of the files' time.
  files.PostAlone([inside = inside_] { inside->FlushAndKeepLogs(); });
  auto begun = std::make_shared<std::atomic<bool>>(false);
  supplies.PostAlone([inside = inside_, begun] {
    *begun = true;
    inside->engine.UsbStop();
    inside->services.supplies->link.UsbCloseDevices();
    inside->AfterSuppliesWork();
  });
  bool stopped = supplies.WaitIdle(std::min(TimeLeft(until), kStopTakeOver));
  if (!stopped && !*begun) {
    // The supplies' thread is still held by what it was doing (each of its
    // exchanges is bounded, but together they may outlast the bound): the
    // Stop goes out from here, on handles of its own, to every channel side
    // by side. The thread's own Stop follows if it gets there in time.
    DeviceLink::StopOnFreshHandles(devices, *devices->bus, devices->link.ChannelPaths(),
                                   static_cast<int>(TimeLeft(until).count()));
  }
  if (!stopped) stopped = supplies.WaitIdle(TimeLeft(until));
  supplies.Stop(stopped ? std::chrono::milliseconds(100) : std::chrono::milliseconds(0));
  // What the supplies' last work read, and the saves whose places in line
  // went with the first flush's, after it.
  files.Post([inside = inside_] { inside->FlushAndKeepLogs(); });
  files.Post([inside = inside_, saves = saves_, until] {
    saves->RunWaiting(until, TellSaved(*inside));
  });
  const bool flushed = files.WaitIdle(TimeLeft(until));
  files.Stop(flushed ? std::chrono::milliseconds(100) : std::chrono::milliseconds(0));
  // Last, what the files' thread wrote goes to the disk (each flush raised
  // it), in what is left of the bound.
  WorkThread& disk = inside_->disk;
  const bool synced = disk.WaitIdle(TimeLeft(until));
  disk.Stop(synced && TimeLeft(until).count() > 0 ? std::chrono::milliseconds(100) : std::chrono::milliseconds(0));
  for (const wxString& path : saves_->Close()) wxLogError(_("Could not save %s"), path);
  inside_->mail.Detach();
}

bool Station::WaitIdle(std::chrono::steady_clock::time_point until) {
  // The supplies hand readings to the files' thread and the files hand
  // settings to the supplies' thread: both idle at once, or again.
  for (;;) {
    if (!inside_->supplies.WaitIdle(TimeLeft(until)) || !inside_->files.WaitIdle(TimeLeft(until))) {
      return false;
    }
    if (inside_->supplies.WaitIdle(std::chrono::milliseconds(0)) &&
        inside_->files.WaitIdle(std::chrono::milliseconds(0))) {
      return inside_->disk.WaitIdle(TimeLeft(until));
    }
  }
}

ChannelEngine& Station::engine() { return inside_->engine; }

const DataPaths& Station::paths() const { return inside_->services.paths; }

}  // namespace kolvane
