#pragma once
// The channel state and the supply operations. Every operation works on all
// channels in one pass: for each channel it builds a report, exchanges it,
// checks that the reply echoes the letter sent, and on success updates the
// window; Read and the Sets also log the reading.
//
// Go flag and read timer give four states:
//   Idle      clear, stopped   nothing is read
//   Running   set,   running   every tick reads; the Sets send
//   Armed     set,   stopped   no ticks; the Sets send, and 'R' from a settings file reads
//   Coasting  clear, running   ticks come, but Read ends at once
// Go with some good echo leads to Running; Stop with some good echo to Idle.
//
// A failed exchange (no reply) is no reading: it is reported in the status
// bar with the letter sent, and nothing is shown or logged for that channel.
// A log that another program holds, or a full disk, loses no reading: the
// lines wait (see WaitingLog) and the status bar says so.
#include <wx/string.h>

#include <cstdint>

#include <optional>

#include "channel_window.h"
#include "device_link.h"
#include "io_file.h"
#include "measurement_logs.h"
#include "report.h"
#include "settings_record.h"

namespace kolvane {

constexpr int kReadTimerPeriodMs = 1000;

// "Error, settings voltage %d out of range", for a settings record the Set
// refuses.
wxString SettingsVoltageErrorText(std::uint16_t volts);
// The longest text the operations put into the status bar, so that a window
// can make room for all of it.
wxString WidestStatusText();
// "HV 2 supply lost", "HV 2 supply found again"; channel index 1 is "HV 2".
wxString SupplyLostText(int channel);
wxString SupplyFoundAgainText(int channel);

// Both settings files as one tick read them; a channel whose read gave no
// bytes has no record.
struct SettingsReading {
  std::optional<SettingsRecord> record[kChannelSlots];
};
SettingsReading ReadSettingsFiles(IOFile& files);

class ChannelEngine {
 public:
  // `files` serves the settings reads of PollSettings; the readings' lines
  // go to `logs`.
  ChannelEngine(DeviceLink& link, ChannelWindow& window, MeasurementLogs& logs, IOFile& files)
      : link_(link), window_(window), logs_(logs), files_(files) {}

  void UsbGo();
  void UsbStop();
  void UsbRead();
  void UsbSetFromSettings();
  void UsbSetFromPanel(SetPointPanel& panel);

  // One tick of the settings timer: reads both settings files and performs,
  // for each channel whose command letter changed, the operation it names.
  void PollSettings() { ApplySettings(ReadSettingsFiles(files_)); }
  // The second half of a tick, for files read elsewhere (on the files'
  // thread): takes the records and performs what changed.
  void ApplySettings(const SettingsReading& reading);

  // At start and after Find USB Devices: a file that holds 'C' does nothing.
  void ResetLastCommandLetters();

  // While a channel is lost: looks for its output among the supplies present
  // now and gives it its channel back, saying so in the status bar; a supply
  // that is no lost channel's is named there too, and given nothing. A
  // supply found again is sent nothing: the next reading, if the program is
  // reading, is the first it hears.
  void LookForLostSupplies();
  // The system says the interface at `path` went: the channel on it is
  // lost, and the status bar says so, even while nothing is being read.
  void SupplyGone(const std::string& path);

  bool go_flag() const { return go_flag_; }
  std::uint8_t last_command(int channel) const { return last_command_[channel]; }
  const SettingsRecord& settings(int channel) const { return settings_[channel]; }

 private:
  enum class Outcome { kGoodEcho, kBadEcho, kNoReply };

  // Exchanges report buffer i; on a bad echo or no reply puts the error text
  // into the status bar.
  Outcome Exchange(int channel, std::uint8_t letter);
  // Shows the reading in reply buffer i, then queues it for the channel's
  // log; each operation submits its lines once, at its end.
  void ShowAndLog(int channel);
  // Builds and sends an 'S' report to each channel until one fails.
  // set_point_for(i, volts, polarity) gives channel i's set-point, or false
  // when channel i is to be sent nothing.
  template <typename SetPointFor>
  void SendSetPoints(SetPointFor set_point_for);
  void PerformLetter(std::uint8_t letter);

  DeviceLink& link_;
  ChannelWindow& window_;
  MeasurementLogs& logs_;
  IOFile& files_;
  bool go_flag_ = false;
  std::uint8_t last_command_[kChannelSlots] = {};
  SettingsRecord settings_[kChannelSlots] = {};
  Report report_[kChannelSlots] = {};
  Report reply_[kChannelSlots] = {};
};

}  // namespace kolvane
