#include "system_end.h"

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
}

void LogWithoutBoxes() { wxLog::SetActiveTarget(new wxLogStderr()); }

}  // namespace kolvane
