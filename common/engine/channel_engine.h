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
#include <functional>
#include <vector>

#include "device_link.h"
#include "engine_reports.h"
#include "output_guard.h"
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
// "HV 1 is tripped; acknowledge the trip first": a Go or a Set refused.
wxString TrippedRefusalText(int channel);
// "HV 1: 3200 V is over the limit of 3000 V; not set".
wxString OverLimitText(int channel, const wxString& volts, int limit);

class ChannelEngine {
 public:
  ChannelEngine(DeviceLink& link, EngineReports& reports) : link_(link), reports_(reports) {}

  void UsbGo();
  // 'C' to every channel at once.
  void UsbStop();
  // A Stop as the button, a settings file's 'C' and the menu ask for it:
  // outputs set to ramp down first do so (their readings go on), the others
  // are sent 'C' at once; once all are at 0 V, UsbStop. Asked again while
  // outputs ramp down, UsbStop at once.
  void Stop();
  void UsbRead();
  void UsbSetFromSettings();
  void UsbSetFromPanel(const PanelSetPoints& clicked);
  // One output's set-point from elsewhere (a remote command): `volts` (at
  // most kMaxSetPointVolts) with its polarity, judged by the output's guard
  // as any Set; the other output is sent nothing.
  void UsbSetOutput(int channel, std::uint16_t volts, bool positive);

  // The settings files as the files' thread last read them: takes the
  // records and performs, for each channel whose command letter changed, the
  // operation it names. A letter acts once per change; to repeat a command
  // the writer changes the letter to anything else for a tick and back.
  // Without `act`, the letters are taken as acted on and nothing is
  // performed (a reading a Stop overtook).
  void ApplySettings(const SettingsReading& reading, bool act = true);

  // At start and after Find USB Devices: a file that holds 'C' does nothing.
  void ResetLastCommandLetters();

  // Protection (output_guard.h). The settings in force from now on.
  void Configure(const ProtectionSettings& settings);
  // Until the protection is known (Configure and StartWithTrips), no Go
  // and no Set is taken: the status bar says so. Known at first, for an
  // engine whose owner has no protection to read.
  void ProtectionNotKnownYet() { protection_known_ = false; }
  // While the protection file is there but cannot be read, no Go and no
  // Set is taken either: the status bar and the event log give `why` ("...
  // Protection.txt cannot be read (not a regular file)"). The protection in
  // force stays as it is; a Stop is taken as ever.
  void ProtectionUnreadable(bool unreadable, const wxString& why) {
    protection_unreadable_ = unreadable;
    protection_unreadable_why_ = why;
  }
  // At start: the trips the last run left latched; such an output starts
  // Tripped, and the status bar says so. Every output's state is told.
  void StartWithTrips(const std::optional<TripRecord> (&trips)[2]);
  // Someone acknowledged the output's trip: it is Off, and takes Go and Set
  // again.
  void AcknowledgeTrip(int channel);
  // After discovery: `before` are the channels' supply outputs as they
  // were. A latched trip follows its supply output to the channel it has
  // now (it stays where it was when its output is not found); a channel
  // whose output changed forgets its set-point and ramp. An output that owes
  // a Stop is sent 'C' first.
  void DevicesFound(const DeviceIdentity (&before)[kChannelSlots]);
  // The ramp clock's tick: each output that ramps gets its next step.
  void RampStep();
  bool Ramping() const;
  const OutputGuard& guard(int channel) const { return guard_[channel]; }
  // The clock ramps and trips are timed by; tests set their own.
  void SetClock(std::function<OutputGuard::Clock::time_point()> now) { now_ = std::move(now); }

  // While a channel is lost: looks for its output among the supplies present
  // now and gives it its channel back, saying so in the status bar; a supply
  // that is no lost channel's is named there too, and given nothing. A
  // supply found again is sent nothing, unless a Stop asked for while it was
  // away did not reach it (or its trip's 'C' did not): then 'C', first. The
  // next reading, if the program is reading, is the first it hears else.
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
  // Go and Set ask the output's guard; a refusal is said in the status bar
  // and the event log. True when the command may go to the output.
  bool Allowed(int channel, OutputGuard::Refusal refusal, const wxString& volts_asked);
  // A reading just reported: an over-current long enough trips the output.
  void CheckTrip(int channel, const Reading& reading);
  // 'C' to one output alone, at once; true when it answered.
  bool StopOne(int channel);
  // Tells the window (and the event log) each output whose state changed.
  void TellStates();
  void TellTrips();
  // Each latched trip to the channel its supply output has now.
  void PlaceTrips();
  // Sends one set-point and, answered, reports its reading; true if so.
  bool SendSetPoint(int channel, SetPoint set_point);
  // An output on above a limit just lowered: down to `limit`, and the
  // event log says so.
  void BringDownToLimit(int channel, SetPoint limit);
  // A 'C' to the output was not answered: it owes a Stop while it counts
  // as on.
  void OweStop(int channel);
  // An output back (found again, or by discovery) that owes a Stop, or
  // whose trip's 'C' was not answered, is sent 'C' now, and the event log
  // says so.
  void SendOwedStop(int channel);
  // After discovery: each Stop owed goes with its output to the channel it
  // has now (`before`: the channels' outputs as they were).
  void PlaceOwedStops(const DeviceIdentity (&before)[kChannelSlots]);

  DeviceLink& link_;
  EngineReports& reports_;
  OutputGuard guard_[kChannelSlots];
  OutputView told_[kChannelSlots];  // each output's state as last told
  bool stopping_ = false;           // a Stop waits for outputs ramping down
  bool lost_told_[kChannelSlots] = {};
  // A trip's 'C' the supply did not answer: sent again before each read
  // until it is.
  bool trip_off_unconfirmed_[kChannelSlots] = {};
  // A Stop's 'C' the output did not answer (it was away, or silent), and no
  // Go asked for since: it counts as on, and is sent 'C' before anything
  // else when it comes back.
  bool stop_owed_[kChannelSlots] = {};
  // The output answered a 'C', and no Go or Set was written to it since.
  // Not known at start: nothing is sent then.
  bool confirmed_off_[kChannelSlots] = {};
  // Outputs owed a Stop that discovery did not find: given their 'C' when
  // a later discovery finds them, unless a Go is asked for first. At most
  // kChannelSlots * 4, the oldest let go (and said) past that.
  std::vector<DeviceIdentity> owed_away_;
  static constexpr std::size_t kOwedAwayMost = kChannelSlots * 4;
  bool protection_known_ = true;
  bool protection_unreadable_ = false;
  wxString protection_unreadable_why_;
  std::function<OutputGuard::Clock::time_point()> now_ = [] { return OutputGuard::Clock::now(); };  // the event log has the channel lost
  bool go_flag_ = false;
  std::uint8_t last_command_[kChannelSlots] = {};
  SettingsRecord settings_[kChannelSlots] = {};
  Report report_[kChannelSlots] = {};
  Report reply_[kChannelSlots] = {};
};

}  // namespace kolvane
