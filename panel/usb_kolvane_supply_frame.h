#pragma once
// The control panel's main window: per channel a set-point entry with a
// "Positive"/"Negative" choice and the measured current and voltage; the
// "Set HV", "USB Go" and "USB Stop" buttons; File and Help menus; a one-field
// status bar. Timers, shared handlers and shutdown come from StationFrame.
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "station_frame.h"

namespace kolvane {

class USBKolvaneSupplyFrame : public StationFrame {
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
  wxTextCtrl* SetPointEntry(int channel);
  // A set-point entry as a Set rewrote it (a number over the limit).
  void ShowSetPoint(int channel, const wxString& clicked, const wxString& used) override;

  // The controls, by what they hold; the two timers and the output-file
  // dialog are StationFrame's. The window identifiers and names stay those of
  // the original layout (ID_TEXTCTRL1 is HV 1's set-point entry, and so on).
  wxPanel* panel_;
  wxTextCtrl* set_point_hv1_;         // ID_TEXTCTRL1
  wxStaticText* set_point_unit_hv1_;  // ID_STATICTEXT3
  wxRadioButton* positive_hv1_;       // ID_RADIOBUTTON2
  wxRadioButton* negative_hv1_;       // ID_RADIOBUTTON1
  wxTextCtrl* set_point_hv2_;         // ID_TEXTCTRL4
  wxStaticText* set_point_unit_hv2_;  // ID_STATICTEXT4
  wxRadioButton* positive_hv2_;       // ID_RADIOBUTTON4
  wxRadioButton* negative_hv2_;       // ID_RADIOBUTTON3
  wxTextCtrl* current_hv1_;           // ID_TEXTCTRL3
  wxStaticText* current_unit_hv1_;    // ID_STATICTEXT1
  wxTextCtrl* voltage_hv1_;           // ID_TEXTCTRL2
  wxStaticText* voltage_unit_hv1_;    // ID_STATICTEXT2
  wxTextCtrl* current_hv2_;           // ID_TEXTCTRL5
  wxStaticText* current_unit_hv2_;    // ID_STATICTEXT5
  wxTextCtrl* voltage_hv2_;           // ID_TEXTCTRL6
  wxStaticText* voltage_unit_hv2_;    // ID_STATICTEXT6
  wxButton* set_hv_button_;           // ID_BUTTON1
  wxButton* usb_stop_button_;         // ID_BUTTON4
  wxButton* usb_go_button_;           // ID_BUTTON3
  wxStatusBar* status_bar_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace kolvane
