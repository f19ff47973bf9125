#include "text_room.h"

#include <windows.h>

namespace kolvane {

int RoomBeyondText(wxTextCtrl* control) {
  // wxMSW sizes an edit control for the text alone, but the control keeps
  // margins of its own inside that, one on either side; and the caret is
  // drawn after the last character.
  const LRESULT margins = SendMessageW(static_cast<HWND>(control->GetHandle()), EM_GETMARGINS, 0, 0);
  return LOWORD(margins) + HIWORD(margins) + 1;
}

}  // namespace kolvane
