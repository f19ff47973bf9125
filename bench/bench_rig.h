#pragma once
// What the benchmarks measure on: a channel engine over two simulated
// supplies whose readings go straight into the logs (what the station does
// on two threads, here on one), and a data folder of its own under /tmp
// with both settings files holding "C 0000 0".
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "channel_engine.h"
#include "data_paths.h"
#include "device_link.h"
#include "io_file.h"
#include "measurement_logs.h"
#include "settings_files.h"
#include "simulated_supply.h"

namespace kolvane::bench {

class LoggingReports : public EngineReports {
 public:
  explicit LoggingReports(MeasurementLogs& logs) : logs_(logs) {}
  void ReadingTaken(int channel, const Reading& reading) override {
    logs_.Queue(channel, reading);
    logs_.Flush();
  }
  void ReadingsCleared() override {}
  void ShowStatus(const wxString&) override {}
  void StartReadTimer(int) override {}
  void StopReadTimer() override {}
  void ShowSetPoint(int, const wxString&, const wxString&) override {}

 private:
  MeasurementLogs& logs_;
};

class BenchRig {
 public:
  BenchRig() {
    Run("mkdir -p '" + folder_ + "/Output'");
    for (const char* name : {"/Settings_1.txt", "/Settings_2.txt"}) {
      std::FILE* f = std::fopen((folder_ + name).c_str(), "wb");
      std::fputs("C 0000 0\r\n", f);
      std::fclose(f);
    }
    AddSupply(bus_, 0, 1000);
    AddSupply(bus_, 1, 2000);
    link_.UsbFindDevices();
    engine_.ResetLastCommandLetters();
  }
  ~BenchRig() { Run("rm -rf '" + folder_ + "'"); }

  const std::string& folder() const { return folder_; }
  ChannelEngine& engine() { return engine_; }
  // One settings tick: both files read, what changed performed.
  void PollSettings() { engine_.ApplySettings(ReadSettingsFiles(files_, paths_)); }
  const DataPaths& paths() const { return paths_; }

 private:
  static void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::perror(command.c_str());
  }
  static std::string MakeFolder() {
    char pattern[] = "/tmp/kolvane-bench.XXXXXX";
    return mkdtemp(pattern);
  }
  std::string folder_ = MakeFolder();
  DataPaths paths_{wxString::FromUTF8(folder_)};
  SimulatedHidBus bus_;
  DeviceLink link_{bus_};
  IOFile files_;
  MeasurementLogs logs_{files_, paths_};
  LoggingReports reports_{logs_};
  ChannelEngine engine_{link_, reports_};
};

}  // namespace kolvane::bench
