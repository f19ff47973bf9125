// IOFile's calls on a path given as text (the path is put in its system form
// first; the ticks use the fixed paths, made once), and the two forms of the
// append.
#include "io_file.h"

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

std::optional<SettingsRecord> IOFile::ReadSettings(const wxString& path) {
  return ReadSettings(MakeFixedPath(path));
}

}  // namespace kolvane
