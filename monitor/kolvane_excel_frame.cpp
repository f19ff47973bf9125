/*
 * Builds the monitor's window from two like boxes of measured values and leaves the running of it
 * to StationFrame. The constructor makes the controls, menus and status bar, hands the four
 * displays to the base class, connects the handlers and ends with a device search. After that,
 * events drive the window: the timers, Open Output File, Exit and Help reach inherited handlers,
 * while Find USB Devices is handled here. The order in the constructor matters, because the
 * display pointers have no value until MeasuredBox has set them.
 */
#include "kolvane_excel_frame.h"

#include <wx/intl.h>
#include <wx/menu.h>

#include "data_paths.h"
#include "frame_layout.h"
#include "text_room.h"

namespace kolvane {

// Within one source file, statics are initialised in the order they are defined, so moving or
// inserting a line here changes the number of each identifier after it. The order follows the
// layout, not the digits in the names.
const long KolvaneExcelFrame::ID_TEXTCTRL1 = wxNewId();
const long KolvaneExcelFrame::ID_STATICTEXT1 = wxNewId();
const long KolvaneExcelFrame::ID_TEXTCTRL3 = wxNewId();
const long KolvaneExcelFrame::ID_STATICTEXT3 = wxNewId();
const long KolvaneExcelFrame::ID_TEXTCTRL2 = wxNewId();
const long KolvaneExcelFrame::ID_STATICTEXT2 = wxNewId();
const long KolvaneExcelFrame::ID_TEXTCTRL4 = wxNewId();
const long KolvaneExcelFrame::ID_STATICTEXT4 = wxNewId();
const long KolvaneExcelFrame::ID_PANEL1 = wxNewId();
const long KolvaneExcelFrame::ID_STATUSBAR1 = wxNewId();
const long KolvaneExcelFrame::ID_TIMER_SETTINGS = wxNewId();
const long KolvaneExcelFrame::ID_TIMER_READ = wxNewId();

// Exit and Help are also connected at run time; that binding is found first
// and does not pass the event on, so each runs once.
wxBEGIN_EVENT_TABLE(KolvaneExcelFrame, StationFrame)
  EVT_MENU(ID_MENU_FIND_DEVICES, KolvaneExcelFrame::OnFindUsbDevices)
  EVT_MENU(ID_MENU_OPEN_OUTPUT, KolvaneExcelFrame::OnOpenOutputFile)
  EVT_MENU(ID_MENU_EXIT, KolvaneExcelFrame::OnQuit)
  EVT_MENU(ID_MENU_HELP, KolvaneExcelFrame::OnHelp)
wxEND_EVENT_TABLE()

namespace {

// A box's inner grid and the box itself fill their place; the alignment
// flags that go with wxEXPAND would be overridden (and wx asserts), so they
// are left out.
constexpr int kFillFlags = wxALL | wxEXPAND;
constexpr int kDisplayFlags = wxALL | wxALIGN_CENTER_VERTICAL;

// One "Measured HV n" box: current display, "mA", voltage display, "V", the
// output's state.
wxStaticBoxSizer* MeasuredBox(wxWindow* panel, const wxString& caption, wxWindow* state, wxTextCtrl*& current,
                              long current_id, const char* current_name, wxStaticText*& ma,
                              long ma_id, const char* ma_name, wxTextCtrl*& voltage,
                              long voltage_id, const char* voltage_name, wxStaticText*& v,
                              long v_id, const char* v_name) {
  // `state` must already be a child of `panel`: a sizer places windows but does not give them a
  // new parent. The other four controls are made here and handed back through the reference
  // parameters.
  wxStaticBoxSizer* box = new wxStaticBoxSizer(wxHORIZONTAL, panel, caption);
  // Zero rows means as many as needed: the five items fill one line of five columns, and a sixth
  // would begin a second line.
  wxFlexGridSizer* row = new wxFlexGridSizer(0, 5, 0, 0);
  current = new wxTextCtrl(panel, current_id, _("0.000"), wxDefaultPosition, wxSize(42, 21),
                           wxTE_RIGHT, wxDefaultValidator, current_name);
  MakeRoomForText(current, kWidestCurrent);
  row->Add(current, 1, kDisplayFlags, kBorder);
  ma = new wxStaticText(panel, ma_id, _("mA"), wxDefaultPosition, wxDefaultSize, 0, ma_name);
  row->Add(ma, 1, kCellFlags, kBorder);
  voltage = new wxTextCtrl(panel, voltage_id, _("0000"), wxDefaultPosition, wxSize(42, 21),
                           wxTE_RIGHT, wxDefaultValidator, voltage_name);
  MakeRoomForText(voltage, kWidestVoltage);
  row->Add(voltage, 1, kDisplayFlags, kBorder);
  v = new wxStaticText(panel, v_id, _("V"), wxDefaultPosition, wxDefaultSize, 0, v_name);
  row->Add(v, 1, kCellFlags, kBorder);
  row->Add(state, 1, kDisplayFlags, kBorder);
  box->Add(row, 1, kFillFlags, kBorder);
  return box;
}

}  // namespace

KolvaneExcelFrame::KolvaneExcelFrame(wxWindow* parent, wxWindowID id, ProgramServices services)
    : StationFrame(std::move(services)) {
  Create(parent, id, _("TORAN5200"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "id");
  wxGridSizer* frame_sizer = new wxGridSizer(0, 1, 0, 0);
  panel_ = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                       "ID_PANEL1");
  wxFlexGridSizer* rows = new wxFlexGridSizer(2, 1, 0, 0);
  // MakeStateLabel counts channels from zero: 0 for HV 1, 1 for HV 2.
  rows->Add(MeasuredBox(panel_, _("Measured HV 1"), MakeStateLabel(panel_, 0), current_hv1_, ID_TEXTCTRL1,
                        "ID_TEXTCTRL1", current_unit_hv1_, ID_STATICTEXT1, "ID_STATICTEXT1",
                        voltage_hv1_, ID_TEXTCTRL3, "ID_TEXTCTRL3", voltage_unit_hv1_,
                        ID_STATICTEXT3, "ID_STATICTEXT3"),
            1, kFillFlags, kBorder);
  rows->Add(MeasuredBox(panel_, _("Measured HV 2"), MakeStateLabel(panel_, 1), current_hv2_, ID_TEXTCTRL2,
                        "ID_TEXTCTRL2", current_unit_hv2_, ID_STATICTEXT2, "ID_STATICTEXT2",
                        voltage_hv2_, ID_TEXTCTRL4, "ID_TEXTCTRL4", voltage_unit_hv2_,
                        ID_STATICTEXT4, "ID_STATICTEXT4"),
            1, kFillFlags, kBorder);
  PutPanelInFrame(*this, panel_, rows, frame_sizer);

  wxMenuBar* menu_bar = new wxMenuBar(0);
  wxMenu* file_menu = new wxMenu();
  // The menu is still empty; the entries appended near the end of the constructor go into this
  // same object, which the menu bar owns from here on.
  menu_bar->Append(file_menu, _("&File"));
  wxMenu* help_menu = new wxMenu();
  menu_bar->Append(help_menu, _("Help"));
  SetMenuBar(menu_bar);
  InstallViewMenu();
  InstallProtectionMenu();
  InstallNetworkMenu();

  InstallStatusBar(ID_STATUSBAR1, "ID_STATUSBAR1");
  status_bar_ = GetStatusBar();
  StartTimers(ID_TIMER_SETTINGS, ID_TIMER_READ);
  // Fit sizes the frame to its contents, and SetSizeHints makes that the smallest size the user
  // can give it. SetSizeHints would replace a minimum set earlier, so further room for the status
  // text is made after it.
  frame_sizer->Fit(this);
  frame_sizer->SetSizeHints(this);
  MakeRoomForStatusText();
  UseDisplays(current_hv1_, voltage_hv1_, current_hv2_, voltage_hv2_);

  Connect(ID_MENU_EXIT, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(KolvaneExcelFrame::OnQuit));
  Connect(ID_MENU_HELP, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(KolvaneExcelFrame::OnHelp));
  // Both timers raise the same event type; only the identifier tells which handler a tick belongs
  // to.
  Connect(ID_TIMER_SETTINGS, wxEVT_TIMER, wxTimerEventHandler(KolvaneExcelFrame::OnSettingsTimer));
  Connect(ID_TIMER_READ, wxEVT_TIMER, wxTimerEventHandler(KolvaneExcelFrame::OnReadTimer));

  file_menu->Append(ID_MENU_OPEN_OUTPUT, "Open Output File", "Open the output files");
  file_menu->AppendSeparator();
  file_menu->Append(ID_MENU_FIND_DEVICES, "Find USB Devices", "Find the USB devices");
  file_menu->AppendSeparator();
  file_menu->Append(ID_MENU_EXIT, "E&xit\tAlt-X", "Exit the application");
  help_menu->Append(ID_MENU_HELP, "Help\tF1", "Open the help file");

  read_timer_.Stop();
  WindowReady();
  FindDevicesAgain();
}

// The raw pointers need no deleting: the controls are children of the panel or the frame, and wx
// destroys them with their parent.
KolvaneExcelFrame::~KolvaneExcelFrame() = default;

// The new dialog has the frame as its parent, starts in the station's output folder and proposes
// no file name.
wxFileDialog* KolvaneExcelFrame::CreateOutputDialog() {
  return new wxFileDialog(this, _("Select output file"), station().paths().OutputFolder(), wxEmptyString, _("*.*"),
                          wxFD_OPEN, wxDefaultPosition, wxDefaultSize, "wxFileDialog");
}

void KolvaneExcelFrame::OnFindUsbDevices(wxCommandEvent&) {
  // The constructor makes the same search but does not go on to UsbGo, so opening the window does
  // not by itself issue a start from this class.
  FindDevicesAgain();
  UsbGo();
}

}  // namespace kolvane
