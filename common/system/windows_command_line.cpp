/*
 * Builds the line argument by argument; QuotedArgument holds backslashes back until the next
 * character shows whether they need doubling.
 */
#include "windows_command_line.h"

namespace kolvane {
namespace {

wxString QuotedArgument(const wxString& argument) {
  // An empty argument is quoted too, or it would vanish from the line.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == wxString::npos) return argument;
  wxString quoted = "\"";
  std::size_t backslashes = 0;
  for (const wxUniChar c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(2 * backslashes, '\\');  // before the closing quote
  return quoted + "\"";
}

}  // namespace

wxString WindowsCommandLine(const std::vector<wxString>& argv) {
  wxString line;
  for (const wxString& argument : argv) {
    if (!line.empty()) line += ' ';
    line += QuotedArgument(argument);
  }
  return line;
}

}  // namespace kolvane
