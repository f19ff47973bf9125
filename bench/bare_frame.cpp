// The yardstick of the side-by-side comparison: a bare wx frame with one
// menu, one button, one text control, a two-field status bar and a 500 ms
// timer, and nothing else.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

class BareFrame : public wxFrame {
 public:
  BareFrame() : wxFrame(nullptr, wxID_ANY, "bare frame"), timer_(this) {
    auto* menu = new wxMenu;
    menu->Append(wxID_EXIT, "E&xit\tAlt-X");
    auto* bar = new wxMenuBar;
    bar->Append(menu, "&File");
    SetMenuBar(bar);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxButton(this, wxID_ANY, "Button"), 0, wxALL, 5);
    sizer->Add(new wxTextCtrl(this, wxID_ANY, "0.000"), 0, wxALL, 5);
    SetSizerAndFit(sizer);
    CreateStatusBar(2);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    Bind(wxEVT_TIMER, [](wxTimerEvent&) {});
    timer_.Start(500);
  }

 private:
  wxTimer timer_;
};

class BareApp : public wxApp {
 public:
  bool OnInit() override {
    (new BareFrame)->Show();
    return true;
  }
};

wxIMPLEMENT_APP(BareApp);
