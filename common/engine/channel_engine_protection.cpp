// The channel engine's part in protection: each output's guard asked before
// every Go and Set, the ramp's steps, the trip, the acknowledgement, and
// each state change told to the window and the event log.
#include <wx/intl.h>

#include "channel_engine.h"
#include "output_state_text.h"
#include "report_layout.h"

namespace kolvane {

void ChannelEngine::Configure(const ProtectionSettings& settings) {
  for (int i = 0; i < kChannelSlots; ++i) {
    const OutputGuard::Reconfigured asked = guard_[i].Configure(settings.output[i]);
    const int limit = static_cast<int>(settings.output[i].limit_volts);
    if (asked.ramp_ended && !asked.down_to) {
      const wxString text = wxString::Format(
          wxGetTranslation("HV %d: the ramp ended where it was, above the new limit of %d V"), i + 1, limit);
      reports_.ShowStatus(text);
      reports_.Event(text);
    }
    if (!asked.down_to || i >= link_.ChannelCount()) continue;
    if (stop_owed_[i] || !go_flag_) {
      // Stopped, but its 'C' not confirmed: the Stop again, not a Set.
      const wxString text = wxString::Format(
          StopOne(i) ? wxGetTranslation("HV %d above the new limit of %d V; sent Stop again")
                     : wxGetTranslation("HV %d above the new limit of %d V; Stop not confirmed"),
          i + 1, limit);
      reports_.ShowStatus(text);
      reports_.Event(text);
    } else {
      BringDownToLimit(i, *asked.down_to);
    }
  }
  TellStates();
}

void ChannelEngine::BringDownToLimit(int channel, SetPoint limit) {
  // At the ramp-down rate, or at once without one.
  const std::optional<SetPoint> at_once = guard_[channel].AskSet(limit, now_());
  const int volts = static_cast<int>(limit.volts);
  wxString text;
  if (!at_once) {
    text = wxString::Format(wxGetTranslation("HV %d is above the new limit of %d V; it ramps down to it"),
                            channel + 1, volts);
  } else if (SendSetPoint(channel, *at_once)) {
    text = wxString::Format(wxGetTranslation("HV %d was above the new limit of %d V; set to %d V"), channel + 1,
                            volts, volts);
  } else {
    text = wxString::Format(wxGetTranslation("HV %d: %d V not taken; it is above the new limit"), channel + 1, volts);
  }
  reports_.ShowStatus(text);
  reports_.Event(text);
}

void ChannelEngine::StartWithTrips(const std::optional<TripRecord> (&trips)[2]) {
  for (int i = 0; i < kChannelSlots; ++i) {
    if (!trips[i]) continue;
    guard_[i].Latch(*trips[i]);
    const wxString text = wxString::Format(
        wxGetTranslation("The last run ended in a trip on HV %d; acknowledge it to switch HV %d on again"), i + 1,
        i + 1);
    reports_.ShowStatus(text);
    reports_.Event(text);
  }
  for (int i = 0; i < kChannelSlots; ++i) {
    told_[i] = guard_[i].View();
    reports_.OutputStateChanged(i, told_[i]);
  }
  protection_known_ = true;
  // Read after discovery (a share slow at start): each trip goes to the
  // channel its output has.
  PlaceTrips();
}

void ChannelEngine::DevicesFound(const DeviceIdentity (&before)[kChannelSlots]) {
  for (int i = 0; i < kChannelSlots; ++i) {
    const bool same = i < link_.ChannelCount() && SameOutput(before[i], link_.Identity(i));
    if (!same) guard_[i].SupplyChanged();
  }
  PlaceOwedStops(before);
  PlaceTrips();
  for (int i = 0; i < link_.ChannelCount(); ++i) SendOwedStop(i);
  TellStates();
}

void ChannelEngine::PlaceOwedStops(const DeviceIdentity (&before)[kChannelSlots]) {
  const bool owed[kChannelSlots] = {stop_owed_[0], stop_owed_[1]};
  for (bool& o : stop_owed_) o = false;
  // Those owed from an earlier discovery first: found now, they are owed
  // on their channel; else still away.
  std::vector<DeviceIdentity> away;
  away.swap(owed_away_);
  for (const DeviceIdentity& output : away) {
    bool placed = false;
    for (int j = 0; j < link_.ChannelCount(); ++j) {
      if (!SameOutput(output, link_.Identity(j))) continue;
      stop_owed_[j] = true;
      placed = true;
    }
    if (!placed) owed_away_.push_back(output);
  }
  for (int i = 0; i < kChannelSlots; ++i) {
    if (!owed[i]) continue;
    bool placed = false;
    for (int j = 0; j < link_.ChannelCount(); ++j) {
      // An output that cannot be told from another keeps its channel.
      const bool same = before[i].Known() ? SameOutput(before[i], link_.Identity(j)) : i == j;
      if (!same) continue;
      stop_owed_[j] = true;
      placed = true;
    }
    if (placed) continue;
    // Kept for the discovery that finds it; one that cannot be told from
    // another cannot be found again.
    if (before[i].Known()) owed_away_.push_back(before[i]);
    if (owed_away_.size() > kOwedAwayMost) owed_away_.erase(owed_away_.begin());
    const wxString text = wxString::Format(
        wxGetTranslation("HV %d not found again; its Stop is not confirmed"), i + 1);
    reports_.ShowStatus(text);
    reports_.Event(text);
  }
}

void ChannelEngine::PlaceTrips() {
  const std::optional<TripRecord> trips[kChannelSlots] = {guard_[0].trip(), guard_[1].trip()};
  const bool unconfirmed[kChannelSlots] = {trip_off_unconfirmed_[0], trip_off_unconfirmed_[1]};
  // Each trip goes to the channel its output has now; one whose output is
  // not found (or not known) stays where it was, or takes the other
  // channel if that one is taken: two trips always stay two latches.
  int to[kChannelSlots] = {-1, -1};
  for (int i = 0; i < kChannelSlots; ++i) {
    for (int j = 0; trips[i] && trips[i]->output.Known() && j < link_.ChannelCount(); ++j) {
      if (SameOutput(trips[i]->output, link_.Identity(j))) to[i] = j;
    }
  }
  if (to[0] >= 0 && to[0] == to[1]) to[1] = -1;
  for (int i = 0; i < kChannelSlots; ++i) {
    if (trips[i] && to[i] < 0) to[i] = to[1 - i] == i ? 1 - i : i;
  }
  if ((!trips[0] || to[0] == 0) && (!trips[1] || to[1] == 1)) return;
  std::optional<TripRecord> placed[kChannelSlots];
  bool placed_unconfirmed[kChannelSlots] = {};
  for (int i = 0; i < kChannelSlots; ++i) {
    if (!trips[i]) continue;
    placed[to[i]] = trips[i];
    placed_unconfirmed[to[i]] = unconfirmed[i];
  }
  for (int i = 0; i < kChannelSlots; ++i) {
    trip_off_unconfirmed_[i] = placed_unconfirmed[i];
    if (placed[i]) {
      guard_[i].Latch(*placed[i]);
    } else if (guard_[i].Tripped()) {
      guard_[i].Acknowledge();  // its tripped output is on the other channel now
    }
  }
  for (int i = 0; i < kChannelSlots; ++i) {
    if (!trips[i] || to[i] == i) continue;
    const wxString text = wxString::Format(
        wxGetTranslation("The supply output that tripped on HV %d is HV %d now; the trip stays with it"), i + 1,
        to[i] + 1);
    reports_.ShowStatus(text);
    reports_.Event(text);
  }
  TellTrips();
  TellStates();
}

void ChannelEngine::AcknowledgeTrip(int channel) {
  if (!guard_[channel].Tripped()) return;
  guard_[channel].Acknowledge();
  trip_off_unconfirmed_[channel] = false;
  const wxString text = wxString::Format(wxGetTranslation("HV %d: trip acknowledged"), channel + 1);
  reports_.ShowStatus(text);
  reports_.Event(text);
  TellTrips();
  TellStates();
}

bool ChannelEngine::Ramping() const {
  // A Stop waiting for outputs ramping down is stepped on until it ends,
  // also when the last of them tripped meanwhile.
  if (stopping_) return true;
  for (const OutputGuard& guard : guard_) {
    if (guard.Ramping()) return true;
  }
  return false;
}

void ChannelEngine::RampStep() {
  if (!go_flag_) return;
  bool stop_step_failed = false;
  for (int i = 0; i < link_.ChannelCount(); ++i) {
    // Each output's step is worked out just before it goes out, and the
    // next one counts from its answer: two steps on the wire are never
    // closer together than the time they were worked out for.
    const std::optional<SetPoint> step = guard_[i].NextStep(now_());
    if (!step) continue;
    if (SendSetPoint(i, *step)) {
      guard_[i].StepSent(now_());
      continue;
    }
    guard_[i].StepNotTaken();
    stop_step_failed = stop_step_failed || guard_[i].StopRamping();
  }
  if (stopping_) {
    bool down = true;
    for (int i = 0; i < link_.ChannelCount(); ++i) {
      if (guard_[i].StopRamping() && !guard_[i].StopRampDone()) down = false;
    }
    // An output that does not take its step is not ramped down further:
    // every output goes off at once.
    if (down || stop_step_failed) {
      UsbStop();
      return;
    }
  }
  TellStates();
}

bool ChannelEngine::Allowed(int channel, OutputGuard::Refusal refusal, const wxString& volts_asked) {
  wxString text;
  if (!protection_known_) {
    text = wxString::Format(wxGetTranslation("HV %d: the protection settings are not read yet; not taken"),
                            channel + 1);
    refusal = OutputGuard::Refusal::kNone;
  } else if (protection_unreadable_) {
    // The refusal first: the file's path may not fit the status bar.
    text = wxString::Format(wxGetTranslation("HV %d not taken: %s"), channel + 1, protection_unreadable_why_);
    refusal = OutputGuard::Refusal::kNone;
  }
  switch (refusal) {
    case OutputGuard::Refusal::kNone:
      if (text.empty()) return true;
      break;
    case OutputGuard::Refusal::kTripped: text = TrippedRefusalText(channel); break;
    case OutputGuard::Refusal::kOverLimit:
      text = OverLimitText(channel, volts_asked, guard_[channel].setting().limit_volts);
      break;
  }
  reports_.ShowStatus(text);
  reports_.Event(text);
  return false;
}

void ChannelEngine::CheckTrip(int channel, const Reading& reading) {
  TripRecord record;
  const bool positive = (reading.status & kStatusPositive) != 0;
  if (!guard_[channel].TripsOn(reading.CurrentMilliamps(), reading.voltage, positive, now_(),
                               reading.time, record)) {
    return;
  }
  // Off at once, before anything else goes to any output; latched even when
  // the supply did not answer the 'C', which then goes again before each
  // read until it is answered.
  record.output = link_.Identity(channel);
  const bool off = StopOne(channel);
  trip_off_unconfirmed_[channel] = !off;
  guard_[channel].Latch(record);
  TellTrips();
  TellStates();
  wxString text = OutputStateName(channel, told_[channel]);
  if (!off) text += wxGetTranslation("; the supply did not confirm it is off");
  reports_.ShowStatus(text);
}

void ChannelEngine::TellStates() {
  for (int i = 0; i < kChannelSlots; ++i) {
    const OutputView view = guard_[i].View();
    if (view == told_[i]) continue;
    told_[i] = view;
    reports_.OutputStateChanged(i, view);
    reports_.Event(OutputStateName(i, view));
  }
}

void ChannelEngine::TellTrips() {
  const std::optional<TripRecord> trips[2] = {guard_[0].trip(), guard_[1].trip()};
  reports_.TripsChanged(trips);
}

}  // namespace kolvane
