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
//   supplies' thread   owns the device link and the channel engine: runs
//                      the commands in the order asked, and three mailboxes:
//                      the devices that changed, the settings reading
//                      handed over, a read being due.
//   files' thread      owns the settings reads, the log appends and the
//                      saves: two mailboxes (the settings files are due to
//                      be read; readings wait for the logs) and the saves in
//                      order.
//   the device watch   the system's word that an interface came or went;
//                      only fills the supplies' mailbox.
// A reading takes one way: engine -> station -> each destination (the logs,
// on the files' thread; the window; every ReadingListener), never back.
#include <wx/string.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "channel_engine.h"
#include "program_services.h"
#include "reading_listener.h"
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

  // Window's thread. Starts both threads and the device watch; nothing is
  // sent to a supply until asked. `window` is told everything through
  // `post`, on the window's thread.
  Station(ProgramServices services, StationWindow& window, WindowPoster post);
  // Window's thread: Shutdown, if it has not run.
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Window's thread: commands, each run on the supplies' thread in the order
  // asked; they return at once.
  void Go();
  void Stop();
  void Read();
  void SetFromSettings();
  void SetFromPanel(const PanelSetPoints& clicked);
  // Discovery again; both last command letters back to 'C', so a standing
  // letter acts again. The go flag and the read timer stay as they are.
  void FindDevices();
  // Runs `step` with the HID bus, as a command (the demo plugs its
  // simulated supplies in and out this way).
  void OnBus(std::function<void(HidBus&)> step);

  // Window's thread: the read timer's tick. A read runs on the supplies'
  // thread once after it; ticks that come before it ran add nothing.
  void ReadTick();
  // Window's thread: the settings timer's tick. The files are read on the
  // files' thread once after it; the reading goes to the supplies' thread
  // when it differs from the last one handed over and none still waits there.
  void SettingsTick();
  // Window's thread: writes `bytes` to `path` on the files' thread; the
  // status bar says whether it could.
  void Save(const wxString& path, std::string bytes);

  // Window's thread, before the first request: one more destination of the
  // readings.
  void AddReadingListener(std::shared_ptr<ReadingListener> listener);

  // Window's thread: the one way every kind of quitting goes. The device
  // watch ends; ahead of everything still queued, every channel is sent 'C'
  // while its handle is open and the devices are closed; then what waits
  // goes into the logs, and what a log cannot take is kept beside it for the
  // next start (MeasurementLogs::FlushAndKeep). Waits for both at most
  // kShutdownBound in all; a job
  // still running then is left behind with what it holds. Nothing reaches
  // the window afterwards.
  void Shutdown();

  // Window's thread, for tests: waits at most until `until` for both
  // threads to have nothing queued, due or running; true if so.
  bool WaitIdle(std::chrono::steady_clock::time_point until);
  // For tests: the engine's state; read it only once the station is idle.
  ChannelEngine& engine();
  // Any thread: the data folder's paths, which never change.
  const DataPaths& paths() const;

 private:
  struct Inside;
  // Queues `step` for the supplies' thread; false when kQueuedCommands wait.
  bool Command(std::function<void(Inside&)> step);

  std::shared_ptr<Inside> inside_;
  // Null where the system cannot tell: then, while a channel is lost, the
  // supplies present are looked through every few settings ticks.
  std::unique_ptr<DeviceWatch> watch_;
  unsigned settings_ticks_ = 0;
  bool shut_down_ = false;
};

}  // namespace kolvane
