// IOFile's calls on a path given as text (the path is put in its system form
// first; the ticks use the fixed paths, made once), the two forms of the
// append, and the names a file is taken under and a new one written as.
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

namespace {

// A name beside `path` that no other call uses: not another program's (the
// process id), nor another thread's of this one (the count).
FixedPath OwnName(const FixedPath& path, const char* mark) {
  static std::atomic<unsigned long> calls{0};
  return MakeFixedPath(wxString::Format("%s.%s%lu-%lu", path.text, mark, wxGetProcessId(), ++calls));
}

}  // namespace

std::string IOFile::TakeFile(const FixedPath& path) { return TakeFileAs(path, OwnName(path, "")); }

bool IOFile::ReplaceFile(const FixedPath& path, const std::string& bytes) {
  return ReplaceFileAs(path, OwnName(path, "new"), bytes);
}

std::optional<std::string> IOFile::ReadSmallFile(const FixedPath& path, std::size_t max_bytes) {
  bool missing = false;
  return ReadSmallFile(path, max_bytes, missing);
}

std::optional<SettingsRecord> IOFile::ReadSettings(const wxString& path) {
  return ReadSettings(MakeFixedPath(path));
}

}  // namespace kolvane
