// The native form of a path on Windows: the UTF-16 string the wide file
// calls (CreateFileW) take.
#include "data_paths.h"

namespace kolvane {

FixedPath MakeFixedPath(const wxString& text) { return {text, text.ToStdWstring()}; }

}  // namespace kolvane
