// The station without a window: what reaches the window and on which
// thread, a reading's one way to every destination, the settings and device
// mailboxes, and the one way out.
#include "station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "captured_log.h"
#include "data_paths.h"
#include "reading_text.h"
#include "sent_letters.h"
#include "simulated_supply.h"
#include "temp_folder.h"
#include "gate.h"
#include "gated_files.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// What the window is told, as one line per call; and whether each call came
// on the window's thread (the test's).
class RecordingWindow : public StationWindow {
 public:
  void ShowReading(int channel, const Reading& r) override {
    Note("reading " + std::to_string(channel + 1) + " " + CurrentText(r) + " " + VoltageText(r));
    readings.push_back(r);
  }
  void ClearReadings() override { Note("clear"); }
  void ShowStatus(const wxString& text) override { Note("status " + text.utf8_string()); }
  void StartReadTimer(int period_ms) override { Note("start " + std::to_string(period_ms)); }
  void StopReadTimer() override { Note("stop"); }
  void ShowSetPoint(int channel, const wxString& clicked, const wxString& used) override {
    Note("entry " + std::to_string(channel + 1) + " " + clicked.utf8_string() + " -> " + used.utf8_string());
  }

  std::vector<std::string> calls;
  std::vector<Reading> readings;
  int off_thread = 0;
  const std::thread::id window_thread = std::this_thread::get_id();

 private:
  void Note(const std::string& call) {
    if (std::this_thread::get_id() != window_thread) ++off_thread;
    calls.push_back(call);
  }
};

// A destination of the readings besides the logs and the window.
class RecordingListener : public StationListener {
 public:
  void TakeReading(int channel, const Reading& reading) override {
    std::lock_guard<std::mutex> lock(mutex);
    taken.push_back({channel, reading});
    on_window_thread += std::this_thread::get_id() == window_thread;
    supplies_thread = std::this_thread::get_id();
  }
  void TakeEvent(WallClock::time_point, const wxString& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(text.utf8_string());
  }
  std::mutex mutex;
  std::vector<std::pair<int, Reading>> taken;
  std::vector<std::string> events;
  int on_window_thread = 0;
  std::thread::id supplies_thread;
  const std::thread::id window_thread = std::this_thread::get_id();
};

// The system's files, counting the settings reads, and noting when lines
// went into Output_1.txt and when and on which thread it was synced; the
// logs held at will.
class CountingFiles : public testing::GatedFiles {
 public:
  using Clock = std::chrono::steady_clock;
  struct Sync {
    Clock::time_point time;
    std::thread::id thread;
  };
  AppendResult TryAppendText(const char* text, const FixedPath& path, std::size_t length) override {
    const AppendResult result = GatedFiles::TryAppendText(text, path, length);
    std::lock_guard<std::mutex> lock(mutex_);
    if (result == AppendResult::kWritten && path.text.EndsWith("Output_1.txt")) {
      last_append_ = Clock::now();
      append_thread_ = std::this_thread::get_id();
    }
    return result;
  }
  AppendResult SyncFile(const FixedPath& path) override {
    const AppendResult result = GatedFiles::SyncFile(path);
    std::lock_guard<std::mutex> lock(mutex_);
    if (path.text.EndsWith("Output_1.txt")) syncs_.push_back({Clock::now(), std::this_thread::get_id()});
    return result;
  }
  Clock::time_point last_append() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_append_;
  }
  std::thread::id append_thread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return append_thread_;
  }
  std::vector<Sync> syncs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return syncs_;
  }

  using IOFile::ReadSettings;
  std::optional<SettingsRecord> ReadSettings(const FixedPath& path) override {
    std::optional<SettingsRecord> record = GatedFiles::ReadSettings(path);
    std::lock_guard<std::mutex> lock(mutex_);
    ++reads_;
    changed_.notify_all();
    return record;
  }
  int reads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
  }
  bool WaitForReads(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return reads_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int reads_ = 0;
  Clock::time_point last_append_{};
  std::thread::id append_thread_;
  std::vector<Sync> syncs_;
};

using testing::Gate;

class StationTest : public ::testing::Test {
 protected:
  StationTest() {
    EXPECT_TRUE(TempFolder::MakeFolder(folder_ / "Output"));
    WriteSettings("C 0000 0\r\n", "C 0000 0\r\n");
    MakeStation();
  }
  ~StationTest() override { station_->Shutdown(); }

  // A station of its own, on two simulated supplies (the one before, if
  // any, shut down).
  void MakeStation() {
    if (station_) station_->Shutdown();
    auto bus = std::make_unique<SimulatedHidBus>();
    bus_ = bus.get();
    AddSupply(*bus_, 0, 1000);
    AddSupply(*bus_, 1, 2000);
    station_ = std::make_unique<Station>(
        ProgramServices{std::make_shared<Supplies>(std::move(bus)), files_,
                        DataPaths(wxString::FromUTF8(folder_.path()))},
        window_,
        [this](std::function<void()> call) {
          std::lock_guard<std::mutex> lock(posted_mutex_);
          posted_.push_back(std::move(call));
        });
    station_->AddListener(listener_);
  }

  // Both threads idle, then what they posted made on this thread, the
  // window's.
  void Settle() {
    ASSERT_TRUE(station_->WaitIdle(std::chrono::steady_clock::now() + 5s));
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> lock(posted_mutex_);
      calls.swap(posted_);
    }
    for (auto& call : calls) call();
  }
  void WriteSettings(const std::string& one, const std::string& two) {
    TempFolder::Write(folder_ / "Settings_1.txt", one);
    TempFolder::Write(folder_ / "Settings_2.txt", two);
  }
  // Letters sent since the last call, as "0G 1G"; read while idle.
  std::string SentSinceLast() {
    const std::string out = testing::SentLetters(bus_->sent());
    bus_->ClearSent();
    return out;
  }

  TempFolder folder_;
  testing::CapturedLog log_;
  SimulatedHidBus* bus_ = nullptr;
  std::shared_ptr<CountingFiles> files_ = std::make_shared<CountingFiles>();
  RecordingWindow window_;
  std::shared_ptr<RecordingListener> listener_ = std::make_shared<RecordingListener>();
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  std::unique_ptr<Station> station_;
};

// A Go or Set asked for elsewhere (a remote command) is overtaken by every
// Stop asked for after it came, whatever the Stop's source, and by its
// expiry: never run late, never after a Stop.
TEST_F(StationTest, AGoOrSetAskedElsewhereNeverRunsAfterAStopOrItsExpiry) {
  station_->FindDevices();
  Settle();
  const Station::AskedElsewhere before_stop{station_->StopsAsked(), WallClock::now() + 30s, "Remote command c-1"};
  station_->Stop();
  station_->GoAskedElsewhere(before_stop);
  station_->SetOutputAskedElsewhere(0, 1500, true, before_stop);
  Settle();
  EXPECT_EQ(SentSinceLast(), "0C 1C") << "the Stop alone";

  const Station::AskedElsewhere expired{station_->StopsAsked(), WallClock::now() - 1ms, "Remote command c-2"};
  station_->GoAskedElsewhere(expired);
  Settle();
  EXPECT_EQ(SentSinceLast(), "");

  const Station::AskedElsewhere in_time{station_->StopsAsked(), WallClock::now() + 30s, "Remote command c-3"};
  station_->GoAskedElsewhere(in_time);
  station_->SetOutputAskedElsewhere(1, 700, false, in_time);
  Settle();
  EXPECT_EQ(SentSinceLast(), "0G 1G 1S") << "HV 2 alone is set";
  std::lock_guard<std::mutex> lock(listener_->mutex);
  const auto said = [&](const std::string& text) {
    return std::count(listener_->events.begin(), listener_->events.end(), text);
  };
  EXPECT_EQ(said("Remote command c-1 not run: a Stop was asked for after it came"), 2);
  EXPECT_EQ(said("Remote command c-2 not run: it expired on its way to the supplies"), 1);
  EXPECT_EQ(said("Remote command c-3 not run: a Stop was asked for after it came"), 0);
}

TEST_F(StationTest, AReadingGoesOnceToTheLogTheWindowAndEachListenerAndTheWindowHearsOnlyOnItsThread) {
  station_->FindDevices();
  station_->Go();
  station_->SetFromPanel(PanelSetPoints{{"1500", "99999"}, {true, false}});
  Settle();
  EXPECT_EQ(SentSinceLast(), "0G 1G 0S 1S");
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"start 1000", "start 1000", "reading 1 1.500 1500",
                                                     "entry 2 99999 -> 3100", "reading 2 1.550 3100"}));
  EXPECT_EQ(window_.off_thread, 0);
  EXPECT_EQ(TempFolder::Read(folder_ / "Output/Output_1.txt"), "1.500\t1500\t3\r\n");
  EXPECT_EQ(TempFolder::Read(folder_ / "Output/Output_2.txt"), "1.550\t3100\t1\r\n");
  std::lock_guard<std::mutex> lock(listener_->mutex);
  ASSERT_EQ(listener_->taken.size(), 2u);
  EXPECT_EQ(listener_->on_window_thread, 0) << "listeners hear on the supplies' thread";
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(listener_->taken[i].first, i);
    EXPECT_EQ(listener_->taken[i].second.time, window_.readings[i].time) << "the same reading, not a copy made later";
  }
}

// The newest settings reading goes to the supplies' thread when it differs
// from the last one handed over, and after Find USB Devices whatever it is.
TEST_F(StationTest, SettingsActWhenTheyChangeAndAStandingLetterActsAgainAfterFindDevices) {
  station_->FindDevices();
  Settle();
  struct Step {
    const char* one;
    const char* two;
    bool find_first;
    const char* sent;
  };
  const Step steps[] = {
      {"C 0000 0\r\n", "C 0000 0\r\n", false, ""},
      {"G 0000 0\r\n", "C 0000 0\r\n", false, "0G 1G"},
      {"G 0000 0\r\n", "C 0000 0\r\n", false, ""},
      {"G 0000 0\r\n", "S 0200 1\r\n", false, "0S 1S"},
      {"G 0000 0\r\n", "S 0200 1\r\n", true, "0G 1G 0S 1S"},
      {"G 0000 0\r\n", "S 0200 1\r\n", false, ""},
  };
  for (const Step& step : steps) {
    WriteSettings(step.one, step.two);
    if (step.find_first) {
      station_->FindDevices();
      Settle();  // the files may be read before Find has run: then the next tick acts
    }
    station_->SettingsTick();
    Settle();
    EXPECT_EQ(SentSinceLast(), step.sent) << step.one << step.two;
  }
}

// While the supplies' thread is busy, the files may change again before it
// has seen what they said: a Stop the file asked for is still sent, and no
// letter read later runs ahead of it.
TEST_F(StationTest, ALetterReadWhileTheSuppliesAreBusyIsNeverReplacedByALaterOne) {
  station_->FindDevices();
  WriteSettings("G 0000 0\r\n", "C 0000 0\r\n");
  station_->SettingsTick();
  Settle();
  EXPECT_EQ(SentSinceLast(), "0G 1G");
  auto gate = std::make_shared<Gate>();
  gate->Close();
  station_->OnBus([gate](HidBus&) { gate->Pass(); });
  ASSERT_TRUE(gate->WaitForWaiting(1));
  const int reads = files_->reads();
  WriteSettings("C 0000 0\r\n", "C 0000 0\r\n");
  station_->SettingsTick();
  ASSERT_TRUE(files_->WaitForReads(reads + 2));
  WriteSettings("X 0000 0\r\n", "C 0000 0\r\n");
  station_->SettingsTick();
  ASSERT_TRUE(files_->WaitForReads(reads + 4));
  gate->Open();
  Settle();
  EXPECT_EQ(SentSinceLast(), "0C 1C") << "the file's Stop, though the file changed again before it ran";
  station_->SettingsTick();
  Settle();
  EXPECT_EQ(SentSinceLast(), "") << "then the X, which names no operation";
  EXPECT_EQ(station_->engine().last_command(0), 'X');
}

// A Stop asked for while the supplies' thread is held behind a full queue
// of Go and Set, and a settings reading that says Go, read before it: from
// the button or from a file whose letter becomes 'C', the Stop runs next
// and is never refused; nothing asked for before it that would switch an
// output on or change its voltage runs after it; what is asked for after
// it runs after it.
TEST_F(StationTest, AStopGoesAheadOfAFullQueueAndNothingAskedBeforeItRunsAfterIt) {
  for (const bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "a settings file's C" : "the button");
    station_->FindDevices();
    WriteSettings("C 0000 0\r\n", "C 0000 0\r\n");
    station_->SettingsTick();
    station_->Go();
    Settle();
    SentSinceLast();
    window_.calls.clear();

    auto gate = std::make_shared<Gate>();
    gate->Close();
    station_->OnBus([gate](HidBus&) { gate->Pass(); });
    ASSERT_TRUE(gate->WaitForWaiting(1));
    // The files read, and once more: the first reading has then been handed
    // over (the files' thread reads again only after it).
    const auto read_files = [this] {
      const int reads = files_->reads();
      for (int tick = 1; tick <= 2; ++tick) {
        station_->SettingsTick();
        ASSERT_TRUE(files_->WaitForReads(reads + 2 * tick));
      }
    };
    WriteSettings("G 0000 0\r\n", "S 2000 1\r\n");
    read_files();
    for (std::size_t i = 0; i <= Station::kQueuedCommands; ++i) {
      if (i % 2) {
        station_->SetFromPanel(PanelSetPoints{{"3000", "3000"}, {true, true}});
      } else {
        station_->Go();
      }
    }
    if (from_file) {
      WriteSettings("C 0000 0\r\n", "S 2000 1\r\n");
      read_files();
    } else {
      station_->Stop();
    }
    gate->Open();
    Settle();
    EXPECT_EQ(SentSinceLast(), "0C 1C");
    EXPECT_EQ(window_.calls.front(), "status The supplies are busy; the command was not taken")
        << "the one command past the queue's bound";
    EXPECT_FALSE(station_->engine().go_flag());
    EXPECT_EQ(station_->engine().last_command(1), 'S') << "the file's letters are taken as acted on";

    station_->SetFromPanel(PanelSetPoints{{"100", "100"}, {true, true}});
    station_->Go();
    station_->SetFromPanel(PanelSetPoints{{"100", "100"}, {true, true}});
    Settle();
    EXPECT_EQ(SentSinceLast(), "0G 1G 0S 1S") << "what is asked for after the Stop runs after it";
  }
}

// The files are read slowly (a share); the Stop is asked for while they
// are: what they said was read before the Stop reached the supplies, and
// performs nothing after it; its letters are taken as acted on.
TEST_F(StationTest, ASettingsReadingReadWhileAStopIsAskedForPerformsNothingAfterIt) {
  station_->FindDevices();
  station_->Go();
  Settle();
  SentSinceLast();
  WriteSettings("G 0000 0\r\n", "S 2000 1\r\n");
  files_->settings_gate.Close();
  station_->SettingsTick();
  ASSERT_TRUE(files_->settings_gate.WaitForWaiting(1));
  station_->Stop();
  files_->settings_gate.Open();
  Settle();
  EXPECT_EQ(SentSinceLast(), "0C 1C");
  EXPECT_EQ(station_->engine().last_command(0), 'G');
  EXPECT_EQ(station_->engine().last_command(1), 'S');
}

TEST_F(StationTest, ASupplyThatGoesIsLostAndOneThatComesBackIsFoundAgain) {
  station_->FindDevices();
  station_->OnBus([](HidBus& bus) { static_cast<SimulatedHidBus&>(bus).Unplug(0); });
  Settle();
  EXPECT_EQ(window_.calls.back(), "status HV 1 supply lost");
  station_->OnBus([](HidBus& bus) { static_cast<SimulatedHidBus&>(bus).Replug(0); });
  Settle();
  EXPECT_EQ(window_.calls.back(), "status HV 1 supply found again");
  EXPECT_EQ(window_.off_thread, 0);
}

// Both outputs go; the first comes back and its arrival starts a look; the
// second comes back while that look runs, after it listed what is present:
// its arrival is not lost, the supplies are looked through again, and both
// channels are back.
TEST_F(StationTest, AnOutputThatArrivesWhileALookRunsIsFoundByTheNextLook) {
  station_->FindDevices();
  station_->OnBus([](HidBus& bus) {
    auto& simulated = static_cast<SimulatedHidBus&>(bus);
    simulated.Unplug(0);
    simulated.Unplug(1);
  });
  Settle();
  station_->OnBus([](HidBus& bus) {
    auto& simulated = static_cast<SimulatedHidBus&>(bus);
    simulated.AfterNextList([&simulated] { simulated.Replug(1); });
    simulated.Replug(0);
  });
  Settle();
  EXPECT_FALSE(station_->engine().go_flag());
  std::vector<std::string> found;
  for (const std::string& call : window_.calls) {
    if (call.find("found again") != std::string::npos) found.push_back(call);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"status HV 1 supply found again", "status HV 2 supply found again"}));
}

TEST_F(StationTest, ShutdownStopsEveryChannelAndThenTakesNoMoreRequests) {
  station_->FindDevices();
  station_->Go();
  Settle();
  SentSinceLast();
  station_->Shutdown();
  EXPECT_EQ(SentSinceLast(), "0C 1C");
  station_->Go();
  station_->ReadTick();
  station_->SettingsTick();
  EXPECT_TRUE(station_->WaitIdle(std::chrono::steady_clock::now() + 1s));
  EXPECT_EQ(SentSinceLast(), "");
}

// A file's bytes made at the gate: the files' thread waits there while the
// gate is closed. Notes the thread it ran on.
struct GatedBytes {
  std::string operator()() const {
    {
      std::lock_guard<std::mutex> lock(*mutex);
      threads->push_back(std::this_thread::get_id());
    }
    gate->Pass();
    return text;
  }
  std::shared_ptr<Gate> gate;
  std::string text;
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::thread::id>> threads = std::make_shared<std::vector<std::thread::id>>();
};

// A save's bytes are made on the files' thread, in the order asked; one
// asked while kQueuedCommands wait is refused, and the status bar says so
// at once, before any of those waiting is done.
TEST_F(StationTest, SavesAreMadeOnTheFilesThreadInOrderAndARefusedOneIsReported) {
  auto gate = std::make_shared<Gate>();
  gate->Close();
  GatedBytes first{gate, "first"};
  station_->Save(wxString::FromUTF8(folder_ / "0.txt"), first);
  ASSERT_TRUE(gate->WaitForWaiting(1));
  const std::size_t refused = Station::kQueuedCommands + 1;
  for (std::size_t i = 1; i <= refused; ++i) {
    station_->Save(wxString::FromUTF8(folder_ / (std::to_string(i) + ".txt")),
                   GatedBytes{gate, std::to_string(i), first.mutex, first.threads});
  }
  gate->Open();
  Settle();
  std::vector<std::string> expected = {"status Could not save " + (folder_ / (std::to_string(refused) + ".txt"))};
  for (std::size_t i = 0; i < refused; ++i) {
    expected.push_back("status Saved " + (folder_ / (std::to_string(i) + ".txt")));
    EXPECT_EQ(TempFolder::Read(folder_ / (std::to_string(i) + ".txt")), i == 0 ? "first" : std::to_string(i));
  }
  EXPECT_EQ(window_.calls, expected);
  EXPECT_FALSE(TempFolder::Exists(folder_ / (std::to_string(refused) + ".txt")));
  EXPECT_EQ(window_.off_thread, 0);
  std::lock_guard<std::mutex> lock(*first.mutex);
  ASSERT_EQ(first.threads->size(), refused) << "the refused save's bytes are never made";
  for (const std::thread::id& thread : *first.threads) {
    EXPECT_NE(thread, window_.window_thread);
    EXPECT_EQ(thread, first.threads->front()) << "one thread, the files'";
  }
}

// Saves still waiting at quit (their places in the files' line go with the
// logs' last flush) are done after it, within the quit's bound; those not
// done by then, the one running and the one waiting, are named in the wx
// log and never written.
TEST_F(StationTest, SavesWaitingAtQuitAreDoneWithinTheBoundOrNamed) {
  const struct {
    const char* name;
    bool gate_opens_during_quit;
    bool written;
  } cases[] = {
      {"done within the bound", true, true},
      {"not done by the bound", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeStation();
    log_.Clear();
    const std::string paths[] = {folder_ / (std::string(c.name) + " 1.csv"), folder_ / (std::string(c.name) + " 2.png")};
    auto gate = std::make_shared<Gate>();
    gate->Close();
    station_->Save(wxString::FromUTF8(paths[0]), GatedBytes{gate, "one"});
    ASSERT_TRUE(gate->WaitForWaiting(1));
    station_->Save(wxString::FromUTF8(paths[1]), [] { return std::string("two"); });
    std::thread opener([&] {
      if (!c.gate_opens_during_quit) return;
      std::this_thread::sleep_for(200ms);  // the quit has begun: the second save's place in line went
      gate->Open();
    });
    const auto before = std::chrono::steady_clock::now();
    station_->Shutdown();
    EXPECT_LE(std::chrono::steady_clock::now() - before, Station::kShutdownBound + 200ms);
    opener.join();
    gate->Open();
    std::vector<std::string> named;
    for (const std::string& path : paths) {
      EXPECT_EQ(TempFolder::Exists(path), c.written) << path;
      if (!c.written) named.push_back("Could not save " + path);
    }
    EXPECT_EQ(log_.Errors(), named);
  }
}

// Quitting while the logs are held keeps their waiting lines beside them;
// the next start puts them in and says so.
TEST_F(StationTest, LinesAHeldLogHasNotTakenAtQuitGoInAtTheNextStart) {
  station_->FindDevices();
  station_->Go();
  Settle();
  files_->logs_held = true;
  for (int tick = 0; tick < 2; ++tick) {
    station_->ReadTick();
    Settle();
  }
  station_->Shutdown();
  std::string kept[2];
  for (int channel = 0; channel < 2; ++channel) {
    const std::string name = "Output/Output_" + std::to_string(channel + 1) + ".txt";
    kept[channel] = TempFolder::Read(folder_ / (name + ".waiting"));
    EXPECT_EQ(std::count(kept[channel].begin(), kept[channel].end(), '\n'), 2) << kept[channel];
    EXPECT_EQ(TempFolder::Read(folder_ / name), "");
  }
  files_->logs_held = false;
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.clear();  // for the window that has gone
  }
  window_.calls.clear();
  MakeStation();
  Settle();
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"status Output_1.txt: 2 readings kept at the last quit appended",
                                                     "status Output_2.txt: 2 readings kept at the last quit appended"}));
  for (int channel = 0; channel < 2; ++channel) {
    const std::string name = "Output/Output_" + std::to_string(channel + 1) + ".txt";
    EXPECT_EQ(TempFolder::Read(folder_ / name), kept[channel]);
    EXPECT_FALSE(TempFolder::Exists(folder_ / (name + ".waiting")));
  }
}

// A burst of readings, then none: the last lines that went into the log are
// on the disk within a second all the same, synced on the disk's own thread
// by the settings ticks, which the window's timer makes every 500 ms.
TEST_F(StationTest, LinesThatWentInAreSyncedOnTheDisksThreadWithinASecondWithoutMoreReadings) {
  station_->FindDevices();
  station_->Go();
  station_->Read();
  Settle();
  for (int n = 0; n < 20; ++n) station_->Read();
  Settle();
  const auto last_append = files_->last_append();
  ASSERT_NE(last_append, CountingFiles::Clock::time_point{}) << "lines went in";
  while (CountingFiles::Clock::now() < last_append + 1500ms) {
    std::this_thread::sleep_for(500ms);
    station_->SettingsTick();
  }
  Settle();
  const std::vector<CountingFiles::Sync> syncs = files_->syncs();
  const bool synced_in_time = std::any_of(syncs.begin(), syncs.end(), [&](const CountingFiles::Sync& sync) {
    return sync.time >= last_append && sync.time <= last_append + 1s;
  });
  EXPECT_TRUE(synced_in_time) << syncs.size() << " syncs, none within a second after the last append";
  std::lock_guard<std::mutex> lock(listener_->mutex);
  for (const CountingFiles::Sync& sync : syncs) {
    EXPECT_NE(sync.thread, window_.window_thread) << "never on the window's thread";
    EXPECT_NE(sync.thread, listener_->supplies_thread) << "never on the supplies' thread";
    EXPECT_NE(sync.thread, files_->append_thread()) << "never on the files' thread, which reads the Stops";
  }
}

// A sync that never ends (a stalled disk) holds neither a Stop written in
// a settings file nor quitting past its bound: the syncs have a thread of
// their own.
TEST_F(StationTest, ASyncThatNeverEndsHoldsNeitherASettingsStopNorQuitting) {
  station_->FindDevices();
  WriteSettings("G 0000 0\r\n", "G 0000 0\r\n");
  station_->SettingsTick();
  Settle();
  station_->Read();
  Settle();  // lines went in: the disk's thread is to sync them
  SentSinceLast();
  files_->sync_gate.Close();
  const int reads_before = files_->reads();
  station_->SettingsTick();
  ASSERT_TRUE(files_->sync_gate.WaitForWaiting(1));
  // That tick's read of both files is over before they change: a read
  // caught between the two writes would be two Stops, one per file.
  ASSERT_TRUE(files_->WaitForReads(reads_before + kSettingsFiles));
  WriteSettings("C 0000 0\r\n", "C 0000 0\r\n");
  station_->SettingsTick();
  std::string sent;
  for (auto until = std::chrono::steady_clock::now() + 2s;
       sent != "0C 1C" && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(10ms);
    sent = testing::SentLetters(bus_->sent());
  }
  EXPECT_EQ(sent, "0C 1C") << "the file's Stop went out while the sync hung";
  const auto quitting = std::chrono::steady_clock::now();
  station_->Shutdown();
  EXPECT_LE(std::chrono::steady_clock::now() - quitting, Station::kShutdownBound + 200ms);
  files_->sync_gate.Open();  // the thread left behind ends
}

// A log a power cut tore: the status bar says so, and the event log keeps
// it for whoever reads the log later.
TEST_F(StationTest, ATornLogIsToldInTheStatusBarAndTheEventLog) {
  TempFolder::Write(folder_ / "Output/Output_1.txt", "1.500\t15");
  MakeStation();  // a run that starts on the torn log
  station_->FindDevices();
  station_->Go();
  station_->Read();
  Settle();
  const std::string news = "Output_1.txt ended in a torn line; new lines start on a line of their own";
  EXPECT_EQ(std::count(window_.calls.begin(), window_.calls.end(), "status " + news), 1);
  const std::string events = TempFolder::Read(folder_ / "Output/Events.txt");
  EXPECT_NE(events.find("\t" + news + "\r\n"), std::string::npos) << events;
  EXPECT_EQ(TempFolder::Read(folder_ / "Output/Output_1.txt").rfind("1.500\t15\r\n", 0), 0u);
}

}  // namespace
}  // namespace kolvane
