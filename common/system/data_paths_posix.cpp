// The native form of a path on POSIX: its bytes, in the file-name encoding
// wx uses for the system's file calls.
#include "data_paths.h"

namespace kolvane {

FixedPath MakeFixedPath(const wxString& text) {
  return {text, std::string(static_cast<const char*>(text.fn_str()))};
}

}  // namespace kolvane
