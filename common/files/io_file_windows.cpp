// IOFile on Windows: the kernel32 file calls, so that a log is created and
// appended to in one open, a line lands whole or not at all, and a settings
// path that is not a disk file is never read. The messages are wxFile's, with
// the system error appended by the log (a rename's and a removal's: wx's
// file functions').
#include <windows.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <string>
#include <utility>

#include "io_file.h"
#include "settings_scanner.h"

namespace kolvane {
namespace {

// The handle's number, as wxFile's messages show a descriptor.
int Number(HANDLE file) { return static_cast<int>(reinterpret_cast<INT_PTR>(file)); }

void CloseReported(HANDLE file) {
  if (!CloseHandle(file)) wxLogSysError(_("can't close file descriptor %d"), Number(file));
}

// Another program holding the log (a spreadsheet opens a text file denying
// writes to others, or locks a range of it) or a full disk passes: the line
// can be written later.
AppendResult Kind(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return AppendResult::kHeld;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return AppendResult::kDiskFull;
    default: return AppendResult::kFailed;
  }
}

// Shortens the file at `path` by `written` bytes: the append handle may
// only add to the file, so one that may shorten it is opened for that.
void CutOff(const FixedPath& fixed, std::size_t written) {
  const HANDLE file = CreateFileW(fixed.native.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool cut = false;
  if (file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart >= static_cast<LONGLONG>(written)) {
      FILE_END_OF_FILE_INFO end{};
      end.EndOfFile.QuadPart = size.QuadPart - static_cast<LONGLONG>(written);
      cut = SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) != FALSE;
    }
  }
  if (!cut) wxLogSysError(_("can't truncate file '%s'"), fixed.text);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// Opens the file at `path` for reading, when it is a disk file: a pipe or a
// device there could hold the files' thread in ReadFile. INVALID_HANDLE_VALUE
// when it cannot be read, reported, except a missing file (`*missing` set,
// when given) when not `report_missing`, and a file another program holds
// when not `report_held`.
HANDLE OpenDiskFile(const FixedPath& fixed, bool report_missing, bool report_held = true,
                    bool* missing_file = nullptr) {
  const HANDLE file = CreateFileW(fixed.native.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    const bool held = Kind(error) == AppendResult::kHeld;
    if (missing_file) *missing_file = missing;
    if ((report_missing || !missing) && (report_held || !held)) {
      SetLastError(error);
      wxLogSysError(_("can't open file '%s'"), fixed.text);
    }
    return INVALID_HANDLE_VALUE;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    wxLogError(_("can't open file '%s' (not a regular file)"), fixed.text);
    CloseReported(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Reads on to the end of the file, or until `bytes` holds more than `limit`
// bytes; false when a read failed (reported).
bool ReadToEnd(HANDLE file, std::size_t limit, std::string& bytes) {
  char chunk[64 * 1024];
  while (bytes.size() <= limit) {
    DWORD n = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr)) {
      wxLogSysError(_("can't read from file descriptor %d"), Number(file));
      return false;
    }
    if (n == 0) break;  // end of file
    bytes.append(chunk, n);
  }
  return true;
}

// Writes all of `length`; false with the last error set when the file
// takes no more. `written` is what went in.
bool WriteAll(HANDLE file, const char* text, std::size_t length, std::size_t& written) {
  written = 0;
  while (written < length) {
    DWORD n = 0;
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(length - written, 1u << 30));
    if (!WriteFile(file, text + written, part, &n, nullptr)) return false;
    if (n == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    written += n;
  }
  return true;
}

}  // namespace

AppendResult IOFile::AppendLogged(const char* text, const FixedPath& fixed, std::size_t length,
                                  bool report_passing) {
  // FILE_APPEND_DATA alone: every write lands at the end, whoever else
  // appends; OPEN_ALWAYS creates a missing file and never truncates one.
  // Others may read, write and replace the file meanwhile.
  const HANDLE file = CreateFileW(fixed.native.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!report_passing && Kind(error) != AppendResult::kFailed) return Kind(error);
    SetLastError(error);
    wxLogSysError(_("can't open file '%s'"), fixed.text);
    return AppendResult::kFailed;
  }
  std::size_t written = 0;
  const bool whole = WriteAll(file, text, length, written);
  if (!whole) {
    const DWORD error = GetLastError();
    CloseReported(file);
    // Cut the fragment off again: the end of the file is the end of what
    // this call wrote.
    if (written > 0) CutOff(fixed, written);
    if (!report_passing && Kind(error) != AppendResult::kFailed) return Kind(error);
    SetLastError(error);
    wxLogSysError(_("can't write to file descriptor %d"), Number(file));
    return AppendResult::kFailed;
  }
  CloseReported(file);
  return AppendResult::kWritten;
}

AppendResult IOFile::SyncFile(const FixedPath& fixed) {
  // FlushFileBuffers needs a handle with write access; it flushes the
  // file's cached data whichever handle wrote it. OPEN_EXISTING: a log
  // removed since is not made again.
  const HANDLE file = CreateFileW(fixed.native.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return AppendResult::kWritten;
    if (Kind(error) == AppendResult::kHeld) return AppendResult::kHeld;
    SetLastError(error);
    wxLogSysError(_("can't open file '%s'"), fixed.text);
    return AppendResult::kFailed;
  }
  const bool flushed = FlushFileBuffers(file) != FALSE;
  if (!flushed) wxLogSysError(_("can't flush file descriptor %d"), Number(file));
  CloseReported(file);
  return flushed ? AppendResult::kWritten : AppendResult::kFailed;
}

std::optional<std::string> IOFile::ReadTail(const FixedPath& fixed, std::size_t max_bytes) {
  bool missing = false;
  const HANDLE file = OpenDiskFile(fixed, false, false, &missing);
  if (file == INVALID_HANDLE_VALUE) return missing ? std::optional<std::string>(std::string()) : std::nullopt;
  std::optional<std::string> tail;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    wxLogSysError(_("can't read from file descriptor %d"), Number(file));
  } else {
    LARGE_INTEGER from{};
    from.QuadPart = size.QuadPart > static_cast<LONGLONG>(max_bytes) ? size.QuadPart - static_cast<LONGLONG>(max_bytes) : 0;
    std::string bytes(static_cast<std::size_t>(size.QuadPart - from.QuadPart), '\0');
    std::size_t count = 0;
    bool read_whole = SetFilePointerEx(file, from, nullptr, FILE_BEGIN) != FALSE;
    while (read_whole && count < bytes.size()) {
      DWORD n = 0;
      read_whole = ReadFile(file, &bytes[count], static_cast<DWORD>(bytes.size() - count), &n, nullptr) != FALSE;
      if (n == 0) break;  // cut shorter meanwhile
      count += n;
    }
    if (!read_whole) wxLogSysError(_("can't read from file descriptor %d"), Number(file));
    bytes.resize(count);
    if (read_whole) tail = std::move(bytes);
  }
  CloseReported(file);
  return tail;
}

std::optional<std::uint64_t> IOFile::FileSize(const FixedPath& fixed) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(fixed.native.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
    SetLastError(error);
    wxLogSysError(_("can't open file '%s'"), fixed.text);
    return std::nullopt;
  }
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<std::string> IOFile::ReadFrom(const FixedPath& fixed, std::uint64_t offset, std::size_t max_bytes) {
  bool missing = false;
  const HANDLE file = OpenDiskFile(fixed, false, false, &missing);
  if (file == INVALID_HANDLE_VALUE) return missing ? std::optional<std::string>(std::string()) : std::nullopt;
  LARGE_INTEGER from{};
  from.QuadPart = static_cast<LONGLONG>(offset);
  std::string bytes(max_bytes, '\0');
  std::size_t count = 0;
  bool read_whole = SetFilePointerEx(file, from, nullptr, FILE_BEGIN) != FALSE;
  while (read_whole && count < bytes.size()) {
    DWORD n = 0;
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - count, 1u << 30));
    read_whole = ReadFile(file, &bytes[count], part, &n, nullptr) != FALSE;
    if (n == 0) break;  // the end of the file
    count += n;
  }
  if (!read_whole) wxLogSysError(_("can't read from file descriptor %d"), Number(file));
  CloseReported(file);
  if (!read_whole) return std::nullopt;
  bytes.resize(count);
  return bytes;
}

IOFile::Taken IOFile::TakeFileAs(const FixedPath& fixed, const FixedPath& own) {
  // Opened for this call alone (no sharing) and renamed through that
  // handle: of two programs taking it at once, the other finds it held or
  // gone, and leaves it. A folder there is left where it is.
  const DWORD attributes = GetFileAttributesW(fixed.native.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    wxLogError(_("can't open file '%s' (not a regular file)"), fixed.text);
    return Taken::kFailed;
  }
  const HANDLE file = CreateFileW(fixed.native.c_str(), DELETE | SYNCHRONIZE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_SHARING_VIOLATION) {
      return Taken::kGone;  // none, or another program takes it
    }
    SetLastError(error);
    wxLogSysError(_("can't open file '%s'"), fixed.text);
    return Taken::kFailed;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    wxLogError(_("can't open file '%s' (not a regular file)"), fixed.text);
    CloseReported(file);
    return Taken::kFailed;
  }
  // FILE_RENAME_INFO ends in the new name, of any length; not replacing a
  // file that has it.
  const std::size_t name_bytes = own.native.size() * sizeof(wchar_t);
  std::string buffer(sizeof(FILE_RENAME_INFO) + name_bytes, '\0');
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(&buffer[0]);
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::copy(own.native.begin(), own.native.end(), rename->FileName);
  const bool renamed =
      SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
  if (!renamed) wxLogSysError(_("File '%s' couldn't be renamed '%s'"), fixed.text, own.text);
  CloseReported(file);
  return renamed ? Taken::kTaken : Taken::kFailed;
}

bool IOFile::RemoveFile(const FixedPath& fixed) {
  if (DeleteFileW(fixed.native.c_str())) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  SetLastError(error);
  wxLogSysError(_("File '%s' couldn't be removed"), fixed.text);
  return false;
}

bool IOFile::ProcessRuns(unsigned long id) {
  // ERROR_ACCESS_DENIED: it runs, as another user (or elevated).
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return runs;
}

std::optional<SettingsRecord> IOFile::ReadSettings(const FixedPath& fixed) {
  const HANDLE file = OpenDiskFile(fixed, true);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  unsigned char data[kSettingsReadLimit];
  std::size_t count = 0;
  while (count < kSettingsReadLimit) {
    DWORD n = 0;
    if (!ReadFile(file, data + count, static_cast<DWORD>(kSettingsReadLimit - count), &n, nullptr)) {
      wxLogSysError(_("can't read from file descriptor %d"), Number(file));
      break;
    }
    if (n == 0) break;  // end of file
    count += n;
  }
  CloseReported(file);
  if (count == 0) return std::nullopt;
  return ScanSettings(data, count);
}

std::optional<std::string> IOFile::ReadSmallFile(const FixedPath& fixed, std::size_t max_bytes, bool& missing) {
  missing = false;
  const HANDLE file = OpenDiskFile(fixed, false, true, &missing);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  // One byte past the bound tells a file too large, also one that grew
  // since it was opened.
  std::string bytes;
  const bool read_whole = ReadToEnd(file, max_bytes, bytes);
  CloseReported(file);
  if (!read_whole) return std::nullopt;
  if (bytes.size() > max_bytes) {
    wxLogError(_("can't read file '%s' (larger than %lu bytes)"), fixed.text, static_cast<unsigned long>(max_bytes));
    return std::nullopt;
  }
  return bytes;
}

bool IOFile::ReplaceFileAs(const FixedPath& fixed, const FixedPath& own, const std::string& bytes) {
  // CREATE_NEW: the new file is made here, never one another program
  // planted under its name. No sharing while it is written.
  const HANDLE file = CreateFileW(own.native.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    wxLogSysError(_("can't open file '%s'"), own.text);
    return false;
  }
  std::size_t written = 0;
  bool done = WriteAll(file, bytes.data(), bytes.size(), written);
  if (!done) wxLogSysError(_("can't write to file descriptor %d"), Number(file));
  if (done && !(done = FlushFileBuffers(file) != FALSE)) {
    wxLogSysError(_("can't flush file descriptor %d"), Number(file));
  }
  if (!CloseHandle(file) && done) {
    wxLogSysError(_("can't close file descriptor %d"), Number(file));
    done = false;
  }
  // MOVEFILE_WRITE_THROUGH: the call returns once the rename is on the disk.
  if (done && !(done = MoveFileExW(own.native.c_str(), fixed.native.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE)) {
    wxLogSysError(_("File '%s' couldn't be renamed '%s'"), own.text, fixed.text);
  }
  if (!done) {
    if (!DeleteFileW(own.native.c_str())) wxLogSysError(_("File '%s' couldn't be removed"), own.text);
    return false;
  }
  return true;
}

}  // namespace kolvane
