#pragma once
// A set-point entry's text as volts. Read as atoi reads it (leading white
// space, an optional sign, decimal digits up to the first other character; no
// digits give 0), then kept within 0..3100 V: a negative number gives 0 V and
// any number above 3100, however long, gives 3100 V. When the value was moved
// into the range, the entry is to show the value used.
#include <wx/string.h>

#include <cstdint>

namespace kolvane {

struct PanelSetPoint {
  std::uint16_t volts = 0;
  bool replace_text = false;  // show `volts` in the entry
};

PanelSetPoint ParsePanelSetPoint(const wxString& text);

}  // namespace kolvane

namespace kolvane {

// The panel's set-point entries and "Positive" choices as they were at the
// click of "Set HV": the Set runs later, on the supplies' thread, and reads
// these copies, never the controls.
struct PanelSetPoints {
  wxString text[2];
  bool positive[2] = {true, true};
};

}  // namespace kolvane
