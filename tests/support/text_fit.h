#pragma once
// Whether a text control shows its whole text, as the toolkit draws it: on
// GTK, the entry's text area against the extent of the text's Pango layout;
// on Windows, the edit control's formatting rectangle against the extent of
// the text in the control's own font, with a pixel for the caret after it.
#ifdef __WXGTK__
#include <gtk/gtk.h>
#else
#include <windows.h>
#endif
#include <wx/textctrl.h>

#include <string>

#include "gui_helpers.h"

namespace kolvane::testing {

struct TextFit {
  int area_width = 0, area_height = 0;      // where the entry draws text
  int text_width = 0, text_height = 0;      // what the text needs
  bool Fits() const { return text_width <= area_width && text_height <= area_height; }
  std::string Describe() const {
    return "text " + std::to_string(text_width) + "x" + std::to_string(text_height) + " in " +
           std::to_string(area_width) + "x" + std::to_string(area_height);
  }
};

// Shows `text` in the control, lets the toolkit lay it out, and measures.
inline TextFit ShowAndMeasure(wxTextCtrl* control, const wxString& text) {
  control->SetValue(text);
  TextFit fit;
#ifdef __WXGTK__
  GtkEntry* entry = GTK_ENTRY(control->GetHandle());
  RunEventsUntil([&] {
    GdkRectangle area{};
    gtk_entry_get_text_area(entry, &area);
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(gtk_entry_get_layout(entry), nullptr, &logical);
    fit = {area.width, area.height, logical.width, logical.height};
    return area.width > 1 && gtk_widget_get_mapped(GTK_WIDGET(entry));
  });
#else
  const HWND edit = static_cast<HWND>(control->GetHandle());
  RunEventsUntil([&] {
    RECT area{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    const HDC dc = GetDC(edit);
    const HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.wc_str(), static_cast<int>(text.length()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(edit, dc);
    fit = {area.right - area.left, area.bottom - area.top, extent.cx + 1, extent.cy};
    return fit.area_width > 1 && IsWindowVisible(edit);
  });
#endif
  return fit;
}

}  // namespace kolvane::testing
