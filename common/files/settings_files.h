#pragma once
// Both settings files as one read of them finds them, read on the files'
// thread and handed to the supplies' thread.
#include <optional>

#include "data_paths.h"
#include "io_file.h"
#include "settings_record.h"

namespace kolvane {

// Settings_1.txt and Settings_2.txt: one per channel.
constexpr int kSettingsFiles = 2;

// A channel whose read gave no bytes has no record.
struct SettingsReading {
  std::optional<SettingsRecord> record[kSettingsFiles];
};
bool operator==(const SettingsReading& a, const SettingsReading& b);

// Reads both files under `paths`, whatever the channel count.
SettingsReading ReadSettingsFiles(IOFile& files, const DataPaths& paths);

}  // namespace kolvane
