/*
 * Gathers the settings records in index order and compares two readings record by record; a
 * missing record equals only another missing one.
 */
#include "settings_files.h"

namespace kolvane {

bool operator==(const SettingsReading& a, const SettingsReading& b) {
  for (int i = 0; i < kSettingsFiles; ++i) {
    if (!(a.record[i] == b.record[i])) return false;
  }
  return true;
}

SettingsReading ReadSettingsFiles(IOFile& files, const DataPaths& paths) {
  SettingsReading reading;
  for (int i = 0; i < kSettingsFiles; ++i) reading.record[i] = files.ReadSettings(paths.SettingsFile(i));
  return reading;
}

}  // namespace kolvane
