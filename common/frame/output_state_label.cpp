#include "output_state_label.h"

#include <wx/dcclient.h>

#include "output_state_text.h"
#include "screen_reader.h"

namespace kolvane {

OutputStateLabel::OutputStateLabel(wxWindow* parent, int channel)
    : wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                   wxST_NO_AUTORESIZE | wxALIGN_LEFT,
                   wxString::Format("OutputStateLabel%d", channel + 1)),
      channel_(channel),
      normal_font_(GetFont()) {
  // The widest text in the bold face a trip shows it in, which is the wider
  // of the two.
  wxFont bold = normal_font_;
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  wxClientDC dc(this);
  dc.SetFont(bold);
  const wxSize widest = dc.GetTextExtent(WidestOutputStateText());
  SetMinSize(wxSize(widest.x + 2, widest.y));
  view_.state = OutputState::kTripped;  // differs, so the first ShowState draws
  ShowState(OutputView());
}

void OutputStateLabel::ShowState(const OutputView& view) {
  if (view == view_) return;
  view_ = view;
  const bool tripped = view.state == OutputState::kTripped;
  wxFont font = normal_font_;
  if (tripped) font.SetWeight(wxFONTWEIGHT_BOLD);
  SetFont(font);
  // A dark red that reads on a light background and is no warning colour's
  // twin in any theme's normal text.
  SetForegroundColour(tripped ? wxColour(0xC0, 0x00, 0x00) : wxNullColour);
  SetLabelText(OutputStateText(view));
  SetAccessibleName(this, OutputStateName(channel_, view));
  Refresh();
}

}  // namespace kolvane
