#pragma once
// All of the programs' own file access: appending a measurement line to a log,
// and reading a settings file. Each call opens and closes its file, so nothing
// stays open between calls and other programs may read or replace the files
// at any time. Failures reach the user through wx's log, in wx's own words.
#include <wx/string.h>

#include <cstddef>

#include "settings_record.h"

namespace kolvane {

class IOFile {
 public:
  virtual ~IOFile() {}

  // Appends `length` bytes of `text` to the file at `path`, creating the file
  // (never its folder) when missing. One open, one write, one close. Returns
  // the count written; 0 when the open or the write failed.
  std::size_t AppendText(const char* text, const wxString& path, std::size_t length);

  // Reads the first 619 bytes of the settings file at `path` into a record.
  // A file that cannot be read gives the record 0, 0, 0.
  SettingsRecord ReadSettings(const wxString& path);
};

}  // namespace kolvane
