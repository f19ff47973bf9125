/*
 * Builds and parses the suffix that marks a taken file, and turns such a file's bytes back into
 * whole lines. The suffix carries a millisecond stamp, a process id, a count and sometimes a log
 * size; the parser accepts what the builder writes as long as the stamp has thirteen digits, as
 * the clock function here gives it.
 */
#include "kept_lines_file.h"

#include <wx/time.h>

#include <algorithm>
#include <atomic>
#include <deque>

namespace kolvane {
namespace {

constexpr std::size_t kTakenDigits = 13;

bool AllDigits(const wxString& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// "1700000000000.412-3.at2048" gives process 412 and log_size 2048; the count 3 is checked but not
// returned. Without ".at", log_size stays unset.
std::optional<TakenFileName> ParseTakenFileName(const wxString& suffix) {
  // <taken>.<process>-<count>[.at<size>]
  TakenFileName name;
  name.taken = suffix.BeforeFirst('.');
  wxString rest = suffix.AfterFirst('.');
  if (name.taken.size() != kTakenDigits || !AllDigits(name.taken)) return std::nullopt;
  const wxString owner = rest.BeforeFirst('.');
  const wxString state = rest.AfterFirst('.');
  const wxString process = owner.BeforeFirst('-');
  const wxString count = owner.AfterFirst('-');
  // Digits are checked first because ToULong alone would also take a sign or leading spaces.
  if (!AllDigits(process) || !AllDigits(count) || !process.ToULong(&name.process)) return std::nullopt;
  if (!state.empty()) {
    unsigned long long size = 0;
    if (!state.StartsWith("at") || !AllDigits(state.Mid(2)) || !state.Mid(2).ToULongLong(&size)) return std::nullopt;
    name.log_size = size;
  }
  return name;
}

wxString TakenFileSuffix(const TakenFileName& name) {
  // Atomic, so threads building names with the same stamp and process still get different
  // suffixes.
  static std::atomic<unsigned long> names{0};
  wxString suffix = wxString::Format("%s.%lu-%lu", name.taken, name.process, ++names);
  if (name.log_size) suffix += wxString::Format(".at%llu", static_cast<unsigned long long>(*name.log_size));
  return suffix;
}

wxString TakenNow() {
  return wxString::Format("%013lld", static_cast<long long>(wxGetUTCTimeMillis().GetValue()));
}

// Blank lines are not counted, and the oldest go first: "a\n\nb" with limit 1 gives text "b\r\n",
// count 1, given_up 1.
KeptLines ReadKeptLines(std::string bytes, std::size_t limit) {
  // The zeros a power cut leaves (where a file's size reached the disk and
  // its data did not, from a block's start, often inside a line).
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
  std::deque<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\n', start);
    std::string line = end == std::string::npos ? bytes.substr(start) : bytes.substr(start, end + 1 - start);
    start = end == std::string::npos ? bytes.size() : end + 1;
    if (line.empty() || line == "\r\n" || line == "\n") continue;
    if (end == std::string::npos) line += "\r\n";
    lines.push_back(std::move(line));
  }
  KeptLines kept;
  while (lines.size() > limit) {
    lines.pop_front();
    ++kept.given_up;
  }
  kept.count = lines.size();
  for (const std::string& line : lines) kept.text += line;
  return kept;
}

}  // namespace kolvane
