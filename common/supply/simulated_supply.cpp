/*
 * Turns each output report into a change of state and a computed reply. A report enters at Take
 * and goes on to Receive, which first brings the slewed voltage up to now, then applies the letter
 * to the output flag, counts and polarity, and last fills the reply from the new state. Nothing
 * moves between reports: a ramp advances only when the next one arrives. AddSupply and
 * MakeTwoSupplyBus put such supplies on a bus.
 */
#include "simulated_supply.h"

#include <algorithm>
#include <cmath>

#include "report_layout.h"

namespace kolvane {

const char16_t kSimulatedProduct[] = u"KORV QTX: TORAN5200 SIM";

std::uint16_t SimulatedSupply::TargetVolts() const {
  if (!output_on_) return 0;
  // VoltsToCounts truncates, so rounding is what gives the whole volts back: 1500 V becomes 29788
  // counts, which divide to 1499.97 and round to 1500.
  return static_cast<std::uint16_t>(std::lround(counts_ / kVoltsToCounts));
}

std::uint16_t SimulatedSupply::Volts() const {
  if (slew_volts_per_second_ == 0 || !output_on_) return TargetVolts();
  return static_cast<std::uint16_t>(std::lround(slewed_volts_));
}

std::uint16_t SimulatedSupply::CurrentMicroAmps() const {
  if (load_kilo_ohm_ == 0) return 0;
  // Volts over kOhm is mA, so the factor 1000 gives steps of 0.001 mA: 1500 V into 10 kOhm makes
  // 150000, clipped to 65535 before the cast could wrap it.
  const long micro_amps = std::lround(Volts() * 1000.0 / load_kilo_ohm_);
  return static_cast<std::uint16_t>(std::min(micro_amps, 65535L));
}

void SimulatedSupply::SetSlew(double volts_per_second, Clock clock) {
  slew_volts_per_second_ = volts_per_second;
  clock_ = std::move(clock);
  slewed_volts_ = TargetVolts();
  if (clock_) slewed_at_ = clock_();
}

void SimulatedSupply::Slew() {
  if (slew_volts_per_second_ == 0 || !clock_) return;
  const auto now = clock_();
  const double seconds = std::chrono::duration<double>(now - slewed_at_).count();
  // Moved on while the output is off too, so a ramp counts its time from the 'G' itself, not from
  // an earlier report.
  slewed_at_ = now;
  const double target = TargetVolts();
  const double step = slew_volts_per_second_ * std::max(seconds, 0.0);
  slewed_volts_ = slewed_volts_ < target ? std::min(slewed_volts_ + step, target)
                                         : std::max(slewed_volts_ - step, target);
}

std::optional<Report> SimulatedSupply::Receive(const Report& report) {
  // The voltage reached under the set-point in force until this report.
  Slew();
  const std::uint8_t letter = report[1];
  switch (letter) {
    case kCommandGo: output_on_ = true; break;
    case kCommandStop:
      output_on_ = false;
      slewed_volts_ = 0;  // the output is switched off at once
      break;
    case kCommandSet:
      counts_ = static_cast<std::uint16_t>(report[3] | (report[4] << 8));
      polarity_ = report[5];
      break;
    default: break;
  }
  // Tested after the switch: a silent supply still obeys the report, and the reply it withholds
  // does not advance the count of readings.
  if (answer_ == Answer::kSilent) return std::nullopt;

  Report reply{};
  reply[1] = answer_ == Answer::kWrongLetter ? wrong_letter_ : letter;
  const bool counted = counting_ && (letter == kCommandRead || letter == kCommandSet);
  const std::uint16_t current = counted ? readings_counted_++ : CurrentMicroAmps();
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

std::unique_ptr<SimulatedHidBus> MakeTwoSupplyBus(double volts_per_second) {
  auto bus = std::make_unique<SimulatedHidBus>();
  AddSupply(*bus, 0, 1000)->SetSlew(volts_per_second);
  AddSupply(*bus, 1, 2000)->SetSlew(volts_per_second);
  return bus;
}

}  // namespace kolvane
