/*
 * Turns an output's state into translated words. OutputStateText picks the words, OutputStateName
 * puts the one-based HV number ahead of them, and WidestOutputStateText runs two made-up long
 * states through the same function, so its answer follows the translation in use.
 */
#include "output_state_text.h"

#include <wx/intl.h>

namespace kolvane {
namespace {

// "14:03:07" of the ISO local time.
wxString ClockTime(WallClock::time_point time, const UtcOffset& offset) {
  // Skips the ten characters of the date and the separator, then keeps the eight of hh:mm:ss.
  return wxString::FromUTF8(IsoLocalTime(time, offset).substr(11, 8));
}

}  // namespace

wxString OutputStateText(const OutputView& view, const UtcOffset& offset) {
  switch (view.state) {
    case OutputState::kOff: return _("Off");
    case OutputState::kOn: return _("On");
    case OutputState::kRampingUp: return wxString::Format(_("Ramping up to %d V"), view.target_volts);
    case OutputState::kRampingDown: return _("Ramping down");
    case OutputState::kTripped:
      // A record the trips file no longer holds whole says nothing of why.
      if (!view.trip || view.trip->time == WallClock::time_point()) return _("Tripped");
      // Numbers with a '.' whatever the locale, as in the logs.
      return wxString::Format(_("Tripped: %s mA over %s mA at %s"),
                              wxString::FromCDouble(view.trip->current_milliamps, 3),
                              wxString::FromCDouble(view.trip->level_milliamps, 3),
                              ClockTime(view.trip->time, offset));
  }
  return wxString();
}

wxString WidestOutputStateText() {
  OutputView tripped;
  tripped.state = OutputState::kTripped;
  // One hour past the default time point, because a record at exactly that time would give the
  // bare "Tripped".
  tripped.trip = TripRecord{WallClock::time_point() + std::chrono::hours(1), 65.535, 65.535, 0, {}};
  OutputView ramping;
  ramping.state = OutputState::kRampingUp;
  ramping.target_volts = -3100;
  // A fixed zero offset: the zone changes the digits, not the length.
  const wxString a = OutputStateText(tripped, [](std::time_t) { return 0L; });
  const wxString b = OutputStateText(ramping);
  return a.length() >= b.length() ? a : b;
}

wxString OutputStateName(int channel, const OutputView& view, const UtcOffset& offset) {
  return wxString::Format(_("HV %d: %s"), channel + 1, OutputStateText(view, offset));
}

}  // namespace kolvane
