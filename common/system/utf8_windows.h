#pragma once
// Text the Windows calls give as UTF-16, in UTF-8 for the rest of the code.
#include <string>

namespace kolvane {

// `text` ends with a null character; a null pointer or empty text gives "".
std::string Utf8(const wchar_t* text);

}  // namespace kolvane
