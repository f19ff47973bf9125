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

}  // namespace kolvane
