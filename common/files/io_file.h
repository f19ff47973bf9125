#pragma once
// All of the programs' own file access: appending a measurement line to a log,
// and reading a settings file. Each call opens and closes its file, so nothing
// stays open between calls and other programs may read or replace the files
// at any time. Failures reach the user through wx's log, in wx's own words.
#include <wx/string.h>

#include <cstddef>
#include <optional>

#include "data_paths.h"
#include "settings_record.h"

namespace kolvane {

class IOFile {
 public:
  virtual ~IOFile() {}

  // Appends `length` bytes of `text` to the file at `path`, creating the file
  // (never its folder) when missing, in the same open, so that two programs
  // creating a log at once never truncate each other. A line is written whole
  // or not at all: when the file takes only part of it (a full disk), the
  // part is cut off again. Returns `length`, or 0 when the line was not
  // written.
  std::size_t AppendText(const char* text, const wxString& path, std::size_t length);
  // The same on a path whose system form is made already (the ticks' own).
  std::size_t AppendText(const char* text, const FixedPath& path, std::size_t length);

  // Reads the first 619 bytes of the settings file at `path` into a record.
  // Empty when the read gave no bytes: the file is missing, unreadable, not a
  // regular file (a FIFO, a folder, a device: never waited on) or empty.
  std::optional<SettingsRecord> ReadSettings(const wxString& path);
  std::optional<SettingsRecord> ReadSettings(const FixedPath& path);
};

}  // namespace kolvane
