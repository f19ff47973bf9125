// libFuzzer target: any bytes as a settings file. Built with AddressSanitizer,
// so a read or write outside the reader's buffers ends the run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "io_file.h"

namespace {

std::string SettingsPath() {
  static const std::string path = "/tmp/kolvane-fuzz-settings-" + std::to_string(getpid());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(SettingsPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const kolvane::SettingsRecord r =
      kolvane::IOFile().ReadSettings(wxString::FromUTF8(SettingsPath())).value_or(kolvane::SettingsRecord{});
  // The values are used, so nothing is optimised away.
  return (r.command + r.voltage + r.polarity) == -1;
}
