#pragma once
// The station: one bench's supplies and files, and the threads that serve
// them, without a window. A program's frame builds its window, turns clicks,
// timer ticks and menu commands into the requests below, and hears back
// only through StationWindow, on its own thread.
//
// Threads:
//   window's thread    makes every request; is told everything, later,
//                      through StationWindow; never waits on a supply or a
//                      file (but in Shutdown, for at most kShutdownBound).
//   supplies' thread   owns the device link and the channel engine (with
//                      each output's protection): first reads the
//                      protection file and the trips the last run left,
//                      then runs the commands in the order asked, and six
//                      mailboxes: the devices that changed, a Stop, the
//                      settings reading handed over, a read being due, a
//                      ramp's step being due, the protection handed over.
//   files' thread      owns the settings reads (and the protection file's,
//                      on the same tick), the log appends, the event log,
//                      the trips kept for the next start and the saves:
//                      four mailboxes and the saves in order.
//   disk's thread      syncs to the disk what the files' thread wrote
//                      (LogSync), on the settings tick and at quit, so that
//                      a slow or stalled disk never holds a settings read.
//   the device watch   the system's word that an interface came or went;
//                      only fills the supplies' mailbox.
// A reading takes one way: engine -> station -> each destination (the logs,
// on the files' thread; the window; every StationListener), never back.
#include <wx/string.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "channel_engine.h"
#include "program_services.h"
#include "station_listener.h"
#include "save_line.h"
#include "station_window.h"

namespace kolvane {

class DeviceWatch;

class Station {
 public:
  // Commands waiting for the supplies' thread at most; one more is refused.
  static constexpr std::size_t kQueuedCommands = 32;
  // How long Shutdown waits for the supplies to be sent 'C' and the logs to
  // take what waits.
  static constexpr std::chrono::milliseconds kShutdownBound{1000};
  // How long Shutdown waits for the supplies' thread to take up its Stop
  // before it sends one to every channel itself.
  static constexpr std::chrono::milliseconds kStopTakeOver{400};

  // Window's thread. Starts both threads and the device watch; nothing is
  // sent to a supply until asked. `window` is told everything through
  // `post`, on the window's thread.
  Station(ProgramServices services, StationWindow& window, WindowPoster post);
  // Window's thread: Shutdown, if it has not run.
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Window's thread: commands, each run on the supplies' thread in the order
  // asked; they return at once. One that finds kQueuedCommands waiting is
  // not taken, and the status bar says so.
  //
  // Stop (the button, the menu) is never refused and goes ahead of every
  // command queued: those that would switch an output on or change its
  // voltage (Go, the Sets, a settings reading read before it) are dropped
  // and never run; one running sends nothing more; then every channel, a
  // lost one too, is sent 'C' at once.
  void Go();
  void Stop();
  void Read();
  void SetFromSettings();
  void SetFromPanel(const PanelSetPoints& clicked);
  // A Go, or one output's Set, asked for from elsewhere (a remote command,
  // taken on another thread and run here later): only while no Stop was
  // asked for since `stops_seen` (StopsAsked when it was taken), whatever
  // the Stop's source, and only before `expires`. Otherwise nothing is sent,
  // and the event log says that `what` was not run, and why. Checked on the
  // supplies' thread, where it would run: a command that waited there
  // behind a slow supply is not run late either.
  struct AskedElsewhere {
    std::uint64_t stops_seen = 0;
    WallClock::time_point expires;
    wxString what;  // "Remote command c-42"
  };
  void GoAskedElsewhere(const AskedElsewhere& asked);
  void SetOutputAskedElsewhere(int channel, std::uint16_t volts, bool positive, const AskedElsewhere& asked);
  // Any thread: the Stops asked for so far, from every source.
  std::uint64_t StopsAsked() const;
  // Discovery again; both last command letters back to 'C', so a standing
  // letter acts again. The go flag and the read timer stay as they are.
  void FindDevices();
  // Runs `step` with the HID bus, as a command (the demo plugs its
  // simulated supplies in and out this way).
  void OnBus(std::function<void(HidBus&)> step);

  // Window's thread: the protection as the Protection dialog left it. It is
  // written whole to the protection file on the files' thread (a temporary
  // file renamed over the old one), and is in force once written; the
  // status bar says whether it could be.
  void SaveProtection(const ProtectionSettings& settings);
  // Window's thread: someone acknowledged output `channel`'s trip: it is
  // Off, and takes Go and Set again.
  void AcknowledgeTrip(int channel);

  // Window's thread: the read timer's tick. A read runs on the supplies'
  // thread once after it; ticks that come before it ran add nothing.
  void ReadTick();
  // Window's thread: the settings timer's tick. The files are read on the
  // files' thread once after it; the reading goes to the supplies' thread
  // when it differs from the last one handed over and none still waits there.
  // The protection file is read on the same tick, and taken up when its
  // bytes changed; while it is there but cannot be read whole, Go and Set
  // are refused on both outputs (the protection in force stays), and the
  // status bar and the event log say so when that begins and ends. While an output ramps, the tick is also the ramp's
  // clock: its next step is due. And the logs' lines that went in since
  // their last sync are flushed to the disk, on the files' thread.
  void SettingsTick();
  // Window's thread: on the files' thread, in the order asked, `make` makes
  // the file's bytes and they are written to `path`; the status bar says
  // whether they could be ("Saved %s", "Could not save %s"), and says at
  // once that a save was refused while kQueuedCommands wait. `make` holds
  // what it needs (copies), never the window's own.
  void Save(const wxString& path, SaveLine::MakeBytes make);

  // Window's thread: `text` goes into the event log, and to every listener,
  // as the station's own events do.
  void NoteEvent(const wxString& text);

  // Window's thread: one more destination of the station's news; told at
  // once the protection and the outputs' states as last told.
  void AddListener(std::shared_ptr<StationListener> listener);

  // Window's thread: the one way every kind of quitting goes. The device
  // watch ends; nothing but 'C' is sent from then on; ahead of everything
  // still queued, every channel (a lost one too) is sent 'C', side by side,
  // and the devices are closed; when the supplies' thread has not taken
  // that up within kStopTakeOver, the 'C' goes out from here on fresh
  // handles. Beside that, what waits goes into the logs, and what a log
  // cannot take is kept beside it for the next start
  // (MeasurementLogs::FlushAndKeep); once more after the Stop; then the
  // saves still waiting are done; what the logs took is synced to the disk
  // on the disk's thread after each flush. Waits for all that at most
  // kShutdownBound in all; a job still running then is left behind with
  // what it holds. A save not done by then is named in the wx log ("Could
  // not save %s"). Nothing reaches the window afterwards.
  void Shutdown();

  // Window's thread, for tests: waits at most until `until` for the
  // supplies' and the files' threads to have nothing queued, due or
  // running, and then the disk's; true if so.
  bool WaitIdle(std::chrono::steady_clock::time_point until);
  // For tests: the engine's state; read it only once the station is idle.
  ChannelEngine& engine();
  // Any thread: the data folder's paths, which never change.
  const DataPaths& paths() const;

 private:
  struct Inside;
  // Whether a Stop drops a command while it waits.
  enum class CommandKind { kKept, kSwitchesOn };
  // Queues `step` for the supplies' thread; false (and the status bar says
  // so) when kQueuedCommands wait.
  bool Command(std::function<void(Inside&)> step, CommandKind kind = CommandKind::kKept);

  std::shared_ptr<Inside> inside_;
  std::shared_ptr<SaveLine> saves_ = std::make_shared<SaveLine>();
  // Null where the system cannot tell: then, while a channel is lost, the
  // supplies present are looked through every few settings ticks.
  std::unique_ptr<DeviceWatch> watch_;
  unsigned settings_ticks_ = 0;
  bool shut_down_ = false;
};

}  // namespace kolvane
