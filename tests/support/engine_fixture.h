#pragma once
// A channel engine wired to simulated supplies, a fake window and a temporary
// data folder with its Output folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "captured_log.h"
#include "channel_engine.h"
#include "data_paths.h"
#include "device_link.h"
#include "fake_engine_reports.h"
#include "io_file.h"
#include "measurement_logs.h"
#include "sent_letters.h"
#include "settings_files.h"
#include "simulated_supply.h"
#include "temp_folder.h"

namespace kolvane::testing {

struct EngineRig {
  enum class Outcome { kGood, kBadEcho, kNoReply };

  EngineRig() {
    EXPECT_TRUE(TempFolder::MakeFolder(folder_ / "Output"));
  }

  // Puts `count` supplies on the bus (loads 1000 and 2000 kOhm) and finds them.
  void Connect(int count) {
    for (int i = 0; i < count; ++i) supplies_.push_back(AddSupply(bus_, i, i == 0 ? 1000 : 2000));
    EXPECT_EQ(link_.UsbFindDevices(), count);
    engine_.ResetLastCommandLetters();
  }

  void Arrange(int channel, Outcome outcome) {
    SimulatedSupply& s = *supplies_[channel];
    s.SetWrongLetter('Q');
    s.SetAnswer(outcome == Outcome::kGood      ? SimulatedSupply::Answer::kNormal
                : outcome == Outcome::kBadEcho ? SimulatedSupply::Answer::kWrongLetter
                                               : SimulatedSupply::Answer::kSilent);
  }

  // Member index and letter of every report sent, as "0G 1G".
  std::string Sent() const { return testing::SentLetters(bus_.sent()); }

  std::string Log(int channel) const {
    const std::string path = folder_ / ("Output/Output_" + std::to_string(channel + 1) + ".txt");
    return TempFolder::Read(path);
  }
  int LogLines(int channel) const {
    int n = 0;
    for (char c : Log(channel)) n += c == '\n';
    return n;
  }

  // One settings tick: both files read, and what changed performed.
  void PollSettings() { engine_.ApplySettings(ReadSettingsFiles(files_, paths_)); }

  void WriteSettings(int channel, const std::string& text) {
    TempFolder::Write(folder_ / ("Settings_" + std::to_string(channel + 1) + ".txt"), text);
  }

  // Clears what was recorded so far: reports sent, status text, log files.
  void ForgetHistory() {
    bus_.ClearSent();
    window_.status.clear();
    std::remove((folder_ / "Output/Output_1.txt").c_str());
    std::remove((folder_ / "Output/Output_2.txt").c_str());
  }

  TempFolder folder_;
  CapturedLog log_;
  SimulatedHidBus bus_;
  std::vector<std::shared_ptr<SimulatedSupply>> supplies_;
  DeviceLink link_{bus_};
  IOFile files_;
  DataPaths paths_{wxString::FromUTF8(folder_.path())};
  MeasurementLogs logs_{files_, paths_};
  FakeEngineReports window_{&logs_};  // appends at once, on the test's thread
  ChannelEngine engine_{link_, window_};
};

class EngineFixture : public ::testing::Test, public EngineRig {};

}  // namespace kolvane::testing
