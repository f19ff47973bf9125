#pragma once
// The body of both applications' OnInit: image handlers, then the main
// frame on the program's HID platform and the system's files, its title
// marked when the supplies are simulated, shown and made the top window;
// the system's word to end goes through its shutdown sequence.
#include <wx/app.h>
#include <wx/image.h>
#include <wx/weakref.h>

#include "program_supplies.h"
#include "program_services.h"
#include "running_mark.h"
#include "system_end.h"

namespace kolvane {

template <class Frame>
bool StartProgram(wxApp& app) {
  wxInitAllImageHandlers();
  // No window of the programs handles update-UI or idle events, so the
  // toolkit is not to send them to each of the window's controls after every
  // event (at least twice a second, with the settings timer).
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
  HoldRunningMark();
  Frame* frame = new Frame(nullptr, wxID_ANY, MakeProgramServices(MakeProgramBus()));
  frame->SetTitle(frame->GetTitle() + wxString::FromUTF8(kWindowTitleSuffix));
  AddSuppliesMenu(*frame);
  frame->SetPace(ProgramPace());
  frame->Show();
  app.SetTopWindow(frame);
  // A signal, the display's or the session's end: the shutdown sequence,
  // as at Quit.
  EndAtTheSystemsWord(app, [frame = wxWeakRef<Frame>(frame)](bool sequence_only) {
    if (frame) frame->EndAtTheSystemsWord(sequence_only);
  });
  return true;
}

}  // namespace kolvane
