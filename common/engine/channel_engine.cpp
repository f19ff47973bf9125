#include "channel_engine.h"

#include <wx/intl.h>

#include "output_state_text.h"
#include "report_layout.h"
#include "waiting_log.h"

namespace kolvane {
namespace {

// "Error, command = %c"; a 0 byte shows as nothing after "= ". A byte is
// shown as the Latin-1 character of its value (0xC8 as "È"): the supply's
// bytes never pass through the locale's multibyte conversion, which fails
// (and asserts) on 0x80-0xFF under UTF-8.
wxString ErrorText(const char* format, std::uint8_t letter) {
  const wxUniChar latin1(static_cast<unsigned int>(letter));
  wxString text = wxString::Format(wxGetTranslation(format), latin1);
  if (letter == 0) text = text.BeforeFirst(wxUniChar(0));
  return text;
}

}  // namespace

wxString SettingsVoltageErrorText(std::uint16_t volts) {
  return wxString::Format(wxGetTranslation("Error, settings voltage %d out of range"),
                          static_cast<int>(volts));
}

wxString WidestStatusText() {
  wxString widest;
  for (const wxString& text : {SettingsVoltageErrorText(65535), WaitingLog::WidestText(), SupplyInDoubtText(1),
                               wxGetTranslation("A supply was found that is not the one that was lost")}) {
    if (text.length() > widest.length()) widest = text;
  }
  return widest;
}

wxString SupplyLostText(int channel) {
  return wxString::Format(wxGetTranslation("HV %d supply lost"), channel + 1);
}

wxString SupplyFoundAgainText(int channel) {
  return wxString::Format(wxGetTranslation("HV %d supply found again"), channel + 1);
}

wxString SupplyInDoubtText(int channel) {
  return wxString::Format(wxGetTranslation("HV %d did not confirm; it may have taken the last command"),
                          channel + 1);
}

wxString TrippedRefusalText(int channel) {
  return wxString::Format(wxGetTranslation("HV %d is tripped; acknowledge the trip first"), channel + 1);
}

wxString OverLimitText(int channel, const wxString& volts, int limit) {
  return wxString::Format(wxGetTranslation("HV %d: %s V is over the limit of %d V; not set"), channel + 1, volts,
                          limit);
}

ChannelEngine::Outcome ChannelEngine::Exchange(int channel, std::uint8_t letter) {
  // Nothing but a Stop goes out while one is on its way: it comes next.
  if (letter != kCommandStop && link_.StopIsComing()) return Outcome::kNotSent;
  // A Go or a Set may reach the output even when its answer does not.
  if (letter == kCommandGo || letter == kCommandSet) confirmed_off_[channel] = false;
  return Judge(channel, letter, link_.UsbExchange(channel, report_[channel], reply_[channel]));
}

ChannelEngine::Outcome ChannelEngine::Judge(int channel, std::uint8_t letter, bool answered) {
  if (!answered) {
    if (link_.Lost(channel) && !lost_told_[channel]) {
      lost_told_[channel] = true;
      reports_.Event(SupplyLostText(channel));
    }
    // A channel whose device went away says so rather than that it did
    // not answer; one whose write may still land says that.
    reports_.ShowStatus(link_.InDoubt(channel) ? SupplyInDoubtText(channel)
                        : link_.Lost(channel)  ? SupplyLostText(channel)
                                               : ErrorText("Error, no reply, command = %c", letter));
    return Outcome::kNoReply;
  }
  const std::uint8_t echo = reply_[channel][1];
  if (echo != letter) {
    reports_.ShowStatus(ErrorText("Error, command = %c", echo));
    return Outcome::kBadEcho;
  }
  return Outcome::kGoodEcho;
}

void ChannelEngine::ReportReading(int channel) {
  const ReplyFields fields = DecodeReply(reply_[channel]);
  Reading reading;
  reading.time = WallClock::now();
  reading.current_counts = fields.current;
  reading.voltage = fields.voltage;
  reading.status = fields.status;
  reports_.ReadingTaken(channel, reading);
  CheckTrip(channel, reading);
}

void ChannelEngine::UsbGo() {
  go_flag_ = true;
  // Go is what is asked of the outputs away (not found) too.
  owed_away_.clear();
  if (stopping_) {
    // Go while outputs ramp down to stop: they hold where they are.
    stopping_ = false;
    for (OutputGuard& guard : guard_) guard.CancelStopRamp();
  }
  for (int i = 0; i < link_.ChannelCount(); ++i) {
    if (!Allowed(i, guard_[i].CheckGo(), wxString())) continue;
    // Go is what is asked of it now, also while it is away: it takes back
    // a Stop it owes.
    stop_owed_[i] = false;
    // With a ramp up set, an output that is off comes on at 0 V and ramps;
    // if it does not take the 0 V, it is not switched on.
    if (const std::optional<SetPoint> zero = guard_[i].SetPointBeforeGo()) {
      // Its reading may have tripped it.
      if (!SendSetPoint(i, *zero) || guard_[i].Tripped()) continue;
    }
    BuildCommandReport(kCommandGo, report_[i]);
    if (Exchange(i, kCommandGo) == Outcome::kGoodEcho) {
      trip_off_unconfirmed_[i] = false;
      reports_.StartReadTimer(kReadTimerPeriodMs);
      guard_[i].SwitchedOn(now_());
    }
  }
  TellStates();
}

void ChannelEngine::UsbStop() {
  go_flag_ = false;
  // Every Stop asked for before this one began is served by it: what is
  // asked for after it may go out again.
  const std::uint64_t stops_asked = link_.StopsAsked();
  // Every channel at once, a lost one too: one that does not answer holds
  // up no other. What each did is then told in channel order.
  bool answered[kChannelSlots] = {};
  for (int i = 0; i < link_.ChannelCount(); ++i) BuildCommandReport(kCommandStop, report_[i]);
  link_.UsbExchangeEach(report_, reply_, answered);
  link_.StopServed(stops_asked);
  stopping_ = false;
  for (int i = 0; i < link_.ChannelCount(); ++i) {
    if (Judge(i, kCommandStop, answered[i]) != Outcome::kGoodEcho) {
      guard_[i].Halt();  // no ramp goes on; whether the output is off, the supply did not say
      OweStop(i);
      continue;
    }
    guard_[i].SwitchedOff();
    stop_owed_[i] = false;
    confirmed_off_[i] = true;
    trip_off_unconfirmed_[i] = false;
    reports_.StopReadTimer();
    reports_.ReadingsCleared();  // all four displays, whichever channel answered
  }
  TellStates();
}

void ChannelEngine::Stop() {
  const std::uint64_t stops_asked = link_.StopsAsked();
  // Without the go flag nothing would step a ramp down: 'C' at once.
  if (!stopping_ && go_flag_) {
    const OutputGuard::Clock::time_point now = now_();
    bool ramps = false;
    for (int i = 0; i < link_.ChannelCount(); ++i) ramps = guard_[i].BeginStopRamp(now) || ramps;
    if (ramps) {
      // This Stop has taken up every one asked before it: the ramp's steps
      // may go out. The outputs that do not ramp down go off now.
      link_.StopServed(stops_asked);
      stopping_ = true;
      for (int i = 0; i < link_.ChannelCount(); ++i) {
        if (!guard_[i].StopRamping()) StopOne(i);
      }
      TellStates();
      return;
    }
  }
  UsbStop();
}

bool ChannelEngine::StopOne(int channel) {
  BuildCommandReport(kCommandStop, report_[channel]);
  const bool answered = link_.UsbExchange(channel, report_[channel], reply_[channel]);
  if (Judge(channel, kCommandStop, answered) != Outcome::kGoodEcho) {
    guard_[channel].Halt();
    OweStop(channel);
    return false;
  }
  guard_[channel].SwitchedOff();
  stop_owed_[channel] = false;
  confirmed_off_[channel] = true;
  return true;
}

void ChannelEngine::OweStop(int channel) {
  // One known to be off (it answered a 'C', and no Go or Set went to it
  // since) is not owed one; any other is, whatever its answers said.
  if (!confirmed_off_[channel] || guard_[channel].On() || link_.InDoubt(channel)) stop_owed_[channel] = true;
}

void ChannelEngine::SendOwedStop(int channel) {
  const bool tripped = trip_off_unconfirmed_[channel];
  if (!stop_owed_[channel] && !tripped) return;
  wxString text;
  if (StopOne(channel)) {
    trip_off_unconfirmed_[channel] = false;
    text = wxString::Format(tripped ? wxGetTranslation("HV %d came back; sent Stop, as its latched trip asks")
                                    : wxGetTranslation("HV %d came back; sent Stop, as asked while it was away"),
                            channel + 1);
    TellStates();
  } else {
    text = wxString::Format(wxGetTranslation("HV %d came back but did not confirm its Stop"), channel + 1);
  }
  reports_.ShowStatus(text);
  reports_.Event(text);
}

void ChannelEngine::UsbRead() {
  if (!go_flag_) return;
  for (int i = 0; i < link_.ChannelCount(); ++i) {
    if (trip_off_unconfirmed_[i] && StopOne(i)) trip_off_unconfirmed_[i] = false;
    BuildCommandReport(kCommandRead, report_[i]);
    if (Exchange(i, kCommandRead) == Outcome::kGoodEcho) ReportReading(i);
  }
}

bool ChannelEngine::SendSetPoint(int channel, SetPoint set_point) {
  BuildSetReport(VoltsToCounts(set_point.volts), set_point.polarity, report_[channel]);
  const Outcome outcome = Exchange(channel, kCommandSet);
  // Written but not answered: the supply may hold it, or what it had.
  if (outcome == Outcome::kNoReply || outcome == Outcome::kBadEcho) guard_[channel].SetPointUnknown();
  if (outcome != Outcome::kGoodEcho) return false;
  guard_[channel].Took(set_point);
  ReportReading(channel);
  return true;
}

template <typename SetPointFor>
void ChannelEngine::SendSetPoints(SetPointFor set_point_for) {
  // While outputs ramp down to stop, a Set does nothing, as after a Stop.
  if (!go_flag_ || stopping_) return;
  for (int i = 0; i < link_.ChannelCount(); ++i) {
    std::uint16_t volts = 0;
    std::uint8_t polarity = 0;
    if (!set_point_for(i, volts, polarity)) continue;  // nothing for this channel
    // With a ramp, nothing goes out now: the ramp's steps follow.
    const std::optional<SetPoint> now = guard_[i].AskSet(SetPoint{volts, polarity}, now_());
    // A Set ends at the first channel that does not answer with its echo.
    if (now && !SendSetPoint(i, *now)) break;
  }
  TellStates();
}

void ChannelEngine::UsbSetFromSettings() {
  SendSetPoints([this](int i, std::uint16_t& volts, std::uint8_t& polarity) {
    // A voltage above the limit is not what a well-formed file says: "S,1500,1"
    // (a spreadsheet's comma-separated export) reads as 5001 V, "S 1500" and
    // "1" on lines split by LF alone as 15001 V. Clamped, either would drive
    // the supply to its maximum; such a channel is sent nothing and keeps its
    // set-point, and the status bar says why.
    if (settings_[i].voltage > kMaxSetPointVolts) {
      reports_.ShowStatus(SettingsVoltageErrorText(settings_[i].voltage));
      return false;
    }
    const std::uint16_t asked = settings_[i].voltage;
    if (!Allowed(i, guard_[i].CheckSet(asked), wxString::Format("%d", static_cast<int>(asked)))) return false;
    volts = asked;
    polarity = settings_[i].polarity;  // sent as it is, not mapped to 0 or 1
    return true;
  });
}

void ChannelEngine::UsbSetFromPanel(const PanelSetPoints& clicked) {
  SendSetPoints([this, &clicked](int i, std::uint16_t& volts, std::uint8_t& polarity) {
    // The user sees the number: anything above the limit is sent as the
    // limit, and the entry shows it.
    const PanelSetPoint set_point = ParsePanelSetPoint(clicked.text[i]);
    // Refused, the entry keeps what the user typed, and the message says it.
    const wxString asked = set_point.replace_text ? wxString(clicked.text[i]).Trim(true).Trim(false)
                                                  : wxString::Format("%d", static_cast<int>(set_point.volts));
    if (!Allowed(i, guard_[i].CheckSet(set_point.volts), asked)) return false;
    if (set_point.replace_text) {
      reports_.ShowSetPoint(i, clicked.text[i], wxString::Format("%d", static_cast<int>(set_point.volts)));
    }
    volts = set_point.volts;
    polarity = clicked.positive[i] ? 1 : 0;
    return true;
  });
}

void ChannelEngine::UsbSetOutput(int channel, std::uint16_t volts, bool positive) {
  SendSetPoints([&](int i, std::uint16_t& sent_volts, std::uint8_t& polarity) {
    if (i != channel || volts > kMaxSetPointVolts) return false;
    if (!Allowed(i, guard_[i].CheckSet(volts), wxString::Format("%d", static_cast<int>(volts)))) return false;
    sent_volts = volts;
    polarity = positive ? 1 : 0;
    return true;
  });
}

void ChannelEngine::LookForLostSupplies() {
  if (!link_.AnyLost()) return;
  const DeviceLink::FoundAgain found = link_.FindLostAgain();
  if (found.others_found > 0) {
    reports_.ShowStatus(wxGetTranslation("A supply was found that is not the one that was lost"));
  }
  for (int i = 0; i < kChannelSlots; ++i) {
    if (!found.channel[i]) continue;
    lost_told_[i] = false;
    reports_.ShowStatus(SupplyFoundAgainText(i));
    reports_.Event(SupplyFoundAgainText(i));
    SendOwedStop(i);  // before anything else reaches it
  }
}

void ChannelEngine::SupplyGone(const std::string& path) {
  const int channel = link_.MarkGone(path);
  if (channel < 0) return;
  reports_.ShowStatus(SupplyLostText(channel));
  if (!lost_told_[channel]) reports_.Event(SupplyLostText(channel));
  lost_told_[channel] = true;
}

void ChannelEngine::PerformLetter(std::uint8_t letter) {
  switch (letter) {
    case kCommandStop: Stop(); break;
    case kCommandGo: UsbGo(); break;
    case kCommandRead: UsbRead(); break;
    case kCommandSet: UsbSetFromSettings(); break;
    default: break;  // names no operation
  }
}

void ChannelEngine::ApplySettings(const SettingsReading& reading, bool act) {
  // A read that gave no bytes (a missing or unreadable file, or one caught
  // between being truncated and written again) is no command: the channel
  // keeps its record and its last letter, so the same letter read afterwards
  // is no change.
  for (int i = 0; i < kChannelSlots; ++i) {
    if (reading.record[i]) settings_[i] = *reading.record[i];
  }
  bool stopped = false;
  for (int i = 0; i < link_.ChannelCount(); ++i) {
    if (!reading.record[i]) continue;
    const std::uint8_t letter = settings_[i].command;
    if (letter == last_command_[i]) continue;
    // Both files' 'C' in one reading is one Stop: a second would switch
    // off at once what the first ramps down.
    if (act && !(letter == kCommandStop && stopped)) PerformLetter(letter);
    stopped = stopped || letter == kCommandStop;
    last_command_[i] = letter;  // whatever the operation did, and for any byte
  }
}

void ChannelEngine::ResetLastCommandLetters() {
  for (std::uint8_t& letter : last_command_) letter = kCommandStop;
  for (bool& told : lost_told_) told = false;  // discovery found the channels afresh
}

}  // namespace kolvane
