// Google Benchmark: the engine's read tick, the settings poll tick against
// bare POSIX reads of the same two files, and one log append to an empty and
// to a 1 GiB log. Instructions per tick come from tick_instructions (under
// callgrind), as this machine has no hardware counters for perf.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench_rig.h"
#include "io_file.h"
#include "reading_text.h"

namespace kolvane::bench {
namespace {

void BM_ReadTick(benchmark::State& state) {
  BenchRig rig;
  rig.engine().UsbGo();
  for (auto _ : state) rig.engine().UsbRead();  // 'R' to both, both shown and logged
}
BENCHMARK(BM_ReadTick);

void BM_PollTick(benchmark::State& state) {
  BenchRig rig;
  for (auto _ : state) rig.PollSettings();  // both files hold 'C': nothing to do
}
BENCHMARK(BM_PollTick);

// The least any poll can do: open, read and close both files.
void BM_BarePosixSettingsReads(benchmark::State& state) {
  BenchRig rig;
  const std::string paths[2] = {rig.folder() + "/Settings_1.txt", rig.folder() + "/Settings_2.txt"};
  char data[619];
  for (auto _ : state) {
    for (const std::string& path : paths) {
      const int fd = open(path.c_str(), O_RDONLY);
      benchmark::DoNotOptimize(read(fd, data, sizeof data));
      close(fd);
    }
  }
}
BENCHMARK(BM_BarePosixSettingsReads);

// One measurement line appended to a log that starts empty, or holds 1 GiB
// (sparse).
void BM_AppendLine(benchmark::State& state) {
  BenchRig rig;
  const FixedPath path = rig.paths().LogFile(0);
  const int fd = open(path.native.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (ftruncate(fd, state.range(0)) != 0) state.SkipWithError("cannot size the log");
  close(fd);
  char line[kMeasurementLineCapacity];
  Reading reading;
  reading.current_counts = 1500;
  reading.voltage = 1500;
  reading.status = 3;
  const std::size_t length = FormatMeasurementLine(line, reading);
  IOFile log;
  for (auto _ : state) benchmark::DoNotOptimize(log.AppendText(line, path, length));
}
BENCHMARK(BM_AppendLine)->Arg(0)->Arg(1LL << 30)->ArgName("log_bytes");

}  // namespace
}  // namespace kolvane::bench

int main(int argc, char** argv) {
  wxInitializer wx(argc, argv);
  if (!wx.IsOk()) return 2;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
