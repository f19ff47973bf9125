#pragma once
// The control panel's main window: per channel a set-point entry with a
// "Positive"/"Negative" choice and the measured current and voltage; the
// "Set HV", "USB Go" and "USB Stop" buttons; File and Help menus; a one-field
// status bar. Timers, shared handlers and shutdown come from SupplyFrame.
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "channel_window.h"
#include "supply_frame.h"

namespace kolvane {

class USBKolvaneSupplyFrame : public SupplyFrame, public SetPointPanel {
 public:
  // `services`: the supplies and the files it works with.
  USBKolvaneSupplyFrame(wxWindow* parent, wxWindowID id, ProgramServices services);
  ~USBKolvaneSupplyFrame() override;

  // The set-points and polarities as they are at the click, sent later on
  // the supplies' thread.
  void UsbSetFromPanel();

  // Allocated with wxNewId during static initialisation, in this order.
  static const long ID_TEXTCTRL1;
  static const long ID_STATICTEXT3;
  static const long ID_RADIOBUTTON2;
  static const long ID_RADIOBUTTON1;
  static const long ID_BUTTON1;
  static const long ID_TEXTCTRL4;
  static const long ID_STATICTEXT4;
  static const long ID_RADIOBUTTON4;
  static const long ID_RADIOBUTTON3;
  static const long ID_TEXTCTRL3;
  static const long ID_STATICTEXT1;
  static const long ID_TEXTCTRL2;
  static const long ID_STATICTEXT2;
  static const long ID_BUTTON4;
  static const long ID_TEXTCTRL5;
  static const long ID_STATICTEXT5;
  static const long ID_TEXTCTRL6;
  static const long ID_STATICTEXT6;
  static const long ID_BUTTON3;
  static const long ID_PANEL1;
  static const long ID_MENU_QUIT;
  static const long ID_MENU_HELP;
  static const long ID_STATUSBAR1;
  static const long ID_TIMER_SETTINGS;
  static const long ID_TIMER_READ;
  // Fixed numbers of the two commands in the static event table.
  static constexpr long ID_MENU_FIND_DEVICES = 109;
  static constexpr long ID_MENU_OPEN_OUTPUT = 110;

  void OnSetHvButton(wxCommandEvent& event);
  void OnUsbStopButton(wxCommandEvent& event);
  void OnUsbGoButton(wxCommandEvent& event);
  void OnFindUsbDevices(wxCommandEvent& event);

 private:
  wxFileDialog* CreateOutputDialog() override;
  wxString GetSetPointText(int channel) override;
  void SetSetPointText(int channel, const wxString& text) override;
  bool IsPositiveSelected(int channel) override;
  // A set-point entry as a Set rewrote it (a number over the limit).
  void ShowSetPoint(int channel, const wxString& text) override;

  // Controls, in the order the program has always declared them; the two
  // timers and the output-file dialog are SupplyFrame's.
  wxButton* Button3;
  wxStaticText* StaticText2;
  wxTextCtrl* TextCtrl3;
  wxStaticText* StaticText6;
  wxRadioButton* RadioButton3;
  wxRadioButton* RadioButton2;
  wxTextCtrl* TextCtrl6;
  wxRadioButton* RadioButton1;
  wxTextCtrl* TextCtrl5;
  wxButton* Button1;
  wxPanel* Panel1;
  wxStaticText* StaticText1;
  wxTextCtrl* TextCtrl2;
  wxStaticText* StaticText3;
  wxTextCtrl* TextCtrl1;
  wxRadioButton* RadioButton4;
  wxStaticText* StaticText5;
  wxStatusBar* StatusBar1;
  wxTextCtrl* TextCtrl4;
  wxButton* Button4;
  wxStaticText* StaticText4;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace kolvane
