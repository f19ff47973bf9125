#include "screen_reader.h"

#include <gtk/gtk.h>
#include <wx/intl.h>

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

wxString SetPointName(int channel) {
  return wxString::Format(_("HV %d set-point, volts"), channel + 1);
}
wxString MeasuredCurrentName(int channel) {
  return wxString::Format(_("HV %d measured current, milliamps"), channel + 1);
}
wxString MeasuredVoltageName(int channel) {
  return wxString::Format(_("HV %d measured voltage, volts"), channel + 1);
}

AccessibleStatusBar::AccessibleStatusBar(wxWindow* parent, wxWindowID id, long style,
                                         const wxString& name)
    : wxStatusBar(parent, id, style, name) {
  if (AtkObject* accessible = AccessibleOf(this)) atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
}

void AccessibleStatusBar::DoUpdateStatusText(int number) {
  wxStatusBar::DoUpdateStatusText(number);
  if (number == 0) SetAccessibleName(this, GetStatusText(0));
}

}  // namespace kolvane
