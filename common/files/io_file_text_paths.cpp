// IOFile's calls on a path given as text (the path is put in its system form
// first; the ticks use the fixed paths, made once), the two forms of the
// append, the name a new file is written as, the folder's listing and the
// process's id (wx's own, the same on every platform).
#include "io_file.h"

#include <wx/dir.h>
#include <wx/log.h>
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

unsigned long IOFile::ProcessId() { return wxGetProcessId(); }

std::vector<wxString> IOFile::FileNamesStartingWith(const wxString& folder, const wxString& prefix) {
  std::vector<wxString> names;
  if (!wxDir::Exists(folder)) return names;
  wxLogNull quiet;  // a folder that cannot be read has none to give
  wxDir dir(folder);
  if (!dir.IsOpened()) return names;
  wxString name;
  for (bool more = dir.GetFirst(&name, prefix + "*", wxDIR_FILES | wxDIR_HIDDEN); more; more = dir.GetNext(&name)) {
    if (name.StartsWith(prefix)) names.push_back(name);
  }
  return names;
}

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
