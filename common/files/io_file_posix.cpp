#include "io_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "settings_scanner.h"

namespace kolvane {
namespace {

// The system's own calls, so that a log is created and appended to in one
// open and a settings path that is not a regular file is never waited on.
// The messages are wxFile's (a rename's and a removal's: wx's file functions'),
// with the system error appended by the log.

void CloseReported(int fd) {
  if (close(fd) != 0 && errno != EINTR) wxLogSysError(_("can't close file descriptor %d"), fd);
}

// Writes all of `length`, going on after a short write; false with errno set
// when the file takes no more. `written` is what went in.
bool WriteAll(int fd, const char* text, std::size_t length, std::size_t& written) {
  written = 0;
  while (written < length) {
    const ssize_t n = write(fd, text + written, length - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// A full disk or quota passes: the line can be written once room is made.
bool Passes(int error) { return error == ENOSPC || error == EDQUOT; }

// Opens the file at `path` for reading, when it is a regular file. O_NONBLOCK:
// a FIFO (or any other special file) there must not hold the files' thread
// in open(); it is then refused after a look at it. -1 when it cannot be
// read, reported, except a missing file (`*missing` set, when given) when
// not `report_missing`.
int OpenRegular(const FixedPath& fixed, bool report_missing, bool* missing = nullptr) {
  const wxString& path = fixed.text;
  const int fd = open(fixed.native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    if (report_missing || errno != ENOENT) wxLogSysError(_("can't open file '%s'"), path);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    wxLogSysError(_("can't open file '%s'"), path);
    CloseReported(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    wxLogError(_("can't open file '%s' (not a regular file)"), path);
    CloseReported(fd);
    return -1;
  }
  return fd;
}

// Reads on to the end of the file, or until `bytes` holds more than `limit`
// bytes; false when a read failed (reported).
bool ReadToEnd(int fd, std::size_t limit, std::string& bytes) {
  char chunk[64 * 1024];
  while (bytes.size() <= limit) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      wxLogSysError(_("can't read from file descriptor %d"), fd);
      return false;
    }
    if (n == 0) break;  // end of file
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

// The mode a new file at `path` is given: that of the regular file it
// replaces, else read and write for the owner and the data folder's group.
mode_t ModeFor(const FixedPath& fixed) {
  struct stat info;
  if (stat(fixed.native.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  return 0664;
}

// Flushes the folder holding `path`, so that a rename in it outlives a
// crash. Some file systems cannot flush a folder; the rename stands anyway.
void FlushFolderOf(const FixedPath& fixed) {
  const std::size_t slash = fixed.native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fixed.native.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

AppendResult IOFile::AppendLogged(const char* text, const FixedPath& fixed, std::size_t length,
                                  bool report_passing) {
  // O_APPEND: every write lands at the end, whoever else appends. A missing
  // file is created with 0666 less the umask; an existing one is never
  // truncated. No line-end translation: the bytes land as passed. One open,
  // one write, one close: nothing else on the way of a whole line.
  const wxString& path = fixed.text;
  const int fd = open(fixed.native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (!report_passing && Passes(errno)) return AppendResult::kDiskFull;
    wxLogSysError(_("can't open file '%s'"), path);
    return AppendResult::kFailed;
  }
  std::size_t written = 0;
  const bool whole = WriteAll(fd, text, length, written);
  if (!whole) {
    const int error = errno;
    if (written > 0) {
      // Undo the fragment, so the log holds whole lines only and the next line
      // starts on a line of its own. The offset after an O_APPEND write is the
      // end of what this write put there.
      const off_t end = lseek(fd, 0, SEEK_CUR);
      if (end >= static_cast<off_t>(written)) {
        if (ftruncate(fd, end - static_cast<off_t>(written)) != 0) {
          wxLogSysError(_("can't truncate file '%s'"), path);
        }
      }
    }
    if (!report_passing && Passes(error)) {
      CloseReported(fd);
      return AppendResult::kDiskFull;
    }
    errno = error;  // what the write met, not what the undo did
    wxLogSysError(_("can't write to file descriptor %d"), fd);
  }
  CloseReported(fd);
  return whole ? AppendResult::kWritten : AppendResult::kFailed;
}

AppendResult IOFile::SyncFile(const FixedPath& fixed) {
  // fdatasync flushes the file's data (and its size), whichever descriptor
  // wrote it; a descriptor for reading serves, and closing it tells no one
  // watching the file that it was written.
  bool missing = false;
  const int fd = OpenRegular(fixed, false, &missing);
  if (fd < 0) return missing ? AppendResult::kWritten : AppendResult::kFailed;
  int result;
  while ((result = fdatasync(fd)) != 0 && errno == EINTR) {
  }
  if (result != 0) wxLogSysError(_("can't flush file descriptor %d"), fd);
  CloseReported(fd);
  return result == 0 ? AppendResult::kWritten : AppendResult::kFailed;
}

std::optional<std::string> IOFile::ReadTail(const FixedPath& fixed, std::size_t max_bytes) {
  bool missing = false;
  const int fd = OpenRegular(fixed, false, &missing);
  if (fd < 0) return missing ? std::optional<std::string>(std::string()) : std::nullopt;
  std::optional<std::string> tail;
  const off_t size = lseek(fd, 0, SEEK_END);
  if (size < 0) {
    wxLogSysError(_("can't read from file descriptor %d"), fd);
  } else {
    const off_t from = size > static_cast<off_t>(max_bytes) ? size - static_cast<off_t>(max_bytes) : 0;
    std::string bytes(static_cast<std::size_t>(size - from), '\0');
    std::size_t count = 0;
    bool read_whole = true;
    while (count < bytes.size()) {
      const ssize_t n = pread(fd, &bytes[count], bytes.size() - count, from + static_cast<off_t>(count));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        wxLogSysError(_("can't read from file descriptor %d"), fd);
        read_whole = false;
        break;
      }
      if (n == 0) break;  // cut shorter meanwhile
      count += static_cast<std::size_t>(n);
    }
    bytes.resize(count);
    if (read_whole) tail = std::move(bytes);
  }
  CloseReported(fd);
  return tail;
}

std::optional<std::uint64_t> IOFile::FileSize(const FixedPath& fixed) {
  struct stat info;
  if (stat(fixed.native.c_str(), &info) != 0) {
    if (errno == ENOENT) return 0;
    wxLogSysError(_("can't open file '%s'"), fixed.text);
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::string> IOFile::ReadFrom(const FixedPath& fixed, std::uint64_t offset, std::size_t max_bytes) {
  bool missing = false;
  const int fd = OpenRegular(fixed, false, &missing);
  if (fd < 0) return missing ? std::optional<std::string>(std::string()) : std::nullopt;
  std::string bytes(max_bytes, '\0');
  std::size_t count = 0;
  bool read_whole = true;
  while (count < bytes.size()) {
    const ssize_t n = pread(fd, &bytes[count], bytes.size() - count, static_cast<off_t>(offset + count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      wxLogSysError(_("can't read from file descriptor %d"), fd);
      read_whole = false;
      break;
    }
    if (n == 0) break;  // the end of the file
    count += static_cast<std::size_t>(n);
  }
  CloseReported(fd);
  if (!read_whole) return std::nullopt;
  bytes.resize(count);
  return bytes;
}

IOFile::Taken IOFile::TakeFileAs(const FixedPath& fixed, const FixedPath& own) {
  // rename() is atomic: of two processes renaming the same file, one finds
  // it gone (ENOENT), as when there is none. Anything but a file there (a
  // folder) is left where it is.
  struct stat info;
  if (stat(fixed.native.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    wxLogError(_("can't open file '%s' (not a regular file)"), fixed.text);
    return Taken::kFailed;
  }
  if (rename(fixed.native.c_str(), own.native.c_str()) != 0) {
    if (errno == ENOENT) return Taken::kGone;
    wxLogSysError(_("File '%s' couldn't be renamed '%s'"), fixed.text, own.text);
    return Taken::kFailed;
  }
  return Taken::kTaken;
}

bool IOFile::RemoveFile(const FixedPath& fixed) {
  if (unlink(fixed.native.c_str()) == 0 || errno == ENOENT) return true;
  wxLogSysError(_("File '%s' couldn't be removed"), fixed.text);
  return false;
}

bool IOFile::ProcessRuns(unsigned long id) {
  // Signal 0 sends nothing; it only asks. EPERM: it runs, as another user.
  return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

std::optional<SettingsRecord> IOFile::ReadSettings(const FixedPath& fixed) {
  const int fd = OpenRegular(fixed, true);
  if (fd < 0) return std::nullopt;
  struct stat info;
  if (fstat(fd, &info) != 0) info.st_size = kSettingsReadLimit;
  unsigned char data[kSettingsReadLimit];
  std::size_t count = 0;
  // Up to the limit or the end of the file. A regular file gives what it
  // holds in one read; the size seen by fstat spares a second read that
  // would only find the end (one that shrank meanwhile reads on to its end).
  const std::size_t expected = static_cast<std::size_t>(info.st_size);
  while (count < kSettingsReadLimit) {
    const ssize_t n = read(fd, data + count, kSettingsReadLimit - count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      wxLogSysError(_("can't read from file descriptor %d"), fd);
      break;
    }
    if (n == 0) break;  // end of file
    count += static_cast<std::size_t>(n);
    if (count >= expected) break;
  }
  CloseReported(fd);
  if (count == 0) return std::nullopt;
  return ScanSettings(data, count);
}

std::optional<std::string> IOFile::ReadSmallFile(const FixedPath& fixed, std::size_t max_bytes, bool& missing) {
  missing = false;
  const int fd = OpenRegular(fixed, false, &missing);
  if (fd < 0) return std::nullopt;
  // One byte past the bound tells a file too large, also one that grew
  // since it was opened.
  std::string bytes;
  const bool read_whole = ReadToEnd(fd, max_bytes, bytes);
  CloseReported(fd);
  if (!read_whole) return std::nullopt;
  if (bytes.size() > max_bytes) {
    wxLogError(_("can't read file '%s' (larger than %lu bytes)"), fixed.text, static_cast<unsigned long>(max_bytes));
    return std::nullopt;
  }
  return bytes;
}

bool IOFile::ReplaceFileAs(const FixedPath& fixed, const FixedPath& own, const std::string& bytes) {
  // O_EXCL and O_NOFOLLOW: the new file is made here, never opened through
  // a link or a file another program planted under its name.
  const mode_t mode = ModeFor(fixed);
  const int fd = open(own.native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    wxLogSysError(_("can't open file '%s'"), own.text);
    return false;
  }
  // fchmod, not the umask's cut of open()'s mode: the group keeps its write.
  bool done = fchmod(fd, mode) == 0;
  if (!done) wxLogSysError(_("can't open file '%s'"), own.text);
  std::size_t written = 0;
  if (done && !(done = WriteAll(fd, bytes.data(), bytes.size(), written))) {
    wxLogSysError(_("can't write to file descriptor %d"), fd);
  }
  if (done && !(done = fsync(fd) == 0)) wxLogSysError(_("can't flush file descriptor %d"), fd);
  // A close that fails after a write may have lost it (a network file
  // system reports late).
  if (close(fd) != 0 && errno != EINTR && done) {
    wxLogSysError(_("can't close file descriptor %d"), fd);
    done = false;
  }
  if (done && !(done = rename(own.native.c_str(), fixed.native.c_str()) == 0)) {
    wxLogSysError(_("File '%s' couldn't be renamed '%s'"), own.text, fixed.text);
  }
  if (!done) {
    if (unlink(own.native.c_str()) != 0) wxLogSysError(_("File '%s' couldn't be removed"), own.text);
    return false;
  }
  FlushFolderOf(fixed);
  return true;
}

}  // namespace kolvane
