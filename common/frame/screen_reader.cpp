/*
 * Builds the translated names with the unit spelled out; channel 1 gives "HV 2 set-point, volts".
 */
#include "screen_reader.h"

#include <wx/intl.h>

namespace kolvane {

wxString SetPointName(int channel) {
  return wxString::Format(_("HV %d set-point, volts"), channel + 1);
}
wxString MeasuredCurrentName(int channel) {
  return wxString::Format(_("HV %d measured current, milliamps"), channel + 1);
}
wxString MeasuredVoltageName(int channel) {
  return wxString::Format(_("HV %d measured voltage, volts"), channel + 1);
}

}  // namespace kolvane
