// KolvaneBoard's application object and entry. "--demo" starts the demo at
// once: a broker of its own on this machine and three simulated stations.
#include <wx/app.h>
#include <wx/image.h>
#include <wx/weakref.h>

#include <memory>

#include "data_paths.h"
#include "io_file.h"
#include "kolvane_board_frame.h"
#include "running_mark.h"
#include "system_end.h"

class KolvaneBoardApp : public wxApp {
 public:
  KolvaneBoardApp() { kolvane::BeforeTheToolkitStarts(); }
  bool OnInit() override {
    // The options are the board's own: wx's are not offered.
    bool demo = false;
    for (int i = 1; i < argc; ++i) demo = demo || argv[i] == "--demo";
    wxInitAllImageHandlers();
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    kolvane::HoldRunningMark();
    auto* frame = new kolvane::KolvaneBoardFrame(
        nullptr, kolvane::BoardServices{kolvane::ProgramDataPaths(), std::make_shared<kolvane::IOFile>(), true});
    frame->Show();
    SetTopWindow(frame);
    // A signal or the session's end closes the board as Quit does: its
    // demo's broker and stations stop with it.
    kolvane::EndAtTheSystemsWord(*this, [frame = wxWeakRef<kolvane::KolvaneBoardFrame>(frame)](bool sequence_only) {
      if (frame && !sequence_only) kolvane::CloseForTheSystem(*frame);
    });
    if (demo) frame->StartDemo();
    return true;
  }
};

wxIMPLEMENT_APP(KolvaneBoardApp);
