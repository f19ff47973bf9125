#include "text_room.h"

namespace kolvane {
namespace {

// wx measures the text a pixel short of what the GTK entry lays out (Pango
// rounds the logical extent up), and the caret is drawn after the last
// character: a text measured to the pixel would scroll by one.
constexpr int kCaretAndRounding = 2;

}  // namespace

void MakeRoomForText(wxTextCtrl* control, const wxString& widest) {
  wxSize size = control->GetMinSize();  // the size the control was created with
  size.IncTo(control->GetSizeFromTextSize(control->GetTextExtent(widest).x + kCaretAndRounding));
  control->SetMinSize(size);
}

}  // namespace kolvane
