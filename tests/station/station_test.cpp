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
class RecordingListener : public ReadingListener {
 public:
  void TakeReading(int channel, const Reading& reading) override {
    std::lock_guard<std::mutex> lock(mutex);
    taken.push_back({channel, reading});
    on_window_thread += std::this_thread::get_id() == window_thread;
  }
  std::mutex mutex;
  std::vector<std::pair<int, Reading>> taken;
  int on_window_thread = 0;
  const std::thread::id window_thread = std::this_thread::get_id();
};

// The system's files, counting the settings reads; the logs held at will.
class CountingFiles : public testing::GatedFiles {
 public:
  using IOFile::ReadSettings;
  std::optional<SettingsRecord> ReadSettings(const FixedPath& path) override {
    std::optional<SettingsRecord> record = IOFile::ReadSettings(path);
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
};

using testing::Gate;

class StationTest : public ::testing::Test {
 protected:
  StationTest() {
    EXPECT_TRUE(TempFolder::MakeFolder(folder_ / "Output"));
    WriteSettings("C 0000 0\r\n", "C 0000 0\r\n");
    Start();
  }
  ~StationTest() override { station_->Shutdown(); }

  // A station on two simulated supplies, as a program starts one.
  void Start() {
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
    station_->AddReadingListener(listener_);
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
    std::string out;
    for (const auto& s : bus_->sent()) {
      if (!out.empty()) out += ' ';
      out += std::to_string(s.member_index) + static_cast<char>(s.report[1]);
    }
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
  Start();
  Settle();
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"status Output_1.txt: 2 readings kept at the last quit appended",
                                                     "status Output_2.txt: 2 readings kept at the last quit appended"}));
  for (int channel = 0; channel < 2; ++channel) {
    const std::string name = "Output/Output_" + std::to_string(channel + 1) + ".txt";
    EXPECT_EQ(TempFolder::Read(folder_ / name), kept[channel]);
    EXPECT_FALSE(TempFolder::Exists(folder_ / (name + ".waiting")));
  }
}

}  // namespace
}  // namespace kolvane
