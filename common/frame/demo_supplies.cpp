#include <wx/menu.h>

#include <cstdlib>
#include <optional>

#include "program_supplies.h"
#include "simulated_supply.h"
#include "station_frame.h"

namespace kolvane {

const char kWindowTitleSuffix[] = " (simulated)";

namespace {

// The demo's supplies move their voltage at this rate, so a ramp or a jump
// shows on the chart as a slope.
constexpr double kDemoSlewVoltsPerSecond = 500;
// Supply 1's load, and its load shorted: 1500 V through 10 kOhm would be
// 150 mA, and reads as the 65.535 mA the reply can carry.
constexpr unsigned kDemoLoadKiloOhm = 1000;
constexpr unsigned kShortedLoadKiloOhm = 10;

constexpr long kMaxDemoPace = 200;

// KOLVANE_DEMO_PACE when it holds a whole number from 1 to kMaxDemoPace;
// nothing otherwise (unset, empty, anything else), and the demo runs as it
// always has.
std::optional<int> DemoPace() {
  const char* text = std::getenv("KOLVANE_DEMO_PACE");
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const long pace = std::strtol(text, &end, 10);
  if (*end != '\0' || pace < 1 || pace > kMaxDemoPace) return std::nullopt;
  return static_cast<int>(pace);
}

}  // namespace

int ProgramPace() { return DemoPace().value_or(1); }

// Paced, the demo's supplies count the readings they give (SimulatedSupply::
// CountReadings), so that a soak can check its logs line by line.
std::unique_ptr<HidBus> MakeProgramBus() {
  std::unique_ptr<SimulatedHidBus> bus = MakeTwoSupplyBus(kDemoSlewVoltsPerSecond);
  if (DemoPace()) {
    for (int member = 0; member < 2; ++member) {
      bus->ChangeEndpoint(member, [](SimulatedEndpoint& supply) {
        static_cast<SimulatedSupply&>(supply).CountReadings();
      });
    }
  }
  return bus;
}

// Demo > "HV 1 plugged in" and "HV 2 plugged in", both checked at start:
// unchecking one pulls its simulated supply's plug, as a user would pull a
// cable, and checking it plugs the supply in again. The bus is changed on
// the supplies' thread, in order with the operations.
// "Short HV 1 load", unchecked at start: checking it drops supply 1's load
// so that it draws too much current (a trip to show); unchecking it gives
// the load back.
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
  const int short_id = wxWindow::NewControlId();
  demo->AppendSeparator();
  demo->AppendCheckItem(short_id, "Short HV 1 load");
  frame.Bind(
      wxEVT_MENU,
      [&frame](wxCommandEvent& event) {
        const unsigned load = event.IsChecked() ? kShortedLoadKiloOhm : kDemoLoadKiloOhm;
        frame.station().OnBus([load](HidBus& hid_bus) {
          static_cast<SimulatedHidBus&>(hid_bus).ChangeEndpoint(
              0, [load](SimulatedEndpoint& supply) { static_cast<SimulatedSupply&>(supply).SetLoad(load); });
        });
      },
      short_id);
  // Before Help, which stays last.
  bar->Insert(bar->GetMenuCount() - 1, demo, "&Demo");
}

}  // namespace kolvane
