// The station's part in protection: the protection file and the trips file
// read before any command, the dialog's settings written whole and put in
// force, a file a script writes taken up, a protection file that cannot be
// read refusing Go and Set until it can, a trip kept for the next start and
// in the event log, an acknowledgement that clears it, ramps stepped by the
// settings tick.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "captured_log.h"
#include "data_paths.h"
#include "gated_files.h"
#include "protection_file.h"
#include "report_layout.h"
#include "sent_letters.h"
#include "simulated_supply.h"
#include "trips_file.h"
#include "station.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

class ProtectionWindow : public StationWindow {
 public:
  void ShowReading(int, const Reading&) override {}
  void ClearReadings() override {}
  void ShowStatus(const wxString& text) override { statuses.push_back(text.utf8_string()); }
  void StartReadTimer(int) override {}
  void StopReadTimer() override {}
  void ShowSetPoint(int, const wxString&, const wxString&) override {}
  void ShowOutputState(int channel, const OutputView& view) override { state[channel] = view.state; }
  void ShowProtection(const ProtectionSettings& settings) override { protection = settings; }

  std::vector<std::string> statuses;
  OutputState state[2] = {OutputState::kOff, OutputState::kOff};
  std::optional<ProtectionSettings> protection;
};

class StationProtection : public ::testing::Test {
 protected:
  StationProtection() {
    EXPECT_TRUE(TempFolder::MakeFolder(folder_ / "Output"));
    TempFolder::Write(folder_ / "Settings_1.txt", "C 0000 0\r\n");
    TempFolder::Write(folder_ / "Settings_2.txt", "C 0000 0\r\n");
  }
  ~StationProtection() override {
    if (station_) station_->Shutdown();
  }

  void Start() {
    auto bus = std::make_unique<SimulatedHidBus>();
    bus_ = bus.get();
    AddSupply(*bus_, 0, 1000);
    AddSupply(*bus_, 1, 2000);
    station_ = std::make_unique<Station>(
        ProgramServices{std::make_shared<Supplies>(std::move(bus)), files_,
                        DataPaths(wxString::FromUTF8(folder_.path()))},
        window_, [this](std::function<void()> call) {
          std::lock_guard<std::mutex> lock(posted_mutex_);
          posted_.push_back(std::move(call));
        });
  }
  void Settle() {
    ASSERT_TRUE(station_->WaitIdle(std::chrono::steady_clock::now() + 5s));
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> lock(posted_mutex_);
      calls.swap(posted_);
    }
    for (auto& call : calls) call();
  }
  std::string Sent() { return testing::SentLetters(bus_->sent()); }
  std::string File(const std::string& name) { return TempFolder::Read(folder_ / name); }
  bool Has(const std::string& text, const std::string& in) { return in.find(text) != std::string::npos; }
  int Count(const std::string& text, const std::string& in) {
    int count = 0;
    for (std::size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++count;
    return count;
  }
  // Two settings ticks, each seen through: a file changed is taken up.
  void TwoTicks() {
    for (int tick = 0; tick < 2; ++tick) {
      station_->SettingsTick();
      Settle();
      Settle();  // the files' thread hands it to the supplies' thread
    }
  }

  TempFolder folder_;
  testing::CapturedLog log_;
  std::shared_ptr<testing::GatedFiles> files_ = std::make_shared<testing::GatedFiles>();
  SimulatedHidBus* bus_ = nullptr;
  ProtectionWindow window_;
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  std::unique_ptr<Station> station_;
};

TEST_F(StationProtection, TheFilesAtStartAreInForceBeforeAnyCommandAndNothingIsSent) {
  ProtectionSettings settings;
  settings.output[0].limit_volts = 1000;
  TempFolder::Write(folder_ / "Protection.txt", FormatProtectionFile(settings));
  TempFolder::Write(folder_ / "Output/Trips.txt",
                    "HV2 tripped 2026-12-17T10:48:14.250+01:00 current_mA=3.000 level_mA=2.000 time_s=0.500\r\n");
  Start();
  station_->FindDevices();
  station_->Go();  // asked before the files could be read by any other thread
  station_->SetFromPanel(PanelSetPoints{{"1500", "500"}, {true, true}});
  Settle();
  // HV 1 given 0 V before its Go (the set-point its supply holds is not
  // known), HV 2 latched, HV 1's 1500 V over its limit.
  EXPECT_EQ(Sent(), "0S 0G");
  EXPECT_EQ(window_.state[1], OutputState::kTripped);
  ASSERT_TRUE(window_.protection);
  EXPECT_EQ(*window_.protection, settings);
  EXPECT_TRUE(Has("The last run ended in a trip on HV 2", File("Output/Events.txt")));
  EXPECT_TRUE(Has("HV 1: 1500 V is over the limit of 1000 V; not set", File("Output/Events.txt")));
}

TEST_F(StationProtection, ATripsFileThatCannotBeReadLatchesBothOutputs) {
  EXPECT_TRUE(TempFolder::MakeFolder(folder_ / "Output/Trips.txt"));  // a folder: no file to read
  Start();
  station_->FindDevices();
  station_->Go();
  Settle();
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(window_.state[0], OutputState::kTripped);
  EXPECT_EQ(window_.state[1], OutputState::kTripped);
}

TEST_F(StationProtection, TheDialogsSettingsAreWrittenWholeAndAScriptsChangeIsTakenUp) {
  Start();
  Settle();
  ProtectionSettings settings;
  settings.output[1].trip_milliamps = 2.5;
  settings.output[1].stop = StopMode::kRampDown;
  settings.output[1].ramp_down_volts_per_second = 100;
  station_->SaveProtection(settings);
  Settle();
  EXPECT_EQ(File("Protection.txt"), FormatProtectionFile(settings));
  EXPECT_EQ(station_->engine().guard(1).setting(), settings.output[1]);
  ASSERT_TRUE(window_.protection);
  EXPECT_EQ(*window_.protection, settings);

  // A script writes the file while the program runs: taken up once two
  // settings ticks read the same bytes (a file caught half written is not).
  settings.output[0].limit_volts = 1234;
  TempFolder::Write(folder_ / "Protection.txt", FormatProtectionFile(settings));
  station_->SettingsTick();
  Settle();
  EXPECT_EQ(station_->engine().guard(0).setting().limit_volts, kMaxSetPointVolts) << "taken at the first read";
  station_->SettingsTick();
  Settle();
  Settle();  // the files' thread hands it to the supplies' thread
  EXPECT_EQ(station_->engine().guard(0).setting().limit_volts, 1234);
  EXPECT_EQ(*window_.protection, settings);
}

// A protection file there that cannot be read, as found by trying: HV 1's
// limit followed by blank lines past the bound, a folder, a read that fails.
void MakeUnreadable(int kind, const std::string& path, testing::GatedFiles& files) {
  switch (kind) {
    case 0: TempFolder::Write(path, "HV1.limit_V = 1000\r\n" + std::string(70 * 1024, '\n')); break;
    case 1:
      std::filesystem::remove(path);
      EXPECT_TRUE(TempFolder::MakeFolder(path));
      break;
    default: files.protection_read_fails = true; break;
  }
}
constexpr int kUnreadableKinds = 3;

TEST_F(StationProtection, AProtectionFileThatCannotBeReadRefusesGoAndSetAndKeepsTheLimitUntilReadWhole) {
  ProtectionSettings settings;
  settings.output[0].limit_volts = 1000;
  const std::string path = folder_ / "Protection.txt";
  TempFolder::Write(path, FormatProtectionFile(settings));
  Start();
  station_->FindDevices();
  station_->Go();
  Settle();
  EXPECT_EQ(Sent(), "0S 0G 1G");  // HV 1 limited: 0 V before its Go
  for (int kind = 0; kind < kUnreadableKinds; ++kind) {
    SCOPED_TRACE(kind);
    MakeUnreadable(kind, path, *files_);
    TwoTicks();
    TwoTicks();  // still so: said once
    bus_->ClearSent();
    station_->SetFromPanel(PanelSetPoints{{"2500", "500"}, {true, true}});
    station_->Go();
    Settle();
    EXPECT_EQ(Sent(), "") << "no Set and no Go reached a supply";
    EXPECT_EQ(station_->engine().guard(0).setting().limit_volts, 1000) << "the limit in force is kept";
    EXPECT_TRUE(Has("cannot be read", window_.statuses.back()));
    station_->Stop();  // never refused
    Settle();
    EXPECT_EQ(Sent(), "0C 1C");

    files_->protection_read_fails = false;
    std::filesystem::remove_all(path);
    TempFolder::Write(path, FormatProtectionFile(settings));
    TwoTicks();
    bus_->ClearSent();
    station_->Go();
    station_->SetFromPanel(PanelSetPoints{{"2500", "500"}, {true, true}});
    Settle();
    EXPECT_EQ(Sent(), "0G 1G 1S") << "HV 1's 2500 V is over its limit, kept all along";
  }
  const std::string events = File("Output/Events.txt");
  EXPECT_EQ(Count("Go and Set refused: ", events), kUnreadableKinds);
  EXPECT_EQ(Count("Go and Set taken again: ", events), kUnreadableKinds);
  EXPECT_TRUE(Has("Go and Set refused: Protection.txt cannot be read (not a regular file)",
                  events));
  EXPECT_TRUE(Has("HV 1 not taken: Protection.txt cannot be read (larger than 65536 bytes)", events));
}

TEST_F(StationProtection, AProtectionFileThatCannotBeReadAtStartRefusesGoAndSetUntilItIsInForce) {
  const std::string path = folder_ / "Protection.txt";
  MakeUnreadable(1, path, *files_);
  Start();
  station_->FindDevices();
  station_->Go();
  station_->SetFromPanel(PanelSetPoints{{"2500", "500"}, {true, true}});
  Settle();
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(Has("Go and Set refused: Protection.txt cannot be read (not a regular file)",
                  File("Output/Events.txt")));

  ProtectionSettings settings;
  settings.output[0].limit_volts = 1000;
  std::filesystem::remove_all(path);
  TempFolder::Write(path, FormatProtectionFile(settings));
  TwoTicks();
  station_->Go();
  station_->SetFromPanel(PanelSetPoints{{"2500", "500"}, {true, true}});
  Settle();
  // What the file says is in force first: HV 1 limited, 0 V before its Go.
  EXPECT_EQ(Sent(), "0S 0G 1G 1S");
}

TEST_F(StationProtection, ATripIsKeptAndLoggedAndAnAcknowledgementClearsIt) {
  ProtectionSettings settings;
  settings.output[0].trip_milliamps = 1.0;  // 1500 V reads 1.5 mA on HV 1
  TempFolder::Write(folder_ / "Protection.txt", FormatProtectionFile(settings));
  Start();
  station_->FindDevices();
  station_->Go();
  station_->SetFromPanel(PanelSetPoints{{"1500", "1500"}, {true, true}});
  Settle();
  EXPECT_EQ(Sent(), "0G 1G 0S 0C 1S");
  EXPECT_EQ(window_.state[0], OutputState::kTripped);
  EXPECT_EQ(window_.state[1], OutputState::kOn);
  EXPECT_TRUE(Has("HV1 tripped", File("Output/Trips.txt")));
  // Kept whole: read back, it latches the same output.
  std::optional<TripRecord> kept[2];
  ParseTripsFile(File("Output/Trips.txt"), kept);
  EXPECT_TRUE(kept[0]);
  EXPECT_FALSE(kept[1]);
  EXPECT_TRUE(Has("HV 1: Tripped: 1.500 mA over 1.000 mA", File("Output/Events.txt")));

  station_->AcknowledgeTrip(0);
  Settle();
  EXPECT_EQ(window_.state[0], OutputState::kOff);
  EXPECT_FALSE(Has("HV1", File("Output/Trips.txt")));
  EXPECT_TRUE(Has("HV 1: trip acknowledged", File("Output/Events.txt")));
}

TEST_F(StationProtection, TheSettingsTickStepsARampToItsTarget) {
  ProtectionSettings settings;
  settings.output[0].ramp_up_volts_per_second = 3000;  // up to 1500 V a step
  TempFolder::Write(folder_ / "Protection.txt", FormatProtectionFile(settings));
  Start();
  station_->FindDevices();
  station_->Go();
  station_->SetFromPanel(PanelSetPoints{{"1500", "0"}, {true, true}});
  Settle();
  EXPECT_EQ(window_.state[0], OutputState::kRampingUp);
  for (int i = 0; i < 40 && window_.state[0] != OutputState::kOn; ++i) {
    std::this_thread::sleep_for(50ms);
    station_->SettingsTick();
    Settle();
  }
  EXPECT_EQ(window_.state[0], OutputState::kOn);
  int steps = 0;
  int last = -1;
  for (const auto& s : bus_->sent()) {
    if (s.member_index != 0 || s.report[1] != kCommandSet) continue;
    ++steps;
    last = s.report[3] | (s.report[4] << 8);
  }
  EXPECT_GE(steps, 3);  // 0 V at Go, and the ramp's steps
  EXPECT_EQ(last, VoltsToCounts(1500));
}

}  // namespace
}  // namespace kolvane
