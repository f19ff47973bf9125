#pragma once
// What the benchmarks measure on: a channel engine over two simulated
// supplies, a window that discards what it is shown, and a data folder of
// its own under /tmp with both settings files holding "C 0000 0".
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "channel_engine.h"
#include "data_paths.h"
#include "device_link.h"
#include "io_file.h"
#include "measurement_logs.h"
#include "simulated_supply.h"

namespace kolvane::bench {

class DiscardingWindow : public ChannelWindow {
 public:
  void SetCurrentDisplay(int, const wxString&) override {}
  void SetVoltageDisplay(int, const wxString&) override {}
  void ShowStatus(const wxString&) override {}
  void StartReadTimer(int) override {}
  void StopReadTimer() override {}
  void AddReading(int, const ChartReading&) override {}
};

class BenchRig {
 public:
  BenchRig() {
    char pattern[] = "/tmp/kolvane-bench.XXXXXX";
    folder_ = mkdtemp(pattern);
    Run("mkdir -p '" + folder_ + "/Output'");
    for (const char* name : {"/Settings_1.txt", "/Settings_2.txt"}) {
      std::FILE* f = std::fopen((folder_ + name).c_str(), "wb");
      std::fputs("C 0000 0\r\n", f);
      std::fclose(f);
    }
    SetDataFolderForTesting(wxString::FromUTF8(folder_));
    AddSupply(bus_, 0, 1000);
    AddSupply(bus_, 1, 2000);
    link_.UsbFindDevices();
    engine_.ResetLastCommandLetters();
  }
  ~BenchRig() { Run("rm -rf '" + folder_ + "'"); }

  const std::string& folder() const { return folder_; }
  ChannelEngine& engine() { return engine_; }

 private:
  static void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::perror(command.c_str());
  }
  std::string folder_;
  SimulatedHidBus bus_;
  DeviceLink link_{bus_};
  DiscardingWindow window_;
  IOFile files_;
  MeasurementLogs logs_{files_, window_};
  ChannelEngine engine_{link_, window_, logs_, files_};
};

}  // namespace kolvane::bench
