#include "system_end.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include <utility>

namespace kolvane {
namespace {

// Rounds of ending one dialog each, nested ones in turn; past that the
// frame goes all the same.
constexpr int kDialogRoundsMost = 16;

void CloseRound(wxWeakRef<wxWindow> frame, int round) {
  if (!frame) return;
  // A dialog's loop ends only when it is the one running: the innermost
  // first (the last made, so the last in the list), a message box above
  // all, then again from the loop under it, until none is left.
  std::vector<void*> ours;
  wxDialog* innermost = nullptr;
  for (wxWindow* window : wxTopLevelWindows) {
    ours.push_back(window->GetHandle());
    auto* dialog = wxDynamicCast(window, wxDialog);
    if (dialog && dialog->IsModal()) innermost = dialog;
  }
  const bool box = EndMessageBoxes(ours);
  if (!box && innermost) innermost->EndModal(wxID_CANCEL);
  if ((box || innermost) && round < kDialogRoundsMost) {
    wxTheApp->CallAfter([frame, round] { CloseRound(frame, round + 1); });
    return;
  }
  frame->Destroy();
  // The frame goes when the loop is next idle; woken by a pipe, not by an
  // event of the toolkit's, the loop would not know it is.
  wxWakeUpIdle();
}

}  // namespace

void CloseForTheSystem(wxWindow& frame) { CloseRound(wxWeakRef<wxWindow>(&frame), 0); }

namespace {

// The one ending of the process: a signal's or Xlib's handler takes no
// closure.
SystemEnd& End() {
  static SystemEnd end;
  return end;
}
bool ending = false;  // the window's thread only

}  // namespace

void KeepSystemEnd(SystemEnd end) { End() = std::move(end); }

bool RunSystemEndOnce(bool sequence_only) {
  if (ending || !End()) return false;
  ending = true;
  // The box's target is left as it is: its Flush may be under way on this
  // very stack.
  wxLog::SetActiveTarget(new wxLogStderr());
  End()(sequence_only);
  return true;
}

}  // namespace kolvane
