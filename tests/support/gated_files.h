#pragma once
// The system's files, with four faults a test can switch on: settings
// reads and syncs to the disk that wait at a gate, as on a share that
// stalls, logs
// that another program holds (every append to a log, a ".txt" file,
// reports kHeld, as Windows' sharing violation does while a spreadsheet has
// the log open; the files the lines are kept in at quit stay free), and a
// protection file that is there but whose read fails part way, as on a
// failing disk or share, or one the program may not read.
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
  using IOFile::ReadSmallFile;
  std::optional<std::string> ReadSmallFile(const FixedPath& path, std::size_t max_bytes, bool& missing) override {
    std::optional<std::string> bytes = IOFile::ReadSmallFile(path, max_bytes, missing);
    if (protection_read_fails && path.text.EndsWith("Protection.txt")) {
      missing = false;
      return std::nullopt;
    }
    return bytes;
  }
  AppendResult SyncFile(const FixedPath& path) override {
    sync_gate.Pass();
    return IOFile::SyncFile(path);
  }
  AppendResult TryAppendText(const char* text, const FixedPath& path, std::size_t length) override {
    if (logs_held && path.text.EndsWith(".txt")) return AppendResult::kHeld;
    return IOFile::TryAppendText(text, path, length);
  }

  Gate settings_gate;
  Gate sync_gate;
  std::atomic<bool> logs_held{false};
  std::atomic<bool> protection_read_fails{false};
};

}  // namespace kolvane::testing
