// Stands in for hh or Notepad in the tests: writes the arguments it was
// given, split from its command line as the C runtime splits them, to
// <its own path less ".exe">.argv as "N|first|second|" in UTF-8, and ends
// with the number in <...>.status (0 when there is none).
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (!args || length == 0 || length >= MAX_PATH) return 100;
  std::string base = Utf8(self);
  base.erase(base.size() - 4);  // ".exe"
  std::string record = std::to_string(count - 1) + "|";
  for (int i = 1; i < count; ++i) record += Utf8(args[i]) + "|";
  LocalFree(args);
  int status = 0;
  std::ifstream(base + ".status") >> status;
  std::ofstream(base + ".argv", std::ios::binary | std::ios::trunc) << record;
  return status;
}
