#pragma once
// Sizer flags and periods that both programs' layouts use.
#include <wx/sizer.h>

namespace kolvane {

constexpr int kBorder = 5;
// A cell of a flexible grid: bordered and centred.
constexpr int kCellFlags = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
// A control in a horizontal box: a horizontal alignment means nothing there
// (and wx asserts on it), so only the vertical one is given.
constexpr int kBoxItemFlags = wxALL | wxALIGN_CENTER_VERTICAL;
// The panel in the frame's sizer fills it; alignment flags would be
// overridden by wxEXPAND (and wx asserts on the pair), so they are left out.
constexpr int kPanelFlags = wxEXPAND;

constexpr int kSettingsTimerPeriodMs = 500;

}  // namespace kolvane
