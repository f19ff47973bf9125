// The channel engine's part in protection: each output's guard asked before
// every Go and Set, the ramp's steps, the trip, the acknowledgement, and
// each state change told to the window and the event log.
#include <wx/intl.h>

#include "channel_engine.h"
#include "output_state_text.h"
#include "report_layout.h"

namespace kolvane {

void ChannelEngine::Configure(const ProtectionSettings& settings) {
  for (int i = 0; i < kChannelSlots; ++i) guard_[i].Configure(settings.output[i]);
  TellStates();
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
}

void ChannelEngine::AcknowledgeTrip(int channel) {
  if (!guard_[channel].Tripped()) return;
  guard_[channel].Acknowledge();
  const wxString text = wxString::Format(wxGetTranslation("HV %d: trip acknowledged"), channel + 1);
  reports_.ShowStatus(text);
  reports_.Event(text);
  TellTrips();
  TellStates();
}

bool ChannelEngine::Ramping() const {
  for (const OutputGuard& guard : guard_) {
    if (guard.Ramping()) return true;
  }
  return false;
}

void ChannelEngine::RampStep() {
  if (!go_flag_) return;
  const OutputGuard::Clock::time_point now = now_();
  bool stop_step_failed = false;
  for (int i = 0; i < link_.ChannelCount(); ++i) {
    const std::optional<SetPoint> step = guard_[i].NextStep(now);
    if (!step || SendSetPoint(i, *step)) continue;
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
  switch (refusal) {
    case OutputGuard::Refusal::kNone: return true;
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
  // the supply did not answer the 'C'.
  StopOne(channel);
  guard_[channel].Latch(record);
  TellTrips();
  TellStates();
  reports_.ShowStatus(OutputStateName(channel, told_[channel]));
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
