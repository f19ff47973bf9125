#pragma once
// What an output is doing, beside its readings: "Off", "On", "Ramping up to
// 1500 V", "Ramping down", or, in bold red, "Tripped: ... mA over ... mA at
// hh:mm:ss". Made wide enough for the widest of these once, so the window's
// controls never move as the state changes; its name for a screen reader is
// "HV 1: On", kept with the state so the reader speaks the change.
#include <wx/stattext.h>

#include "output_state.h"

namespace kolvane {

class OutputStateLabel : public wxStaticText {
 public:
  // Channel 0 is "HV 1". Shows Off until told otherwise.
  OutputStateLabel(wxWindow* parent, int channel);

  void ShowState(const OutputView& view);
  const OutputView& view() const { return view_; }

 private:
  int channel_;
  OutputView view_;
  wxFont normal_font_;
};

}  // namespace kolvane
