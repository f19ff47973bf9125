// The control panel's application object and entry.
#include <wx/app.h>

#include "program_start.h"
#include "usb_kolvane_supply_frame.h"

class USBKolvaneSupplyApp : public wxApp {
 public:
  USBKolvaneSupplyApp() { kolvane::BeforeTheToolkitStarts(); }
  bool OnInit() override { return kolvane::StartProgram<kolvane::USBKolvaneSupplyFrame>(*this); }
};

wxIMPLEMENT_APP(USBKolvaneSupplyApp);
