#pragma once
// The files that hold the lines kept at a quit, and what a run makes of
// them. A quit keeps what its log could not take in `Output_N.txt.waiting`
// (WaitingLog::Keep). The next start takes that file over by renaming it
// to a name of its own beside it, and the lines stay in that file until
// the log holds them and is synced to the disk; only then is it removed.
// A run that is killed leaves it behind under its name, for a later start.
//
// A taken file's name, after the kept file's ("Output_1.txt.waiting."):
//
//   <taken>.<process>-<count>[.at<size>]
//
//   taken    when the lines were first taken over: milliseconds since
//            1970 (UTC), 13 digits, so that the names sort as the times.
//            Kept as it is when another run takes the file again: the
//            files are put into the log in that order, oldest first
//            (each kept file was made after the one before it was taken).
//   process  the id of the process that holds the file now: a start
//            takes only the files whose process no longer runs.
//   count    this process's own count, so that no two names are alike.
//   size     the log's size just before its holder began to write the
//            lines into it (see WaitingLog::PutTakenIn).
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kolvane {

struct TakenFileName {
  wxString taken;                          // 13 digits
  unsigned long process = 0;
  std::optional<std::uint64_t> log_size;  // none until a write began
};

// The name's part after the kept file's name and its dot; nothing when it
// is no taken file's (left alone).
std::optional<TakenFileName> ParseTakenFileName(const wxString& suffix);
// The name's part for `name`, with a count of this process's own.
wxString TakenFileSuffix(const TakenFileName& name);
// Now, as a taken file's name says it.
wxString TakenNow();

// The kept lines in a kept file's `bytes`, as they go into the log.
struct KeptLines {
  std::string text;           // whole lines, each with its line end
  std::size_t count = 0;      // lines in `text`
  std::size_t given_up = 0;   // the oldest lines past the bound, left out
};
// The zero bytes a power cut leaves in a file are no reading; a line left
// blank is none; a last one cut short is ended as every line is. Only the
// newest `limit` lines are taken; the same bytes always give the same
// lines, so that a later start can tell whether they are in the log.
KeptLines ReadKeptLines(std::string bytes, std::size_t limit);

}  // namespace kolvane
