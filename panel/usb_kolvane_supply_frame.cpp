#include "usb_kolvane_supply_frame.h"

#include <wx/font.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include "data_paths.h"
#include "frame_layout.h"
#include "screen_reader.h"
#include "text_room.h"

namespace kolvane {

const long USBKolvaneSupplyFrame::ID_TEXTCTRL1 = wxNewId();
const long USBKolvaneSupplyFrame::ID_STATICTEXT3 = wxNewId();
const long USBKolvaneSupplyFrame::ID_RADIOBUTTON2 = wxNewId();
const long USBKolvaneSupplyFrame::ID_RADIOBUTTON1 = wxNewId();
const long USBKolvaneSupplyFrame::ID_BUTTON1 = wxNewId();
const long USBKolvaneSupplyFrame::ID_TEXTCTRL4 = wxNewId();
const long USBKolvaneSupplyFrame::ID_STATICTEXT4 = wxNewId();
const long USBKolvaneSupplyFrame::ID_RADIOBUTTON4 = wxNewId();
const long USBKolvaneSupplyFrame::ID_RADIOBUTTON3 = wxNewId();
const long USBKolvaneSupplyFrame::ID_TEXTCTRL3 = wxNewId();
const long USBKolvaneSupplyFrame::ID_STATICTEXT1 = wxNewId();
const long USBKolvaneSupplyFrame::ID_TEXTCTRL2 = wxNewId();
const long USBKolvaneSupplyFrame::ID_STATICTEXT2 = wxNewId();
const long USBKolvaneSupplyFrame::ID_BUTTON4 = wxNewId();
const long USBKolvaneSupplyFrame::ID_TEXTCTRL5 = wxNewId();
const long USBKolvaneSupplyFrame::ID_STATICTEXT5 = wxNewId();
const long USBKolvaneSupplyFrame::ID_TEXTCTRL6 = wxNewId();
const long USBKolvaneSupplyFrame::ID_STATICTEXT6 = wxNewId();
const long USBKolvaneSupplyFrame::ID_BUTTON3 = wxNewId();
const long USBKolvaneSupplyFrame::ID_PANEL1 = wxNewId();
const long USBKolvaneSupplyFrame::ID_MENU_QUIT = wxNewId();
const long USBKolvaneSupplyFrame::ID_MENU_HELP = wxNewId();
const long USBKolvaneSupplyFrame::ID_STATUSBAR1 = wxNewId();
const long USBKolvaneSupplyFrame::ID_TIMER_SETTINGS = wxNewId();
const long USBKolvaneSupplyFrame::ID_TIMER_READ = wxNewId();

wxBEGIN_EVENT_TABLE(USBKolvaneSupplyFrame, SupplyFrame)
  EVT_MENU(ID_MENU_FIND_DEVICES, USBKolvaneSupplyFrame::OnFindUsbDevices)
  EVT_MENU(ID_MENU_OPEN_OUTPUT, USBKolvaneSupplyFrame::OnOpenOutputFile)
wxEND_EVENT_TABLE()

namespace {

// Font A lets the toolkit pick the face of the family; font B asks for Arial.
wxFont FontA() {
  return wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                wxEmptyString, wxFONTENCODING_DEFAULT);
}
wxFont FontB() {
  return wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial",
                wxFONTENCODING_DEFAULT);
}

}  // namespace

USBKolvaneSupplyFrame::USBKolvaneSupplyFrame(wxWindow* parent, wxWindowID, ProgramServices services)
    : SupplyFrame(std::move(services)) {
  // The window is always created with wxID_ANY.
  Create(parent, wxID_ANY, _("TORAN5200"), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_FRAME_STYLE, "wxID_ANY");
  wxGridSizer* GridSizer1 = new wxGridSizer(1, 1, 0, 0);
  Panel1 = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                       "ID_PANEL1");
  wxFlexGridSizer* FlexGridSizer1 = new wxFlexGridSizer(4, 3, 0, 0);

  // Row 1: " Set HV 1", spacer, "Set HV".
  wxStaticBoxSizer* SetHv1 = new wxStaticBoxSizer(wxHORIZONTAL, Panel1, _(" Set HV 1"));
  TextCtrl1 = new wxTextCtrl(Panel1, ID_TEXTCTRL1, _("0"), wxDefaultPosition, wxSize(73, 33),
                             wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL1");
  TextCtrl1->SetFont(FontA());
  MakeRoomForText(TextCtrl1, kWidestSetPoint);
  SetHv1->Add(TextCtrl1, 1, kBoxItemFlags, kBorder);
  StaticText3 = new wxStaticText(Panel1, ID_STATICTEXT3, _("V"), wxDefaultPosition, wxSize(38, 24),
                                 0, "ID_STATICTEXT3");
  StaticText3->SetFont(FontA());
  SetHv1->Add(StaticText3, 1, kBoxItemFlags, kBorder);
  // 56 pixels wide; the height is left to GTK, which draws no radio button
  // lower than 14 pixels and warns when asked for 13.
  RadioButton2 = new wxRadioButton(Panel1, ID_RADIOBUTTON2, _("Positive"), wxDefaultPosition,
                                   wxSize(56, -1), wxRB_GROUP, wxDefaultValidator,
                                   "ID_RADIOBUTTON2");
  RadioButton2->SetValue(true);
  SetHv1->Add(RadioButton2, 1, kBoxItemFlags, kBorder);
  RadioButton1 = new wxRadioButton(Panel1, ID_RADIOBUTTON1, _("Negative"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "ID_RADIOBUTTON1");
  SetHv1->Add(RadioButton1, 1, kBoxItemFlags, kBorder);
  FlexGridSizer1->Add(SetHv1, 2, kCellFlags, kBorder);
  FlexGridSizer1->Add(-1, -1, 1, kCellFlags, kBorder);
  Button1 = new wxButton(Panel1, ID_BUTTON1, _("Set HV"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, "ID_BUTTON1");
  FlexGridSizer1->Add(Button1, 1, kCellFlags, kBorder);

  // Row 2: "Set HV 2", spacer, spacer.
  wxStaticBoxSizer* SetHv2 = new wxStaticBoxSizer(wxHORIZONTAL, Panel1, _("Set HV 2"));
  TextCtrl4 = new wxTextCtrl(Panel1, ID_TEXTCTRL4, _("0"), wxDefaultPosition, wxSize(73, 33),
                             wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL4");
  TextCtrl4->SetFont(FontB());
  MakeRoomForText(TextCtrl4, kWidestSetPoint);
  SetHv2->Add(TextCtrl4, 1, kBoxItemFlags, kBorder);
  StaticText4 = new wxStaticText(Panel1, ID_STATICTEXT4, _("V"), wxDefaultPosition, wxDefaultSize,
                                 0, "ID_STATICTEXT4");
  StaticText4->SetFont(FontB());
  SetHv2->Add(StaticText4, 1, kBoxItemFlags, kBorder);
  RadioButton4 = new wxRadioButton(Panel1, ID_RADIOBUTTON4, _("Positive"), wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP, wxDefaultValidator,
                                   "ID_RADIOBUTTON4");
  RadioButton4->SetValue(true);
  SetHv2->Add(RadioButton4, 1, kBoxItemFlags, kBorder);
  RadioButton3 = new wxRadioButton(Panel1, ID_RADIOBUTTON3, _("Negative"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "ID_RADIOBUTTON3");
  SetHv2->Add(RadioButton3, 1, kBoxItemFlags, kBorder);
  FlexGridSizer1->Add(SetHv2, 2, kCellFlags, kBorder);
  FlexGridSizer1->Add(-1, -1, 1, kCellFlags, kBorder);
  FlexGridSizer1->Add(-1, -1, 1, kCellFlags, kBorder);

  // Row 3: "Measured HV 1", spacer, "USB Stop".
  wxStaticBoxSizer* Measured1 = new wxStaticBoxSizer(wxHORIZONTAL, Panel1, _("Measured HV 1"));
  TextCtrl3 = new wxTextCtrl(Panel1, ID_TEXTCTRL3, _("0.000"), wxDefaultPosition, wxSize(73, 33),
                             wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL3");
  TextCtrl3->SetFont(FontB());
  MakeRoomForText(TextCtrl3, kWidestCurrent);
  Measured1->Add(TextCtrl3, 1, kBoxItemFlags, kBorder);
  StaticText1 = new wxStaticText(Panel1, ID_STATICTEXT1, _("mA"), wxDefaultPosition, wxDefaultSize,
                                 0, "ID_STATICTEXT1");
  StaticText1->SetFont(FontA());
  Measured1->Add(StaticText1, 1, kBoxItemFlags, kBorder);
  TextCtrl2 = new wxTextCtrl(Panel1, ID_TEXTCTRL2, _("0000"), wxDefaultPosition, wxSize(73, 33),
                             wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL2");
  TextCtrl2->SetFont(FontB());
  MakeRoomForText(TextCtrl2, kWidestVoltage);
  Measured1->Add(TextCtrl2, 1, kBoxItemFlags, kBorder);
  StaticText2 = new wxStaticText(Panel1, ID_STATICTEXT2, _("V"), wxDefaultPosition, wxDefaultSize,
                                 0, "ID_STATICTEXT2");
  StaticText2->SetFont(FontA());
  Measured1->Add(StaticText2, 1, kBoxItemFlags, kBorder);
  FlexGridSizer1->Add(Measured1, 1, kCellFlags, kBorder);
  FlexGridSizer1->Add(-1, -1, 1, kCellFlags, kBorder);
  Button4 = new wxButton(Panel1, ID_BUTTON4, _("USB Stop"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, "ID_BUTTON4");
  FlexGridSizer1->Add(Button4, 1, kCellFlags, kBorder);

  // Row 4: "Measured HV 2", spacer, "USB Go".
  wxStaticBoxSizer* Measured2 = new wxStaticBoxSizer(wxHORIZONTAL, Panel1, _("Measured HV 2"));
  TextCtrl5 = new wxTextCtrl(Panel1, ID_TEXTCTRL5, _("0.000"), wxDefaultPosition, wxSize(73, 33),
                             wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL5");
  TextCtrl5->SetFont(FontB());
  MakeRoomForText(TextCtrl5, kWidestCurrent);
  Measured2->Add(TextCtrl5, 1, kBoxItemFlags, kBorder);
  StaticText5 = new wxStaticText(Panel1, ID_STATICTEXT5, _("mA"), wxDefaultPosition, wxDefaultSize,
                                 0, "ID_STATICTEXT5");
  StaticText5->SetFont(FontB());
  Measured2->Add(StaticText5, 1, kBoxItemFlags, kBorder);
  TextCtrl6 = new wxTextCtrl(Panel1, ID_TEXTCTRL6, _("0000"), wxDefaultPosition, wxSize(62, 33),
                             wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL6");
  TextCtrl6->SetFont(FontB());
  MakeRoomForText(TextCtrl6, kWidestVoltage);
  Measured2->Add(TextCtrl6, 1, kBoxItemFlags, kBorder);
  StaticText6 = new wxStaticText(Panel1, ID_STATICTEXT6, _("V"), wxDefaultPosition, wxDefaultSize,
                                 0, "ID_STATICTEXT6");
  StaticText6->SetFont(FontB());
  Measured2->Add(StaticText6, 1, kBoxItemFlags, kBorder);
  FlexGridSizer1->Add(Measured2, 1, kCellFlags, kBorder);
  FlexGridSizer1->Add(-1, -1, 1, kCellFlags, kBorder);
  Button3 = new wxButton(Panel1, ID_BUTTON3, _("USB Go"), wxDefaultPosition, wxDefaultSize, 0,
                         wxDefaultValidator, "ID_BUTTON3");
  FlexGridSizer1->Add(Button3, 1, kCellFlags, kBorder);

  Panel1->SetSizer(FlexGridSizer1);
  FlexGridSizer1->Fit(Panel1);
  FlexGridSizer1->SetSizeHints(Panel1);
  GridSizer1->Add(Panel1, 1, kPanelFlags, kBorder);
  SetSizer(GridSizer1);

  wxMenuBar* MenuBar1 = new wxMenuBar(0);
  wxMenu* FileMenu = new wxMenu();
  FileMenu->Append(new wxMenuItem(FileMenu, ID_MENU_QUIT, _("Quit\tAlt-F4"),
                                  _("Quit the application"), wxITEM_NORMAL));
  MenuBar1->Append(FileMenu, _("&File"));
  wxMenu* HelpMenu = new wxMenu();
  HelpMenu->Append(new wxMenuItem(HelpMenu, ID_MENU_HELP, _("Help\tF1"), _("Show the Help file"),
                                  wxITEM_NORMAL));
  MenuBar1->Append(HelpMenu, _("Help"));
  SetMenuBar(MenuBar1);
  InstallViewMenu();

  InstallStatusBar(ID_STATUSBAR1, "ID_STATUSBAR1");
  StatusBar1 = GetStatusBar();
  StartTimers(ID_TIMER_SETTINGS, ID_TIMER_READ);

  GridSizer1->Fit(this);
  GridSizer1->SetSizeHints(this);
  MakeRoomForStatusText();
  UseDisplays(TextCtrl3, TextCtrl2, TextCtrl5, TextCtrl6);
  SetAccessibleName(TextCtrl1, SetPointName(0));
  SetAccessibleName(TextCtrl4, SetPointName(1));

  Connect(ID_BUTTON1, wxEVT_COMMAND_BUTTON_CLICKED,
          wxCommandEventHandler(USBKolvaneSupplyFrame::OnSetHvButton));
  Connect(ID_BUTTON4, wxEVT_COMMAND_BUTTON_CLICKED,
          wxCommandEventHandler(USBKolvaneSupplyFrame::OnUsbStopButton));
  Connect(ID_BUTTON3, wxEVT_COMMAND_BUTTON_CLICKED,
          wxCommandEventHandler(USBKolvaneSupplyFrame::OnUsbGoButton));
  Connect(ID_MENU_QUIT, wxEVT_COMMAND_MENU_SELECTED,
          wxCommandEventHandler(USBKolvaneSupplyFrame::OnQuit));
  Connect(ID_MENU_HELP, wxEVT_COMMAND_MENU_SELECTED,
          wxCommandEventHandler(USBKolvaneSupplyFrame::OnHelp));
  Connect(ID_TIMER_SETTINGS, wxEVT_TIMER, wxTimerEventHandler(USBKolvaneSupplyFrame::OnSettingsTimer));
  Connect(ID_TIMER_READ, wxEVT_TIMER, wxTimerEventHandler(USBKolvaneSupplyFrame::OnReadTimer));

  FileMenu->AppendSeparator();
  FileMenu->Append(ID_MENU_OPEN_OUTPUT, "Open Output File", "Open the output file");
  FileMenu->AppendSeparator();
  FileMenu->Append(ID_MENU_FIND_DEVICES, "Find USB Devices", "Find the USB devices");
  FileMenu->AppendSeparator();
  FileMenu->Append(ID_MENU_QUIT, "E&xit\tAlt-X", "Exit the application");

  read_timer_.Stop();
  FindDevicesAgain();
}

USBKolvaneSupplyFrame::~USBKolvaneSupplyFrame() = default;

wxFileDialog* USBKolvaneSupplyFrame::CreateOutputDialog() {
  return new wxFileDialog(this, _("Open Output File"), OutputFolder(), _("Output.txt"), _("*.*"),
                          wxFD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize, "wxFileDialog");
}

wxString USBKolvaneSupplyFrame::GetSetPointText(int channel) {
  return (channel == 0 ? TextCtrl1 : TextCtrl4)->GetValue();
}

void USBKolvaneSupplyFrame::SetSetPointText(int channel, const wxString& text) {
  (channel == 0 ? TextCtrl1 : TextCtrl4)->SetValue(text);
}

bool USBKolvaneSupplyFrame::IsPositiveSelected(int channel) {
  return (channel == 0 ? RadioButton2 : RadioButton4)->GetValue();
}

void USBKolvaneSupplyFrame::UsbSetFromPanel() {
  auto set_points = std::make_shared<SetPointSnapshot>(*this, bridge());
  Queue([set_points](ChannelEngine& engine) { engine.UsbSetFromPanel(*set_points); });
}

void USBKolvaneSupplyFrame::ShowSetPoint(int channel, const wxString& text) {
  (channel == 0 ? TextCtrl1 : TextCtrl4)->SetValue(text);
}

void USBKolvaneSupplyFrame::OnSetHvButton(wxCommandEvent&) { UsbSetFromPanel(); }

void USBKolvaneSupplyFrame::OnUsbStopButton(wxCommandEvent&) { UsbStop(); }

void USBKolvaneSupplyFrame::OnUsbGoButton(wxCommandEvent&) { UsbGo(); }

void USBKolvaneSupplyFrame::OnFindUsbDevices(wxCommandEvent&) { FindDevicesAgain(); }

}  // namespace kolvane
