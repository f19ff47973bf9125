/*
 * Sets what the getters return as the window's own, which child windows do not inherit.
 */
#include "fixed_theme_look.h"

namespace kolvane {

void FixThemeLook(wxWindow* window) {
  window->SetOwnFont(window->GetFont());
  window->SetOwnForegroundColour(window->GetForegroundColour());
  window->SetOwnBackgroundColour(window->GetBackgroundColour());
}

}  // namespace kolvane
