#include "text_room.h"

namespace kolvane {

void MakeRoomForText(wxTextCtrl* control, const wxString& widest) {
  wxSize size = control->GetMinSize();  // the size the control was created with
  size.IncTo(control->GetSizeFromTextSize(control->GetTextExtent(widest).x + RoomBeyondText(control)));
  control->SetMinSize(size);
}

}  // namespace kolvane
