// Instructions per read tick and per poll tick, counted by callgrind: only
// the ticks themselves are instrumented (run it through bench/instructions.sh).
// Usage: valgrind --tool=callgrind --instr-atstart=no tick_instructions read|poll
#include <valgrind/callgrind.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>

#include "bench_rig.h"

int main(int argc, char** argv) {
  wxInitializer wx(argc, argv);
  if (!wx.IsOk() || argc != 2) return 2;
  const bool read = std::strcmp(argv[1], "read") == 0;
  kolvane::bench::BenchRig rig;
  rig.engine().UsbGo();
  constexpr int kWarmUp = 10, kTicks = 1000;
  for (int i = 0; i < kWarmUp; ++i) read ? rig.engine().UsbRead() : rig.PollSettings();
  CALLGRIND_ZERO_STATS;
  CALLGRIND_START_INSTRUMENTATION;
  for (int i = 0; i < kTicks; ++i) read ? rig.engine().UsbRead() : rig.PollSettings();
  CALLGRIND_STOP_INSTRUMENTATION;
  CALLGRIND_DUMP_STATS_AT("ticks");
  std::printf("%d ticks\n", kTicks);
  return 0;
}
