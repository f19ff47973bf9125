#pragma once
// The files people and scripts read and write: their lines, and numbers
// always with a '.', whatever the locale, and never in an exponent form.
#include <wx/string.h>

#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

// `value` in its shortest plain decimal form that reads back as exactly
// `value` ("2.345", "0.5", "3100"); with `decimals` >= 0, rounded to that
// many decimals instead ("2.000").
std::string PlainNumber(double value, int decimals = -1);

// The number `text` is, all of it: digits with at most one '.' among or
// after them ("2.345", "3100", ".5"), an optional '-' ahead. Nothing for
// anything else (a ',', an exponent, "inf", a space, trailing text).
bool ReadPlainNumber(std::string_view text, double& value);

// The lines of `bytes`, each without its LF or CR LF; a last line without
// one counts too.
std::vector<std::string_view> TextLines(std::string_view bytes);

// A line of a "key = value" file that says something: its number (from 1)
// and its text without the spaces around it.
struct ContentLine {
  int number = 0;
  std::string_view text;
};
// The lines of a "key = value" file (Protection.txt, Network.txt) that say
// something: a UTF-8 byte-order mark (as Notepad writes) ignored, blank
// lines and '#' comment lines skipped.
std::vector<ContentLine> ContentLines(std::string_view bytes);

// `text` without the spaces and tabs around it.
std::string_view TrimmedText(std::string_view text);

// A line as the user is shown it in a problem text: UTF-8, or each byte a
// character when it is not; a long one cut short with an ellipsis.
wxString ShownLine(std::string_view line);

}  // namespace kolvane
