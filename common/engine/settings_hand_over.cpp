/*
 * Compares readings by channel with the last record handed over; IsNews itself remembers nothing
 * new.
 */
#include "settings_hand_over.h"

namespace kolvane {

bool SettingsHandOver::IsNews(const SettingsReading& reading) {
  // Exchange reads and clears in one step, so a concurrent Forget is not lost.
  if (forget_.exchange(false)) last_ = SettingsReading();
  for (int i = 0; i < kChannelSlots; ++i) {
    if (reading.record[i] && !(last_.record[i] && *last_.record[i] == *reading.record[i])) return true;
  }
  return false;
}

void SettingsHandOver::HandedOver(const SettingsReading& reading) {
  for (int i = 0; i < kChannelSlots; ++i) {
    if (reading.record[i]) last_.record[i] = reading.record[i];
  }
}

}  // namespace kolvane
