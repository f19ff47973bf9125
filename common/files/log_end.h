#pragma once
// How a log ends when a program starts. A power cut can leave the last
// line torn: cut short with no line end, or a CR whose LF was lost; on ext4
// the file may even end in a run of zero bytes (its size reached the disk,
// its data did not). The first line a run appends must not be glued onto
// that: it goes in after a line end, in the same write. The torn line and
// the zero bytes stay as they are, for a person to see.
#include <wx/string.h>

#include <cstddef>
#include <string>
#include <utility>

#include "data_paths.h"
#include "io_file.h"

namespace kolvane {

enum class LogEnd {
  kWhole,           // no file, an empty one, or one that ends in LF
  kCarriageReturn,  // ... CR: the next line starts after an LF
  kCutShort,        // ... any other byte: after a CR LF
  kZeros,           // ... a zero byte: after a CR LF that follows the zeros
};

// The last byte tells how a log ends: only that is read, however large
// the log.
constexpr std::size_t kLogEndBytes = 1;

// How the log ends whose last bytes are `tail`.
LogEnd EndOf(const std::string& tail);
// How the log at `path` ends; kWhole when that cannot be read (reported by
// IOFile, as the append that follows is).
LogEnd ReadLogEnd(IOFile& file, const FixedPath& path);
// What goes ahead of the next line so that it starts on a line of its own.
const char* LineStartAfter(LogEnd end);
// What the status bar and the event log say of a torn end of the log
// named `file`; nothing for kWhole.
wxString TornEndNews(const wxString& file, LogEnd end);

// A run's appends to one log (a measurement log, the event log): until one
// goes in, each first looks at how the log ends and puts what the text
// needs to start on a line of its own ahead of it, in the same write. Looked
// at again until an append goes in: meanwhile another program may have
// ended the line. Files' thread only.
class LogAppender {
 public:
  // Appends `length` bytes of `text` to the log at `path` through `file`.
  AppendResult Append(IOFile& file, const FixedPath& path, const char* text, std::size_t length);
  // The news of a torn end found by the append that went in, once;
  // nothing when the log ended whole (or that news was taken).
  wxString TakeTornEndNews() { return std::exchange(torn_end_news_, wxString()); }

 private:
  bool end_looked_at_ = false;  // an append went in this run
  wxString torn_end_news_;
};

}  // namespace kolvane
