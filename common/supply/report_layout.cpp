#include "report_layout.h"

namespace kolvane {
namespace {

constexpr std::uint8_t kReportId = 0x00;
constexpr std::uint8_t kFill = 0xFF;
constexpr std::uint8_t kSetSubcommand = 0x03;

std::uint16_t Little16(const Report& r, std::size_t at) {
  return static_cast<std::uint16_t>(r[at] | (r[at + 1] << 8));
}

}  // namespace

void BuildCommandReport(std::uint8_t letter, Report& report) {
  report.fill(kFill);
  report[0] = kReportId;
  report[1] = letter;
}

void BuildSetReport(std::uint16_t counts, std::uint8_t polarity, Report& report) {
  report.fill(kFill);
  report[0] = kReportId;
  report[1] = kCommandSet;
  report[2] = kSetSubcommand;
  report[3] = static_cast<std::uint8_t>(counts & 0xFF);
  report[4] = static_cast<std::uint8_t>(counts >> 8);
  report[5] = polarity;
}

std::uint16_t VoltsToCounts(std::uint16_t volts) {
  // Above 3300 V the product would not fit in 16 bits; the engine never asks
  // for more than 3100 V, so the limit here only keeps the cast defined.
  if (volts > kMaxSetPointVolts) volts = kMaxSetPointVolts;
  return static_cast<std::uint16_t>(static_cast<double>(volts) * kVoltsToCounts);
}

ReplyFields DecodeReply(const Report& reply) {
  ReplyFields f;
  f.echo = reply[1];
  f.current = Little16(reply, 3);
  f.voltage = Little16(reply, 5);
  f.status = reply[7];
  return f;
}

}  // namespace kolvane
