#include "text_room.h"

#ifdef __WXMSW__
#include <windows.h>
#endif

namespace kolvane {
namespace {

// Pixels the control needs beyond the text's extent as wx measures it.
int RoomBeyondText(wxTextCtrl* control) {
#ifdef __WXMSW__
  // wxMSW sizes an edit control for the text alone, but the control keeps
  // margins of its own inside that, one on either side; and the caret is
  // drawn after the last character.
  const LRESULT margins = SendMessageW(static_cast<HWND>(control->GetHandle()), EM_GETMARGINS, 0, 0);
  return LOWORD(margins) + HIWORD(margins) + 1;
#else
  // wx measures the text a pixel short of what the GTK entry lays out (Pango
  // rounds the logical extent up), and the caret is drawn after the last
  // character: a text measured to the pixel would scroll by one.
  (void)control;
  return 2;
#endif
}

}  // namespace

void MakeRoomForText(wxTextCtrl* control, const wxString& widest) {
  wxSize size = control->GetMinSize();  // the size the control was created with
  size.IncTo(control->GetSizeFromTextSize(control->GetTextExtent(widest).x + RoomBeyondText(control)));
  control->SetMinSize(size);
}

}  // namespace kolvane
