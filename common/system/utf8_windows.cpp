/*
 * Measures first and writes second, so the string is allocated once at its full size, the ending
 * null included.
 */
#include "utf8_windows.h"

#include <windows.h>

namespace kolvane {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // 1 is the null alone, 0 a failed conversion.
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size - 1));
  return out;
}

}  // namespace kolvane
