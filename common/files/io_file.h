#pragma once
// All of the programs' own file access: appending a line to a log, reading a
// settings file or another small file, and replacing a file whole. Each call opens and closes its file, so nothing
// stays open between calls and other programs may read or replace the files
// at any time. Failures reach the user through wx's log, in wx's own words.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data_paths.h"
#include "settings_record.h"

namespace kolvane {

// What became of a line handed to TryAppendText, or of a SyncFile.
enum class AppendResult {
  kWritten,   // SyncFile: the file's data is on the disk
  kHeld,      // another program holds the log (Windows' sharing or lock violation)
  kDiskFull,  // the disk, or the user's quota, is full
  kFailed,    // anything else: reported through wx's log
};

class IOFile {
 public:
  virtual ~IOFile() {}

  // Appends `length` bytes of `text` to the file at `path`, creating the file
  // (never its folder) when missing, in the same open, so that two programs
  // creating a log at once never truncate each other. A line is written whole
  // or not at all: when the file takes only part of it (a full disk), the
  // part is cut off again. Returns `length`, or 0 when the line was not
  // written.
  std::size_t AppendText(const char* text, const wxString& path, std::size_t length);
  // The same on a path whose system form is made already (the ticks' own).
  std::size_t AppendText(const char* text, const FixedPath& path, std::size_t length);
  // The same, except that a log which cannot take the text for a reason
  // that passes (kHeld, kDiskFull) is not reported: the caller keeps the
  // text and tries again. Nothing of the text is left in the file then.
  // Virtual: tests put a log that they hold and release in its place.
  virtual AppendResult TryAppendText(const char* text, const FixedPath& path, std::size_t length);

  // Flushes the file at `path` to the disk: what any program appended to
  // it and the system still holds in its cache (fdatasync on POSIX,
  // FlushFileBuffers on Windows), so that a power cut after the call loses
  // none of it. The file is opened for the call (for writing on Windows,
  // as FlushFileBuffers needs), never created, and closed again. kWritten
  // also when there is no file; kHeld (not reported) when another program
  // holds it; any other failure is reported through wx's log. Virtual:
  // tests count the syncs.
  virtual AppendResult SyncFile(const FixedPath& path);

  // The last `max_bytes` bytes of the file at `path` (all of it when
  // shorter), read without reading the rest: a log may be huge. Empty when
  // there is no file. Nothing when it cannot be read: reported through wx's
  // log, except that another program holds it (Windows). Virtual: tests
  // give the end of a log they hold in memory.
  virtual std::optional<std::string> ReadTail(const FixedPath& path, std::size_t max_bytes);

  // The size of the file at `path` in bytes; 0 when there is none.
  // Nothing when it cannot be told (reported through wx's log). Virtual:
  // tests give the size of a log they hold in memory.
  virtual std::optional<std::uint64_t> FileSize(const FixedPath& path);
  // Up to `max_bytes` bytes of the file at `path` from byte `offset` on
  // (fewer where it ends), read without reading the rest. Empty when there
  // is no file. Nothing when it cannot be read: reported through wx's log,
  // except that another program holds it (Windows).
  virtual std::optional<std::string> ReadFrom(const FixedPath& path, std::uint64_t offset, std::size_t max_bytes);

  // Takes the file at `from` for this program by renaming it to `to`, a
  // name no file has. Of two programs taking the same file at once, one
  // gets it and the other finds none. POSIX: rename(), which is atomic;
  // Windows: the file is opened without sharing and renamed through that
  // handle (MoveFileEx opens the file and then renames what it opened, so
  // two programs moving it at once may both succeed). kGone when there is
  // no file at `from` (or another program takes it); kFailed when it could
  // not be taken (reported through wx's log; anything but a file there is
  // left where it is). Virtual: tests stop a run between two such steps.
  enum class Taken { kTaken, kGone, kFailed };
  virtual Taken TakeFileAs(const FixedPath& from, const FixedPath& to);
  // Removes the file at `path`; true also when there was none. Any other
  // failure is reported through wx's log. Virtual: as TakeFileAs.
  virtual bool RemoveFile(const FixedPath& path);
  // The names (without the folder) of the files in `folder` whose names
  // start with `prefix`; none when the folder cannot be read.
  std::vector<wxString> FileNamesStartingWith(const wxString& folder, const wxString& prefix);

  // This process's id, and whether the process `id` still runs (a process
  // of another user counts): who holds a file named after its process.
  // Virtual: tests play several runs, and runs that were killed, in one
  // process.
  virtual unsigned long ProcessId();
  virtual bool ProcessRuns(unsigned long id);

  // Writes `bytes` as the whole new content of the file at `path`, so that
  // a reader at any moment finds the old content whole or the new content
  // whole, and a crash or a full disk leaves the old one. The bytes go to a
  // file of this call's own beside it (`path`, ".new", the process id, "-",
  // a count; made only if no such file is there, never through a link),
  // are flushed to the disk, and that file is renamed over `path`. POSIX:
  // the new file keeps the mode of the file it replaces, else 0664 (the
  // data folder's group shares it). On any failure the own file is
  // removed, `path` is left as it was, the failure is reported through
  // wx's log, and false is returned.
  bool ReplaceFile(const FixedPath& path, const std::string& bytes);

  // The whole file at `path`, when it is a regular file of at most
  // `max_bytes` bytes. Nothing when there is no file (not reported), or
  // when it is not a regular file (a FIFO, a folder, a device: never waited
  // on), is larger, or cannot be read (reported through wx's log).
  std::optional<std::string> ReadSmallFile(const FixedPath& path, std::size_t max_bytes);
  // The same, and `missing` says which of the two nothing is: true for no
  // file at `path`, false for one there that could not be read whole. A
  // reader that must not take a file it cannot read as no file (the
  // protection) asks this. Virtual: tests put a file that fails mid-read in
  // its place.
  virtual std::optional<std::string> ReadSmallFile(const FixedPath& path, std::size_t max_bytes, bool& missing);

  // Reads the first 619 bytes of the settings file at `path` into a record.
  // Empty when the read gave no bytes: the file is missing, unreadable, not a
  // regular file (a FIFO, a folder, a device: never waited on) or empty.
  std::optional<SettingsRecord> ReadSettings(const wxString& path);
  // Virtual: tests put a read that blocks, as a stalled share does, in its
  // place.
  virtual std::optional<SettingsRecord> ReadSettings(const FixedPath& path);

 private:
  // The system's append. Failures are reported through wx's log, those that
  // pass only when `report_passing`.
  AppendResult AppendLogged(const char* text, const FixedPath& path, std::size_t length, bool report_passing);
  // The system's part of ReplaceFile; `own` is the new file's name.
  bool ReplaceFileAs(const FixedPath& path, const FixedPath& own, const std::string& bytes);
};

}  // namespace kolvane
