#pragma once
// Room for a number in a text control. The programs give their entries and
// displays fixed pixel sizes made for Windows' edit controls; a toolkit whose
// entries pad their text more (GTK's) would cut the number off ("1.50" for
// 1.500). The given size stays the least size; the control grows, in its own
// font, until the widest text it can show fits whole.
#include <wx/textctrl.h>

namespace kolvane {

// The widest texts each kind of control shows.
inline const char kWidestCurrent[] = "65.535";   // mA, from 65535 counts of 0.001 mA
inline const char kWidestVoltage[] = "65535";    // V
inline const char kWidestSetPoint[] = "3100";    // V, the set-point limit

// Call after the control has its font and before the layout is fitted.
void MakeRoomForText(wxTextCtrl* control, const wxString& widest);

// Pixels the control needs beyond the text's extent as wx measures it: the
// toolkit's own (text_room_gtk.cpp, text_room_msw.cpp).
int RoomBeyondText(wxTextCtrl* control);

}  // namespace kolvane
