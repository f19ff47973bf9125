#pragma once
// The supply's command set and the layout of its reports.
//
// Output report, program to supply (two-byte numbers are little endian):
//   'G', 'C', 'R':  @0 0x00 | @1 letter | @2..64 0xFF
//   'S':            @0 0x00 | @1 0x53 | @2 0x03 | @3..4 set-point counts
//                   | @5 polarity byte | @6..64 0xFF
// Input report, supply to program:
//   @0 report ID | @1 echo of the letter | @2 unused | @3..4 current in 0.001 mA
//   | @5..6 voltage in V | @7 status byte | @8..64 unused
#include <cstdint>

#include "report.h"

namespace kolvane {

enum CommandLetter : std::uint8_t {
  kCommandGo = 'G',
  kCommandStop = 'C',
  kCommandRead = 'R',
  kCommandSet = 'S',
};

// The highest set-point the engine ever sends, and the factor that turns volts
// into the supply's set-point counts (65535 counts stand for 3300 V).
constexpr std::uint16_t kMaxSetPointVolts = 3100;
constexpr double kVoltsToCounts = 19.8591;

// The status byte of a reply: bit 0 the output is on, bit 1 its polarity is
// positive (the polarity byte last set is not 0).
constexpr std::uint8_t kStatusOn = 0x01;
constexpr std::uint8_t kStatusPositive = 0x02;

// Builds a 'G', 'C' or 'R' report; every byte of `report` is written.
void BuildCommandReport(std::uint8_t letter, Report& report);

// Builds an 'S' report; every byte of `report` is written.
void BuildSetReport(std::uint16_t counts, std::uint8_t polarity, Report& report);

// Volts times 19.8591, truncated toward zero. Callers clamp to 3100 V first.
std::uint16_t VoltsToCounts(std::uint16_t volts);

struct ReplyFields {
  std::uint8_t echo = 0;
  std::uint16_t current = 0;  // 0.001 mA
  std::uint16_t voltage = 0;  // V
  std::uint8_t status = 0;

  double CurrentMilliamps() const { return current / 1000.0; }
};

ReplyFields DecodeReply(const Report& reply);

}  // namespace kolvane
