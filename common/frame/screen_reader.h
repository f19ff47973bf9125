#pragma once
// What a screen reader announces for the programs' controls. The displays and
// entries are bare text boxes whose meaning the eye takes from the box
// caption and the unit beside them; a screen reader gets it from the
// accessible name given here. The status bar is drawn by wx itself, so its
// text reaches the accessibility layer only through the bar's accessible
// name, kept equal to field 0.
#include <wx/statusbr.h>
#include <wx/string.h>
#include <wx/window.h>

namespace kolvane {

// The accessible name of `window`, as the toolkit's accessibility layer
// (ATK, read over AT-SPI) reports it.
void SetAccessibleName(wxWindow* window, const wxString& name);
// Both at once, for a window whose content a name alone does not give (the
// chart: what it shows, and the latest values).
void SetAccessibleNameAndDescription(wxWindow* window, const wxString& name, const wxString& description);

// The names of channel `channel`'s controls (0 is "HV 1"): "HV 1 set-point,
// volts", "HV 1 measured current, milliamps", "HV 1 measured voltage, volts".
wxString SetPointName(int channel);
wxString MeasuredCurrentName(int channel);
wxString MeasuredVoltageName(int channel);

// A wxStatusBar whose field 0 is also its accessible name, in the status-bar
// role, whoever sets the text (the operations, or wx showing a menu's help).
class AccessibleStatusBar : public wxStatusBar {
 public:
  AccessibleStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name);

 protected:
  void DoUpdateStatusText(int number) override;
};

}  // namespace kolvane
