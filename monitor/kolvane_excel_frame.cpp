#include "kolvane_excel_frame.h"

#include <wx/intl.h>
#include <wx/menu.h>

#include "data_paths.h"
#include "frame_layout.h"
#include "text_room.h"

namespace kolvane {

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
wxBEGIN_EVENT_TABLE(KolvaneExcelFrame, SupplyFrame)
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

// One "Measured HV n" box: current display, "mA", voltage display, "V".
wxStaticBoxSizer* MeasuredBox(wxWindow* panel, const wxString& caption, wxTextCtrl*& current,
                              long current_id, const char* current_name, wxStaticText*& ma,
                              long ma_id, const char* ma_name, wxTextCtrl*& voltage,
                              long voltage_id, const char* voltage_name, wxStaticText*& v,
                              long v_id, const char* v_name) {
  wxStaticBoxSizer* box = new wxStaticBoxSizer(wxHORIZONTAL, panel, caption);
  wxFlexGridSizer* row = new wxFlexGridSizer(0, 4, 0, 0);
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
  box->Add(row, 1, kFillFlags, kBorder);
  return box;
}

}  // namespace

KolvaneExcelFrame::KolvaneExcelFrame(wxWindow* parent, wxWindowID id, ProgramServices services)
    : SupplyFrame(std::move(services)) {
  Create(parent, id, _("TORAN5200"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "id");
  wxGridSizer* GridSizer1 = new wxGridSizer(0, 1, 0, 0);
  Panel1 = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                       "ID_PANEL1");
  wxFlexGridSizer* FlexGridSizer1 = new wxFlexGridSizer(2, 1, 0, 0);
  FlexGridSizer1->Add(MeasuredBox(Panel1, _("Measured HV 1"), TextCtrl1, ID_TEXTCTRL1,
                                  "ID_TEXTCTRL1", StaticText1, ID_STATICTEXT1, "ID_STATICTEXT1",
                                  TextCtrl3, ID_TEXTCTRL3, "ID_TEXTCTRL3", StaticText3,
                                  ID_STATICTEXT3, "ID_STATICTEXT3"),
                      1, kFillFlags, kBorder);
  FlexGridSizer1->Add(MeasuredBox(Panel1, _("Measured HV 2"), TextCtrl2, ID_TEXTCTRL2,
                                  "ID_TEXTCTRL2", StaticText2, ID_STATICTEXT2, "ID_STATICTEXT2",
                                  TextCtrl4, ID_TEXTCTRL4, "ID_TEXTCTRL4", StaticText4,
                                  ID_STATICTEXT4, "ID_STATICTEXT4"),
                      1, kFillFlags, kBorder);
  Panel1->SetSizer(FlexGridSizer1);
  FlexGridSizer1->Fit(Panel1);
  FlexGridSizer1->SetSizeHints(Panel1);
  GridSizer1->Add(Panel1, 1, kPanelFlags, kBorder);
  SetSizer(GridSizer1);

  wxMenuBar* MenuBar1 = new wxMenuBar(0);
  wxMenu* FileMenu = new wxMenu();
  MenuBar1->Append(FileMenu, _("&File"));
  wxMenu* HelpMenu = new wxMenu();
  MenuBar1->Append(HelpMenu, _("Help"));
  SetMenuBar(MenuBar1);
  InstallViewMenu();

  InstallStatusBar(ID_STATUSBAR1, "ID_STATUSBAR1");
  StatusBar1 = GetStatusBar();
  StartTimers(ID_TIMER_SETTINGS, ID_TIMER_READ);
  GridSizer1->Fit(this);
  GridSizer1->SetSizeHints(this);
  MakeRoomForStatusText();
  UseDisplays(TextCtrl1, TextCtrl3, TextCtrl2, TextCtrl4);

  Connect(ID_MENU_EXIT, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(KolvaneExcelFrame::OnQuit));
  Connect(ID_MENU_HELP, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(KolvaneExcelFrame::OnHelp));
  Connect(ID_TIMER_SETTINGS, wxEVT_TIMER, wxTimerEventHandler(KolvaneExcelFrame::OnSettingsTimer));
  Connect(ID_TIMER_READ, wxEVT_TIMER, wxTimerEventHandler(KolvaneExcelFrame::OnReadTimer));

  FileMenu->Append(ID_MENU_OPEN_OUTPUT, "Open Output File", "Open the output files");
  FileMenu->AppendSeparator();
  FileMenu->Append(ID_MENU_FIND_DEVICES, "Find USB Devices", "Find the USB devices");
  FileMenu->AppendSeparator();
  FileMenu->Append(ID_MENU_EXIT, "E&xit\tAlt-X", "Exit the application");
  HelpMenu->Append(ID_MENU_HELP, "Help\tF1", "Open the help file");

  read_timer_.Stop();
  FindDevicesAgain();
}

KolvaneExcelFrame::~KolvaneExcelFrame() = default;

wxFileDialog* KolvaneExcelFrame::CreateOutputDialog() {
  return new wxFileDialog(this, _("Select output file"), OutputFolder(), wxEmptyString, _("*.*"),
                          wxFD_OPEN, wxDefaultPosition, wxDefaultSize, "wxFileDialog");
}

void KolvaneExcelFrame::OnFindUsbDevices(wxCommandEvent&) {
  FindDevicesAgain();
  UsbGo();
}

}  // namespace kolvane
