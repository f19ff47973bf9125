#pragma once
// The name a screen reader is given for a window, read back where the
// toolkit keeps it: the widget's ATK object on GTK, the window's MSAA object
// on Windows.
#ifdef __WXMSW__
#include <wx/access.h>
#else
#include <gtk/gtk.h>
#endif
#include <wx/window.h>

namespace kolvane::testing {

inline wxString AccessibleName(wxWindow* window) {
#ifdef __WXMSW__
  wxString name;
  if (wxAccessible* accessible = window->GetAccessible()) accessible->GetName(wxACC_SELF, &name);
  return name;
#else
  AtkObject* accessible = gtk_widget_get_accessible(static_cast<GtkWidget*>(window->GetHandle()));
  const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
  return name ? wxString::FromUTF8(name) : wxString();
#endif
}

}  // namespace kolvane::testing
