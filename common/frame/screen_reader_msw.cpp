// The accessible names on Windows, through wx's MSAA support: each named
// control answers a screen reader's question for its name itself. The native
// status bar is read out by Windows as it is.
#include <wx/access.h>

#include "screen_reader.h"

namespace kolvane {
namespace {

#if wxUSE_ACCESSIBILITY
class NamedAccessible : public wxWindowAccessible {
 public:
  NamedAccessible(wxWindow* window, const wxString& name, const wxString& description = {})
      : wxWindowAccessible(window), name_(name), description_(description) {}

  wxAccStatus GetName(int child, wxString* name) override {
    if (child != wxACC_SELF) return wxWindowAccessible::GetName(child, name);
    *name = name_;
    return wxACC_OK;
  }

  wxAccStatus GetDescription(int child, wxString* description) override {
    if (child != wxACC_SELF || description_.empty()) return wxWindowAccessible::GetDescription(child, description);
    *description = description_;
    return wxACC_OK;
  }

 private:
  wxString name_;
  wxString description_;
};
#endif

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
#if wxUSE_ACCESSIBILITY
  window->SetAccessible(new NamedAccessible(window, name));
#else
#error "the Windows programs need wxWidgets built with --enable-accessibility"
#endif
}

void SetAccessibleNameAndDescription(wxWindow* window, const wxString& name, const wxString& description) {
  window->SetAccessible(new NamedAccessible(window, name, description));
}

AccessibleStatusBar::AccessibleStatusBar(wxWindow* parent, wxWindowID id, long style,
                                         const wxString& name)
    : wxStatusBar(parent, id, style, name) {}

void AccessibleStatusBar::DoUpdateStatusText(int number) { wxStatusBar::DoUpdateStatusText(number); }

}  // namespace kolvane
