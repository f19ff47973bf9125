// IOFile's calls on a path given as text (the path is put in its system form
// first; the ticks use the fixed paths, made once), the two forms of the
// append, and the name a file is taken under.
#include "io_file.h"

#include <wx/utils.h>

#include <atomic>

namespace kolvane {

std::size_t IOFile::AppendText(const char* text, const wxString& path, std::size_t length) {
  return AppendText(text, MakeFixedPath(path), length);
}

std::size_t IOFile::AppendText(const char* text, const FixedPath& path, std::size_t length) {
  return AppendLogged(text, path, length, true) == AppendResult::kWritten ? length : 0;
}

AppendResult IOFile::TryAppendText(const char* text, const FixedPath& path, std::size_t length) {
  return AppendLogged(text, path, length, false);
}

std::string IOFile::TakeFile(const FixedPath& path) {
  // A name no other call uses: not another program's (the process id), nor
  // another thread's of this one (the count).
  static std::atomic<unsigned long> takes{0};
  return TakeFileAs(path, MakeFixedPath(wxString::Format("%s.%lu-%lu", path.text, wxGetProcessId(), ++takes)));
}

std::optional<SettingsRecord> IOFile::ReadSettings(const wxString& path) {
  return ReadSettings(MakeFixedPath(path));
}

}  // namespace kolvane
