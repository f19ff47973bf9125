// IOFile's calls on a path given as text: the path is put in its system form
// first. The ticks use the fixed paths, made once.
#include "io_file.h"

namespace kolvane {

std::size_t IOFile::AppendText(const char* text, const wxString& path, std::size_t length) {
  return AppendText(text, MakeFixedPath(path), length);
}

std::optional<SettingsRecord> IOFile::ReadSettings(const wxString& path) {
  return ReadSettings(MakeFixedPath(path));
}

}  // namespace kolvane
