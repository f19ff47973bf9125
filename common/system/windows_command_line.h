#pragma once
// The Windows command line that gives a program exactly the arguments
// given, as Windows programs split their command line (CommandLineToArgvW,
// the C runtime): each argument that needs it in double quotes, a quote in
// it escaped with a backslash, and backslashes doubled where they come
// before a quote, the closing one included ("C:\Output\" would otherwise
// end in a quote, not a backslash).
#include <wx/string.h>

#include <vector>

namespace kolvane {

wxString WindowsCommandLine(const std::vector<wxString>& argv);

}  // namespace kolvane
