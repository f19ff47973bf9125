#pragma once
// Sizer flags and periods that both programs' layouts use.
#include <wx/frame.h>
#include <wx/panel.h>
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

// The panel laid out by its rows, and the panel filling the frame through
// the frame's one-cell grid: the last steps of both programs' layouts.
inline void PutPanelInFrame(wxFrame& frame, wxPanel* panel, wxSizer* rows, wxGridSizer* frame_sizer) {
  panel->SetSizer(rows);
  rows->Fit(panel);
  rows->SetSizeHints(panel);
  frame_sizer->Add(panel, 1, kPanelFlags, kBorder);
  frame.SetSizer(frame_sizer);
}

}  // namespace kolvane
