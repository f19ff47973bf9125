#pragma once
// One measurement line appended as the programs append it, to a path given as
// the tests hold it (UTF-8).
#include <wx/string.h>

#include <cstddef>
#include <string>

#include "io_file.h"

namespace kolvane::testing {

inline std::size_t Append(const std::string& path, const wxString& line) {
  const wxScopedCharBuffer bytes = line.ToAscii();
  return IOFile().AppendText(bytes.data(), wxString::FromUTF8(path), bytes.length());
}

}  // namespace kolvane::testing
