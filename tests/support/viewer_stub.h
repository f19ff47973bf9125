#pragma once
// A stand-in for the help viewer or the text editor: records the arguments
// it was given, as "N|first|second|", and ends with a chosen status. On
// Linux a shell script; on Windows a copy of argv_recorder.exe, which splits
// its command line as every Windows program's C runtime does.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace kolvane::testing {

struct ViewerStub {
  std::string program;  // its path
  std::string record;   // where it writes its arguments
};

inline ViewerStub MakeViewerStub(const TempFolder& folder, int status) {
#ifdef _WIN32
  ViewerStub stub{folder / "viewer.exe", folder / "viewer.argv"};
  std::filesystem::copy_file(KOLVANE_ARGV_RECORDER, stub.program);
  TempFolder::Write(folder / "viewer.status", std::to_string(status));
#else
  ViewerStub stub{folder / "viewer", folder / "viewer.argv"};
  TempFolder::Write(stub.program, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + stub.record +
                                      "'\nexit " + std::to_string(status) + "\n");
  chmod(stub.program.c_str(), 0755);
#endif
  return stub;
}

}  // namespace kolvane::testing
