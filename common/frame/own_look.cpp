/*
 * Fixes the window's current font and colours as its own, so its children do not inherit them.
 */
#include "own_look.h"

namespace kolvane {

void KeepOwnLook(wxWindow* window) {
  window->SetOwnFont(window->GetFont());
  window->SetOwnForegroundColour(window->GetForegroundColour());
  window->SetOwnBackgroundColour(window->GetBackgroundColour());
}

}  // namespace kolvane
