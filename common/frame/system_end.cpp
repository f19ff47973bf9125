#include "system_end.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/log.h>

namespace kolvane {

void CloseForTheSystem(wxWindow& frame) {
  // A dialog's own loop ends first; its caller runs on before the frame,
  // whose deletion waits for the loop to be idle, goes.
  std::vector<void*> ours;
  for (wxWindow* window : wxTopLevelWindows) {
    ours.push_back(window->GetHandle());
    auto* dialog = wxDynamicCast(window, wxDialog);
    if (dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  }
  EndMessageBoxes(ours);
  frame.Destroy();
  // The frame goes when the loop is next idle; woken by a pipe, not by an
  // event of the toolkit's, the loop would not know it is.
  wxWakeUpIdle();
}

void LogWithoutBoxes() { wxLog::SetActiveTarget(new wxLogStderr()); }

}  // namespace kolvane
