#pragma once
// The channel state and the supply operations. Every operation works on all
// channels in one pass: for each channel it builds a report, exchanges it,
// checks that the reply echoes the letter sent, and on success reports what
// it did; Read and the Sets report the reading.
//
// Go flag and read timer give four states:
//   Idle      clear, stopped   nothing is read
//   Running   set,   running   every tick reads; the Sets send
//   Armed     set,   stopped   no ticks; the Sets send, and 'R' from a settings file reads
//   Coasting  clear, running   ticks come, but Read ends at once
// Go with some good echo leads to Running; Stop with some good echo to Idle.
//
// A failed exchange (no reply) is no reading: it is reported in the status
// bar with the letter sent, and nothing is reported for that channel.
//
// Threads: the engine has none of its own and no lock. The station makes
// every call on the supplies' thread, one at a time; the engine reports on
// that thread, and waits on nothing but the device link's bounded exchanges.
#include <wx/string.h>

#include <cstdint>

#include "device_link.h"
#include "engine_reports.h"
#include "panel_set_point.h"
#include "report.h"
#include "settings_files.h"
#include "settings_record.h"

namespace kolvane {

constexpr int kReadTimerPeriodMs = 1000;
static_assert(kSettingsFiles == kChannelSlots, "one settings file per channel slot");

// "Error, settings voltage %d out of range", for a settings record the Set
// refuses.
wxString SettingsVoltageErrorText(std::uint16_t volts);
// The longest text the operations put into the status bar, so that a window
// can make room for all of it.
wxString WidestStatusText();
// "HV 2 supply lost", "HV 2 supply found again"; channel index 1 is "HV 2".
wxString SupplyLostText(int channel);
wxString SupplyFoundAgainText(int channel);
// "HV 1 did not confirm; it may have taken the last command": a write to
// the channel was given up while the supply may still take it.
wxString SupplyInDoubtText(int channel);

class ChannelEngine {
 public:
  ChannelEngine(DeviceLink& link, EngineReports& reports) : link_(link), reports_(reports) {}

  void UsbGo();
  void UsbStop();
  void UsbRead();
  void UsbSetFromSettings();
  void UsbSetFromPanel(const PanelSetPoints& clicked);

  // The settings files as the files' thread last read them: takes the
  // records and performs, for each channel whose command letter changed, the
  // operation it names. A letter acts once per change; to repeat a command
  // the writer changes the letter to anything else for a tick and back.
  // Without `act`, the letters are taken as acted on and nothing is
  // performed (a reading a Stop overtook).
  void ApplySettings(const SettingsReading& reading, bool act = true);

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
  enum class Outcome { kGoodEcho, kBadEcho, kNoReply, kNotSent };

  // Exchanges report buffer i; on a bad echo or no reply puts the error text
  // into the status bar. Anything but a Stop is not sent while a Stop is on
  // its way (kNotSent, and nothing said).
  Outcome Exchange(int channel, std::uint8_t letter);
  // What an exchange of `letter` with channel `channel` came to, the status
  // bar told as for Exchange.
  Outcome Judge(int channel, std::uint8_t letter, bool answered);
  // Reports the reading in reply buffer i, with the time it came.
  void ReportReading(int channel);
  // Builds and sends an 'S' report to each channel until one fails.
  // set_point_for(i, volts, polarity) gives channel i's set-point, or false
  // when channel i is to be sent nothing.
  template <typename SetPointFor>
  void SendSetPoints(SetPointFor set_point_for);
  void PerformLetter(std::uint8_t letter);

  DeviceLink& link_;
  EngineReports& reports_;
  bool go_flag_ = false;
  std::uint8_t last_command_[kChannelSlots] = {};
  SettingsRecord settings_[kChannelSlots] = {};
  Report report_[kChannelSlots] = {};
  Report reply_[kChannelSlots] = {};
};

}  // namespace kolvane
