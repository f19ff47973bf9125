#include "simulated_supply.h"

#include <cmath>

#include "report_layout.h"

namespace kolvane {

const char16_t kSimulatedProduct[] = u"KORV QTX: TORAN5200 SIM";

std::uint16_t SimulatedSupply::Volts() const {
  if (!output_on_) return 0;
  return static_cast<std::uint16_t>(std::lround(counts_ / kVoltsToCounts));
}

std::uint16_t SimulatedSupply::CurrentMicroAmps() const {
  if (load_kilo_ohm_ == 0) return 0;
  return static_cast<std::uint16_t>(std::lround(Volts() * 1000.0 / load_kilo_ohm_));
}

std::optional<Report> SimulatedSupply::Receive(const Report& report) {
  const std::uint8_t letter = report[1];
  switch (letter) {
    case kCommandGo: output_on_ = true; break;
    case kCommandStop: output_on_ = false; break;
    case kCommandSet:
      counts_ = static_cast<std::uint16_t>(report[3] | (report[4] << 8));
      polarity_ = report[5];
      break;
    default: break;
  }
  if (answer_ == Answer::kSilent) return std::nullopt;

  Report reply{};
  reply[1] = answer_ == Answer::kWrongLetter ? wrong_letter_ : letter;
  const std::uint16_t current = CurrentMicroAmps();
  const std::uint16_t volts = Volts();
  reply[3] = static_cast<std::uint8_t>(current & 0xFF);
  reply[4] = static_cast<std::uint8_t>(current >> 8);
  reply[5] = static_cast<std::uint8_t>(volts & 0xFF);
  reply[6] = static_cast<std::uint8_t>(volts >> 8);
  reply[7] = static_cast<std::uint8_t>((output_on_ ? 1 : 0) + (polarity_ != 0 ? 2 : 0));
  return reply;
}

SimulatedEndpoint::Response SimulatedSupply::Take(const HidReport& report) {
  SimulatedEndpoint::Response response;
  response.late = answer_ == Answer::kLate;
  if (auto reply = Receive(report)) {
    response.replies = true;
    response.reply = *reply;
  }
  return response;
}

std::shared_ptr<SimulatedSupply> AddSupply(SimulatedHidBus& bus, int member_index, unsigned load_kilo_ohm) {
  auto supply = std::make_shared<SimulatedSupply>(load_kilo_ohm);
  bus.AddInterface(member_index, kSimulatedProduct, supply);
  return supply;
}

std::unique_ptr<SimulatedHidBus> MakeTwoSupplyBus() {
  auto bus = std::make_unique<SimulatedHidBus>();
  AddSupply(*bus, 0, 1000);
  AddSupply(*bus, 1, 2000);
  return bus;
}

}  // namespace kolvane
