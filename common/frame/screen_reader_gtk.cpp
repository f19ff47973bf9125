// The accessible names on GTK: the ATK object of each widget, which the
// accessibility bridge reads out over AT-SPI. wx 3.2 does not reach it there.
#include <gtk/gtk.h>

#include "screen_reader.h"

namespace kolvane {
namespace {

AtkObject* AccessibleOf(wxWindow* window) {
  GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
  return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
  if (AtkObject* accessible = AccessibleOf(window)) atk_object_set_name(accessible, name.utf8_str());
}

void SetAccessibleNameAndDescription(wxWindow* window, const wxString& name, const wxString& description) {
  if (AtkObject* accessible = AccessibleOf(window)) {
    atk_object_set_name(accessible, name.utf8_str());
    atk_object_set_description(accessible, description.utf8_str());
  }
}

AccessibleStatusBar::AccessibleStatusBar(wxWindow* parent, wxWindowID id, long style,
                                         const wxString& name)
    : wxStatusBar(parent, id, style, name) {
  // wx draws this bar itself: without a role and a name it is a blank panel.
  if (AtkObject* accessible = AccessibleOf(this)) atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
}

void AccessibleStatusBar::DoUpdateStatusText(int number) {
  wxStatusBar::DoUpdateStatusText(number);
  if (number == 0) SetAccessibleName(this, GetStatusText(0));
}

}  // namespace kolvane
