#include "io_file.h"

#include <wx/file.h>
#include <wx/wfstream.h>

#include "settings_scanner.h"

namespace kolvane {

std::size_t IOFile::AppendText(const char* text, const wxString& path, std::size_t length) {
  // write_append: every write goes to the end; a missing file is created with
  // the permission bits 0666 less the umask. Binary: no line-end translation.
  wxFile file;
  if (!file.Open(path, wxFile::write_append, wxS_DEFAULT)) return 0;  // wx logged it
  std::size_t written = 0;
  {
    wxFileOutputStream stream(file);  // does not own the file
    if (stream.IsOk()) {
      stream.Write(text, length);
      written = stream.LastWrite();
    }
  }
  file.Close();
  return written;
}

SettingsRecord IOFile::ReadSettings(const wxString& path) {
  unsigned char data[kSettingsReadLimit];
  std::size_t count = 0;
  {
    wxFileInputStream stream(path);  // logs "can't open file" itself
    while (stream.IsOk() && count < kSettingsReadLimit) {
      stream.Read(data + count, kSettingsReadLimit - count);
      const std::size_t got = stream.LastRead();
      if (got == 0) break;
      count += got;
    }
  }
  return ScanSettings(data, count);
}

}  // namespace kolvane
