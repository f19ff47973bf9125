#pragma once
// The system's files, with two faults a test can switch on: settings reads
// that wait at a gate, as a read from a share that stalls does, and logs
// that another program holds (every append to a log, a ".txt" file,
// reports kHeld, as Windows' sharing violation does while a spreadsheet has
// the log open; the files the lines are kept in at quit stay free).
#include <atomic>

#include "gate.h"
#include "io_file.h"

namespace kolvane::testing {

class GatedFiles : public IOFile {
 public:
  using IOFile::ReadSettings;
  std::optional<SettingsRecord> ReadSettings(const FixedPath& path) override {
    settings_gate.Pass();
    return IOFile::ReadSettings(path);
  }
  AppendResult TryAppendText(const char* text, const FixedPath& path, std::size_t length) override {
    if (logs_held && path.text.EndsWith(".txt")) return AppendResult::kHeld;
    return IOFile::TryAppendText(text, path, length);
  }

  Gate settings_gate;
  std::atomic<bool> logs_held{false};
};

}  // namespace kolvane::testing
