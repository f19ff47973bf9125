#include <wx/menu.h>

#include "program_supplies.h"
#include "simulated_supply.h"
#include "station_frame.h"

namespace kolvane {

const char kWindowTitleSuffix[] = " (simulated)";

std::unique_ptr<HidBus> MakeProgramBus() { return MakeTwoSupplyBus(); }

// Demo > "HV 1 plugged in" and "HV 2 plugged in", both checked at start:
// unchecking one pulls its simulated supply's plug, as a user would pull a
// cable, and checking it plugs the supply in again. The bus is changed on
// the supplies' thread, in order with the operations.
void AddSuppliesMenu(StationFrame& frame) {
  wxMenuBar* bar = frame.GetMenuBar();
  if (!bar) return;
  auto* demo = new wxMenu();
  for (int member = 0; member < 2; ++member) {
    const int id = wxWindow::NewControlId();
    demo->AppendCheckItem(id, wxString::Format("HV %d plugged in", member + 1))->Check(true);
    frame.Bind(
        wxEVT_MENU,
        [&frame, member](wxCommandEvent& event) {
          const bool plugged = event.IsChecked();
          frame.station().OnBus([member, plugged](HidBus& hid_bus) {
            auto& bus = static_cast<SimulatedHidBus&>(hid_bus);
            if (plugged) {
              bus.Replug(member);
            } else {
              bus.Unplug(member);
            }
          });
        },
        id);
  }
  // Before Help, which stays last.
  bar->Insert(bar->GetMenuCount() - 1, demo, "&Demo");
}

}  // namespace kolvane
