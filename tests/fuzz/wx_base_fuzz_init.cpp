// libFuzzer's start for a fuzzer of code that uses wx base: the library
// initialised once, and its log (message boxes or stderr) kept quiet.
#include <wx/init.h>
#include <wx/log.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static wxInitializer wx;
  wxLog::EnableLogging(false);
  return 0;
}
