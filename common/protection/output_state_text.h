#pragma once
// The words for an output's state: the window's label beside the output's
// readings, what a screen reader speaks, and the event log's lines.
#include <wx/string.h>

#include "iso_local_time.h"
#include "output_state.h"

namespace kolvane {

// "Off", "Ramping up to 1500 V", "On", "Ramping down",
// "Tripped: 2.345 mA over 2.000 mA at 14:03:07" (local time).
wxString OutputStateText(const OutputView& view, const UtcOffset& offset = SystemUtcOffset);
// The longest text OutputStateText gives, so that a window makes room for
// it once and never moves its controls as the state changes.
wxString WidestOutputStateText();
// "HV 1: On", the label's name for a screen reader; channel 0 is "HV 1".
wxString OutputStateName(int channel, const OutputView& view, const UtcOffset& offset = SystemUtcOffset);

}  // namespace kolvane
