// The monitor's application object and entry.
#include <wx/app.h>

#include "kolvane_excel_frame.h"
#include "program_start.h"

class KolvaneExcelApp : public wxApp {
 public:
  // wx creates the application object before it initialises the toolkit; by OnInit that has
  // already happened.
  KolvaneExcelApp() { kolvane::BeforeTheToolkitStarts(); }
  bool OnInit() override { return kolvane::StartProgram<kolvane::KolvaneExcelFrame>(*this); }
};

wxIMPLEMENT_APP(KolvaneExcelApp);
