#pragma once
#include <cstdint>

namespace kolvane {

// What a settings file asks of its channel.
struct SettingsRecord {
  std::uint8_t command = 0;    // the command letter: 'C', 'G', 'R' or 'S' act
  std::uint16_t voltage = 0;   // set-point in whole volts
  std::uint8_t polarity = 0;   // sent unchanged in the Set report
};

inline bool operator==(const SettingsRecord& a, const SettingsRecord& b) {
  return a.command == b.command && a.voltage == b.voltage && a.polarity == b.polarity;
}

}  // namespace kolvane
