/*
 * Reads and writes text without regard to the locale. TextLines splits bytes into lines, and
 * ContentLines trims and filters those while keeping their numbers. The views returned point into
 * the caller's bytes, which must outlive them.
 */
#include "plain_text.h"

#include <charconv>
#include <system_error>

namespace kolvane {

std::string PlainNumber(double value, int decimals) {
  if (value == 0) value = 0;  // no "-0"
  char text[400];             // room for the longest double in plain form
  const std::to_chars_result end =
      decimals < 0 ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                   : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // to_chars writes no terminating zero, so the end pointer gives the length.
  return std::string(text, end.ptr);
}

bool ReadPlainNumber(std::string_view text, double& value) {
  // from_chars takes "inf" and "nan" too: only digits and one '.' pass here.
  bool digit = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (!(c == '.' || (c == '-' && i == 0))) {
      return false;
    }
  }
  // Refuses text with no digit at all, such as "", "-" or ".".
  if (!digit) return false;
  const char* const first = text.data();
  const char* const last = first + text.size();
  const std::from_chars_result read = std::from_chars(first, last, value, std::chars_format::fixed);
  // The loop lets a second '.' through. For "1.2.3" from_chars stops after "1.2", short of the
  // end, so the text is refused although value was already written: use value only on true.
  return read.ec == std::errc() && read.ptr == last;
}

std::vector<std::string_view> TextLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A final LF adds no empty line: "a\n" gives just "a".
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

std::vector<ContentLine> ContentLines(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::vector<ContentLine> lines;
  int number = 0;
  for (const std::string_view line : TextLines(bytes)) {
    // Counted before the filter, so that skipped lines keep the numbers in step with an editor's.
    ++number;
    const std::string_view content = TrimmedText(line);
    if (!content.empty() && content.front() != '#') lines.push_back({number, content});
  }
  return lines;
}

std::string_view TrimmedText(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string_view();
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

wxString ShownLine(std::string_view line) {
  constexpr std::size_t kLongest = 80;
  const bool cut = line.size() > kLongest;
  if (cut) line = line.substr(0, kLongest);
  wxString text = wxString::FromUTF8(line.data(), line.size());
  // FromUTF8 gives an empty string for bytes that are not valid UTF-8.
  if (text.empty() && !line.empty()) text = wxString::From8BitData(line.data(), line.size());
  return cut ? text + wxString::FromUTF8("\xE2\x80\xA6") : text;
}

}  // namespace kolvane
