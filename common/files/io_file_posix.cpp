#include "io_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <string>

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

std::string IOFile::TakeFileAs(const FixedPath& fixed, const FixedPath& own_path) {
  // rename() is atomic: of two processes renaming the same file, one finds
  // it gone (ENOENT), as when there is none. Anything but a file there (a
  // folder) is left where it is.
  const std::string& own = own_path.native;
  const wxString& own_text = own_path.text;
  struct stat info;
  if (stat(fixed.native.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    wxLogError(_("can't open file '%s' (not a regular file)"), fixed.text);
    return std::string();
  }
  if (rename(fixed.native.c_str(), own.c_str()) != 0) {
    if (errno != ENOENT) wxLogSysError(_("File '%s' couldn't be renamed '%s'"), fixed.text, own_text);
    return std::string();
  }
  // O_NONBLOCK and a look at it: a special file is never waited on.
  const int fd = open(own.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    wxLogSysError(_("can't open file '%s'"), own_text);
    return std::string();
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    wxLogError(_("can't open file '%s' (not a regular file)"), own_text);
    CloseReported(fd);
    return std::string();
  }
  std::string bytes;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      wxLogSysError(_("can't read from file descriptor %d"), fd);
      CloseReported(fd);
      return std::string();
    }
    if (n == 0) break;  // end of file
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  CloseReported(fd);
  if (unlink(own.c_str()) != 0) wxLogSysError(_("File '%s' couldn't be removed"), own_text);
  return bytes;
}

std::optional<SettingsRecord> IOFile::ReadSettings(const FixedPath& fixed) {
  // O_NONBLOCK: a FIFO (or any other special file) at the path must not hold
  // the files' thread in open(); such a path is then refused after a look at it.
  const wxString& path = fixed.text;
  const int fd = open(fixed.native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    wxLogSysError(_("can't open file '%s'"), path);
    return std::nullopt;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    wxLogSysError(_("can't open file '%s'"), path);
    CloseReported(fd);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    wxLogError(_("can't open file '%s' (not a regular file)"), path);
    CloseReported(fd);
    return std::nullopt;
  }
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

}  // namespace kolvane
