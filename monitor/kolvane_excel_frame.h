#pragma once
// The monitor's main window: for each channel the measured current and
// voltage, one column of two boxes; File and Help menus; a one-field status
// bar. It has no commanding controls: the settings files command it, and Find
// USB Devices also starts the supplies. Timers, shared handlers and shutdown
// come from StationFrame.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "station_frame.h"

namespace kolvane {

class KolvaneExcelFrame : public StationFrame {
 public:
  // `services`: the supplies and the files it works with.
  KolvaneExcelFrame(wxWindow* parent, wxWindowID id, ProgramServices services);
  ~KolvaneExcelFrame() override;

  // Allocated with wxNewId during static initialisation, in this order.
  static const long ID_TEXTCTRL1;
  static const long ID_STATICTEXT1;
  static const long ID_TEXTCTRL3;
  static const long ID_STATICTEXT3;
  static const long ID_TEXTCTRL2;
  static const long ID_STATICTEXT2;
  static const long ID_TEXTCTRL4;
  static const long ID_STATICTEXT4;
  static const long ID_PANEL1;
  static const long ID_STATUSBAR1;
  static const long ID_TIMER_SETTINGS;
  static const long ID_TIMER_READ;
  // The four menu commands have fixed numbers.
  static constexpr long ID_MENU_FIND_DEVICES = 109;
  static constexpr long ID_MENU_OPEN_OUTPUT = 110;
  static constexpr long ID_MENU_EXIT = 111;
  static constexpr long ID_MENU_HELP = 112;

  // Discovery again, last command letters back to 'C', then UsbGo.
  void OnFindUsbDevices(wxCommandEvent& event);

 private:
  wxFileDialog* CreateOutputDialog() override;

  // The controls, by what they hold; the two timers and the output-file
  // dialog are StationFrame's. The window identifiers and names stay those of
  // the original layout (ID_TEXTCTRL1 is HV 1's current, and so on).
  wxPanel* panel_;
  wxTextCtrl* current_hv1_;         // ID_TEXTCTRL1
  wxStaticText* current_unit_hv1_;  // ID_STATICTEXT1
  wxTextCtrl* voltage_hv1_;         // ID_TEXTCTRL3
  wxStaticText* voltage_unit_hv1_;  // ID_STATICTEXT3
  wxTextCtrl* current_hv2_;         // ID_TEXTCTRL2
  wxStaticText* current_unit_hv2_;  // ID_STATICTEXT2
  wxTextCtrl* voltage_hv2_;         // ID_TEXTCTRL4
  wxStaticText* voltage_unit_hv2_;  // ID_STATICTEXT4
  wxStatusBar* status_bar_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace kolvane
