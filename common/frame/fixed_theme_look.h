#pragma once
// A window's font and colours made its own, as the theme gives them now.
// wxGTK looks a window's defaults up in the theme (a GTK style context
// query) every time it makes a device context for a window that has none
// of its own: at every paint of a top-level window and of whatever is
// drawn in it. A window repainted every second pays that every second.
#include <wx/window.h>

namespace kolvane {

void FixThemeLook(wxWindow* window);

}  // namespace kolvane
