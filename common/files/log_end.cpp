/*
 * Looks at the last byte of a log and chooses what must go ahead of the next line so that it is
 * not glued to a torn one. An append joins those bytes and its text in one buffer for a single
 * write; once a write has gone in, later appends skip the look.
 */
#include "log_end.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <optional>

namespace kolvane {

LogEnd EndOf(const std::string& tail) {
  if (tail.empty()) return LogEnd::kWhole;
  switch (tail.back()) {
    case '\n': return LogEnd::kWhole;
    case '\r': return LogEnd::kCarriageReturn;
    case '\0': return LogEnd::kZeros;
    default: return LogEnd::kCutShort;
  }
}

LogEnd ReadLogEnd(IOFile& file, const FixedPath& path) {
  const std::optional<std::string> tail = file.ReadTail(path, kLogEndBytes);
  return tail ? EndOf(*tail) : LogEnd::kWhole;
}

const char* LineStartAfter(LogEnd end) {
  switch (end) {
    case LogEnd::kWhole: return "";
    // A log ending in "5\r" becomes "5\r\n": the torn line's own end is completed, with no blank
    // line added.
    case LogEnd::kCarriageReturn: return "\n";
    case LogEnd::kCutShort:
    case LogEnd::kZeros: return "\r\n";
  }
  return "";
}

wxString TornEndNews(const wxString& file, LogEnd end) {
  switch (end) {
    case LogEnd::kWhole: return wxString();
    case LogEnd::kCarriageReturn:
    case LogEnd::kCutShort:
      return wxString::Format(_("%s ended in a torn line; new lines start on a line of their own"), file);
    case LogEnd::kZeros:
      return wxString::Format(
          _("%s ended in zero bytes, as a power cut leaves a file; they stay, and new lines start on a line of "
            "their own"),
          file);
  }
  return wxString();
}

AppendResult LogAppender::Append(IOFile& file, const FixedPath& path, const char* text, std::size_t length) {
  if (end_looked_at_) return file.TryAppendText(text, path, length);
  const LogEnd end = ReadLogEnd(file, path);
  const std::string bytes = LineStartAfter(end) + std::string(text, length);
  const AppendResult result = file.TryAppendText(bytes.data(), path, bytes.size());
  // A failed write leaves both members alone, so the news is set only by the append that goes in.
  if (result == AppendResult::kWritten) {
    end_looked_at_ = true;
    torn_end_news_ = TornEndNews(wxFileName(path.text).GetFullName(), end);
  }
  return result;
}

}  // namespace kolvane
