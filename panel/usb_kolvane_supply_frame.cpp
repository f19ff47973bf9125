/*
 * Builds the control panel's window, where the user enters a voltage and polarity for two
 * channels, and turns its buttons into calls on the station. The constructor lays out a grid of
 * four rows, gives the measured-value displays to StationFrame, connects the handlers and ends
 * with a device search. A click on Set HV copies both channels' entries into one PanelSetPoints
 * and passes it to the station. The value used can come back later through ShowSetPoint, which
 * updates the entry only if it still shows what was clicked.
 */
#include "usb_kolvane_supply_frame.h"

#include <wx/font.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include "data_paths.h"
#include "frame_layout.h"
#include "screen_reader.h"
#include "text_room.h"

namespace kolvane {

// These are initialised from top to bottom, so a new line in the middle shifts the number of each
// identifier below it. The names do not match the monitor's: ID_TEXTCTRL1 is a set point here and
// a measured current there.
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
// Quit and Help take their numbers from wxNewId here, while the monitor's commands for the same
// purposes are fixed constants.
const long USBKolvaneSupplyFrame::ID_MENU_QUIT = wxNewId();
const long USBKolvaneSupplyFrame::ID_MENU_HELP = wxNewId();
const long USBKolvaneSupplyFrame::ID_STATUSBAR1 = wxNewId();
const long USBKolvaneSupplyFrame::ID_TIMER_SETTINGS = wxNewId();
const long USBKolvaneSupplyFrame::ID_TIMER_READ = wxNewId();

// Only these two commands are bound by table; the buttons, timers, Quit and Help are connected at
// the end of the constructor. A handler should be looked for in both places before a binding is
// added.
wxBEGIN_EVENT_TABLE(USBKolvaneSupplyFrame, StationFrame)
  EVT_MENU(ID_MENU_FIND_DEVICES, USBKolvaneSupplyFrame::OnFindUsbDevices)
  EVT_MENU(ID_MENU_OPEN_OUTPUT, USBKolvaneSupplyFrame::OnOpenOutputFile)
wxEND_EVENT_TABLE()

namespace {

// The two 16-point fonts of the layout: one lets the toolkit pick the face
// of the family, the other asks for Arial.
wxFont ToolkitFaceFont() {
  return wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                wxEmptyString, wxFONTENCODING_DEFAULT);
}
wxFont ArialFont() {
  // The family still counts: wx falls back on it to choose a face where Arial is not installed.
  return wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial",
                wxFONTENCODING_DEFAULT);
}

}  // namespace

USBKolvaneSupplyFrame::USBKolvaneSupplyFrame(wxWindow* parent, wxWindowID, ProgramServices services)
    : StationFrame(std::move(services)) {
  // The window is always created with wxID_ANY.
  Create(parent, wxID_ANY, _("TORAN5200"), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_FRAME_STYLE, "wxID_ANY");
  wxGridSizer* frame_sizer = new wxGridSizer(1, 1, 0, 0);
  panel_ = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                       "ID_PANEL1");
  // Cells fill from left to right, three to a row, so each row below must add exactly three items.
  // Leaving one out would not leave a gap but pull each later item one cell forward; without row
  // 1's spacer, for instance, Set HV would move to the middle column and HV 2's box to the
  // right-hand one.
  wxFlexGridSizer* rows = new wxFlexGridSizer(4, 3, 0, 0);

  // Row 1: " Set HV 1", spacer, "Set HV".
  wxStaticBoxSizer* set_hv1_box = new wxStaticBoxSizer(wxHORIZONTAL, panel_, _(" Set HV 1"));
  set_point_hv1_ = new wxTextCtrl(panel_, ID_TEXTCTRL1, _("0"), wxDefaultPosition, wxSize(73, 33),
                                  wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL1");
  // The font is set before room is made for the text, because the width a text needs depends on
  // the font it is drawn in.
  set_point_hv1_->SetFont(ToolkitFaceFont());
  MakeRoomForText(set_point_hv1_, kWidestSetPoint);
  set_hv1_box->Add(set_point_hv1_, 1, kBoxItemFlags, kBorder);
  set_point_unit_hv1_ = new wxStaticText(panel_, ID_STATICTEXT3, _("V"), wxDefaultPosition, wxSize(38, 24),
                                         0, "ID_STATICTEXT3");
  set_point_unit_hv1_->SetFont(ToolkitFaceFont());
  set_hv1_box->Add(set_point_unit_hv1_, 1, kBoxItemFlags, kBorder);
  // 56 pixels wide; the height is left to GTK, which draws no radio button
  // lower than 14 pixels and warns when asked for 13.
  positive_hv1_ = new wxRadioButton(panel_, ID_RADIOBUTTON2, _("Positive"), wxDefaultPosition,
                                    wxSize(56, -1), wxRB_GROUP, wxDefaultValidator,
                                    "ID_RADIOBUTTON2");
  // wxRB_GROUP opens a group, and the next radio button made without that flag joins it. Positive
  // must therefore be created directly before its Negative, and the window opens with Positive
  // chosen.
  positive_hv1_->SetValue(true);
  set_hv1_box->Add(positive_hv1_, 1, kBoxItemFlags, kBorder);
  negative_hv1_ = new wxRadioButton(panel_, ID_RADIOBUTTON1, _("Negative"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "ID_RADIOBUTTON1");
  set_hv1_box->Add(negative_hv1_, 1, kBoxItemFlags, kBorder);
  rows->Add(set_hv1_box, 2, kCellFlags, kBorder);
  // A spacer with no size of its own, there to hold the middle cell.
  rows->Add(-1, -1, 1, kCellFlags, kBorder);
  // The button stands in HV 1's row, but its handler reads the entries of both channels.
  set_hv_button_ = new wxButton(panel_, ID_BUTTON1, _("Set HV"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON1");
  rows->Add(set_hv_button_, 1, kCellFlags, kBorder);

  // Row 2: "Set HV 2", spacer, spacer.
  wxStaticBoxSizer* set_hv2_box = new wxStaticBoxSizer(wxHORIZONTAL, panel_, _("Set HV 2"));
  set_point_hv2_ = new wxTextCtrl(panel_, ID_TEXTCTRL4, _("0"), wxDefaultPosition, wxSize(73, 33),
                                  wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL4");
  set_point_hv2_->SetFont(ArialFont());
  MakeRoomForText(set_point_hv2_, kWidestSetPoint);
  set_hv2_box->Add(set_point_hv2_, 1, kBoxItemFlags, kBorder);
  set_point_unit_hv2_ = new wxStaticText(panel_, ID_STATICTEXT4, _("V"), wxDefaultPosition, wxDefaultSize,
                                         0, "ID_STATICTEXT4");
  set_point_unit_hv2_->SetFont(ArialFont());
  set_hv2_box->Add(set_point_unit_hv2_, 1, kBoxItemFlags, kBorder);
  // The flag is needed again here: without it the four radio buttons would form one group, and
  // choosing a polarity for HV 2 would clear the one chosen for HV 1.
  positive_hv2_ = new wxRadioButton(panel_, ID_RADIOBUTTON4, _("Positive"), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP, wxDefaultValidator,
                                    "ID_RADIOBUTTON4");
  positive_hv2_->SetValue(true);
  set_hv2_box->Add(positive_hv2_, 1, kBoxItemFlags, kBorder);
  negative_hv2_ = new wxRadioButton(panel_, ID_RADIOBUTTON3, _("Negative"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "ID_RADIOBUTTON3");
  set_hv2_box->Add(negative_hv2_, 1, kBoxItemFlags, kBorder);
  rows->Add(set_hv2_box, 2, kCellFlags, kBorder);
  rows->Add(-1, -1, 1, kCellFlags, kBorder);
  rows->Add(-1, -1, 1, kCellFlags, kBorder);

  // Row 3: "Measured HV 1", HV 1's state, "USB Stop".
  wxStaticBoxSizer* measured_hv1_box = new wxStaticBoxSizer(wxHORIZONTAL, panel_, _("Measured HV 1"));
  // The identifiers run against the layout in this box: the current on the left is ID_TEXTCTRL3
  // and the voltage beside it ID_TEXTCTRL2. Code that needs a display should go by the member, not
  // by the digit.
  current_hv1_ = new wxTextCtrl(panel_, ID_TEXTCTRL3, _("0.000"), wxDefaultPosition, wxSize(73, 33),
                                wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL3");
  current_hv1_->SetFont(ArialFont());
  MakeRoomForText(current_hv1_, kWidestCurrent);
  measured_hv1_box->Add(current_hv1_, 1, kBoxItemFlags, kBorder);
  current_unit_hv1_ = new wxStaticText(panel_, ID_STATICTEXT1, _("mA"), wxDefaultPosition, wxDefaultSize,
                                       0, "ID_STATICTEXT1");
  current_unit_hv1_->SetFont(ToolkitFaceFont());
  measured_hv1_box->Add(current_unit_hv1_, 1, kBoxItemFlags, kBorder);
  voltage_hv1_ = new wxTextCtrl(panel_, ID_TEXTCTRL2, _("0000"), wxDefaultPosition, wxSize(73, 33),
                                wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL2");
  voltage_hv1_->SetFont(ArialFont());
  MakeRoomForText(voltage_hv1_, kWidestVoltage);
  measured_hv1_box->Add(voltage_hv1_, 1, kBoxItemFlags, kBorder);
  voltage_unit_hv1_ = new wxStaticText(panel_, ID_STATICTEXT2, _("V"), wxDefaultPosition, wxDefaultSize,
                                       0, "ID_STATICTEXT2");
  voltage_unit_hv1_->SetFont(ToolkitFaceFont());
  measured_hv1_box->Add(voltage_unit_hv1_, 1, kBoxItemFlags, kBorder);
  rows->Add(measured_hv1_box, 1, kCellFlags, kBorder);
  // The state label has a cell of its own here, beside the box; in the monitor it is placed inside
  // the box.
  rows->Add(MakeStateLabel(panel_, 0), 1, kCellFlags, kBorder);
  usb_stop_button_ = new wxButton(panel_, ID_BUTTON4, _("USB Stop"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "ID_BUTTON4");
  rows->Add(usb_stop_button_, 1, kCellFlags, kBorder);

  // Row 4: "Measured HV 2", HV 2's state, "USB Go".
  wxStaticBoxSizer* measured_hv2_box = new wxStaticBoxSizer(wxHORIZONTAL, panel_, _("Measured HV 2"));
  current_hv2_ = new wxTextCtrl(panel_, ID_TEXTCTRL5, _("0.000"), wxDefaultPosition, wxSize(73, 33),
                                wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL5");
  current_hv2_->SetFont(ArialFont());
  MakeRoomForText(current_hv2_, kWidestCurrent);
  measured_hv2_box->Add(current_hv2_, 1, kBoxItemFlags, kBorder);
  current_unit_hv2_ = new wxStaticText(panel_, ID_STATICTEXT5, _("mA"), wxDefaultPosition, wxDefaultSize,
                                       0, "ID_STATICTEXT5");
  current_unit_hv2_->SetFont(ArialFont());
  measured_hv2_box->Add(current_unit_hv2_, 1, kBoxItemFlags, kBorder);
  voltage_hv2_ = new wxTextCtrl(panel_, ID_TEXTCTRL6, _("0000"), wxDefaultPosition, wxSize(62, 33),
                                wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL6");
  voltage_hv2_->SetFont(ArialFont());
  MakeRoomForText(voltage_hv2_, kWidestVoltage);
  measured_hv2_box->Add(voltage_hv2_, 1, kBoxItemFlags, kBorder);
  voltage_unit_hv2_ = new wxStaticText(panel_, ID_STATICTEXT6, _("V"), wxDefaultPosition, wxDefaultSize,
                                       0, "ID_STATICTEXT6");
  voltage_unit_hv2_->SetFont(ArialFont());
  measured_hv2_box->Add(voltage_unit_hv2_, 1, kBoxItemFlags, kBorder);
  rows->Add(measured_hv2_box, 1, kCellFlags, kBorder);
  // Channels are counted from zero, so HV 2 is 1, as in SetPointEntry and SetPointName.
  rows->Add(MakeStateLabel(panel_, 1), 1, kCellFlags, kBorder);
  usb_go_button_ = new wxButton(panel_, ID_BUTTON3, _("USB Go"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON3");
  rows->Add(usb_go_button_, 1, kCellFlags, kBorder);

  PutPanelInFrame(*this, panel_, rows, frame_sizer);

  wxMenuBar* menu_bar = new wxMenuBar(0);
  wxMenu* file_menu = new wxMenu();
  // This entry and the Exit entry appended further down share ID_MENU_QUIT, so a single connection
  // serves both. Each carries its own shortcut, Alt-F4 here and Alt-X there.
  file_menu->Append(new wxMenuItem(file_menu, ID_MENU_QUIT, _("Quit\tAlt-F4"),
                    _("Quit the application"), wxITEM_NORMAL));
  menu_bar->Append(file_menu, _("&File"));
  wxMenu* help_menu = new wxMenu();
  help_menu->Append(new wxMenuItem(help_menu, ID_MENU_HELP, _("Help\tF1"), _("Show the Help file"),
                    wxITEM_NORMAL));
  menu_bar->Append(help_menu, _("Help"));
  SetMenuBar(menu_bar);
  InstallViewMenu();
  InstallProtectionMenu();
  InstallNetworkMenu();

  InstallStatusBar(ID_STATUSBAR1, "ID_STATUSBAR1");
  // Read only after InstallStatusBar, since a frame has no status bar to return until one is set.
  status_bar_ = GetStatusBar();
  StartTimers(ID_TIMER_SETTINGS, ID_TIMER_READ);

  // The controls, menus and status bar are in place by now, so the fitted size takes them into
  // account. A control added after this point would not be counted in the frame's smallest size.
  frame_sizer->Fit(this);
  frame_sizer->SetSizeHints(this);
  MakeRoomForStatusText();
  // The order is current then voltage, HV 1 then HV 2. The four parameters receive pointers of one
  // type, so the compiler would not notice a swap.
  UseDisplays(current_hv1_, voltage_hv1_, current_hv2_, voltage_hv2_);
  // The two entries look alike and their captions belong to the surrounding boxes, so each is
  // given a name that tells its channel.
  SetAccessibleName(set_point_hv1_, SetPointName(0));
  SetAccessibleName(set_point_hv2_, SetPointName(1));

  // The button numbers do not follow their order on screen: 1 is Set HV, 4 is USB Stop and 3 is
  // USB Go. Exchanging the last two would make Stop start the supplies.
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
  // The timers are told apart by identifier alone. Their ticks are handled by the event loop, so
  // the handlers can be connected after StartTimers without missing one while the constructor
  // runs.
  Connect(ID_TIMER_SETTINGS, wxEVT_TIMER, wxTimerEventHandler(USBKolvaneSupplyFrame::OnSettingsTimer));
  Connect(ID_TIMER_READ, wxEVT_TIMER, wxTimerEventHandler(USBKolvaneSupplyFrame::OnReadTimer));

  // These entries join a menu that is already on the menu bar; they land below Quit in the order
  // appended.
  file_menu->AppendSeparator();
  file_menu->Append(ID_MENU_OPEN_OUTPUT, "Open Output File", "Open the output file");
  file_menu->AppendSeparator();
  file_menu->Append(ID_MENU_FIND_DEVICES, "Find USB Devices", "Find the USB devices");
  file_menu->AppendSeparator();
  file_menu->Append(ID_MENU_QUIT, "E&xit\tAlt-X", "Exit the application");

  // Reading is stopped before the window is declared ready and the search begins. Stopping a wx
  // timer that is not running does nothing, so this holds whatever state StartTimers left it in.
  read_timer_.Stop();
  WindowReady();
  FindDevicesAgain();
}

// The controls, menus and sizers belong to wx's window tree and go with the frame; deleting them
// here would free them twice.
USBKolvaneSupplyFrame::~USBKolvaneSupplyFrame() = default;

// Unlike the monitor's dialog, this one proposes a file name, Output.txt. The default style is
// that of an open dialog, and the frame is the parent.
wxFileDialog* USBKolvaneSupplyFrame::CreateOutputDialog() {
  return new wxFileDialog(this, _("Open Output File"), station().paths().OutputFolder(), _("Output.txt"), _("*.*"),
                          wxFD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize, "wxFileDialog");
}

// Any number other than 0 gives HV 2's entry, so callers must keep to 0 and 1; a wrong channel is
// not reported.
wxTextCtrl* USBKolvaneSupplyFrame::SetPointEntry(int channel) {
  return channel == 0 ? set_point_hv1_ : set_point_hv2_;
}

// Takes both channels in one go, so a click on Set HV also sends the channel the user did not
// touch. The text is passed on as typed, with no check here. With "500" and Negative chosen for HV
// 2, text[1] is "500" and positive[1] is false.
void USBKolvaneSupplyFrame::UsbSetFromPanel() {
  PanelSetPoints clicked;
  for (int i = 0; i < 2; ++i) {
    clicked.text[i] = SetPointEntry(i)->GetValue();
    // Reading Positive is enough: one button of the pair is always on, so false means Negative.
    clicked.positive[i] = (i == 0 ? positive_hv1_ : positive_hv2_)->GetValue();
  }
  station().SetFromPanel(clicked);
}

// `clicked` is the text UsbSetFromPanel took from the entry, `used` the text to show in its place.
// If "700" was clicked and "650" used, an entry still at "700" changes to "650", but one where
// "800" has been typed since keeps "800".
void USBKolvaneSupplyFrame::ShowSetPoint(int channel, const wxString& clicked, const wxString& used) {
  // What the user typed after the click stays: the Set ran later, on the
  // supplies' thread, and the entry is theirs.
  wxTextCtrl* entry = SetPointEntry(channel);
  // The comparison is of text, not of numbers: "700" and "0700" count as different, and the entry
  // is then left alone.
  if (entry->GetValue() == clicked) entry->SetValue(used);
}

void USBKolvaneSupplyFrame::OnSetHvButton(wxCommandEvent&) { UsbSetFromPanel(); }

void USBKolvaneSupplyFrame::OnUsbStopButton(wxCommandEvent&) { UsbStop(); }

void USBKolvaneSupplyFrame::OnUsbGoButton(wxCommandEvent&) { UsbGo(); }

// Searches without starting anything; the start is left to the USB Go button, which the monitor's
// window does not have.
void USBKolvaneSupplyFrame::OnFindUsbDevices(wxCommandEvent&) { FindDevicesAgain(); }

}  // namespace kolvane
