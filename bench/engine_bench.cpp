// Google Benchmark: the engine's read tick, the settings poll tick against
// bare POSIX reads of the same two files, one log append to an empty and
// to a 1 GiB log, and one log append with and without its sync to the disk,
// in a folder under /tmp and one under the folder given by
// KOLVANE_BENCH_DISK_FOLDER (skipped when that is not set). Instructions per tick come from tick_instructions (under
// callgrind), as this machine has no hardware counters for perf.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <string>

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

// The line the append benchmarks append: 1.500 mA, 1500 V, status 3.
std::string TheLine() {
  char line[kMeasurementLineCapacity];
  Reading reading;
  reading.current_counts = 1500;
  reading.voltage = 1500;
  reading.status = 3;
  return std::string(line, FormatMeasurementLine(line, reading));
}

// One measurement line appended to a log that starts empty, or holds 1 GiB
// (sparse).
void BM_AppendLine(benchmark::State& state) {
  BenchRig rig;
  const FixedPath path = rig.paths().LogFile(0);
  const int fd = open(path.native.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (ftruncate(fd, state.range(0)) != 0) state.SkipWithError("cannot size the log");
  close(fd);
  const std::string line = TheLine();
  IOFile log;
  for (auto _ : state) benchmark::DoNotOptimize(log.AppendText(line.data(), path, line.size()));
}
BENCHMARK(BM_AppendLine)->Arg(0)->Arg(1LL << 30)->ArgName("log_bytes");

// One measurement line appended, each followed by the log's sync
// (IOFile::SyncFile: fdatasync) when `state.range(0)`, as when every
// append were synced; each log is synced at most every 0.5 s, on a thread
// of the disk's own (LogSync). In a
// log under /tmp (range 1: 0), or under KOLVANE_BENCH_DISK_FOLDER (1).
void BM_AppendLineSynced(benchmark::State& state) {
  const char* disk = std::getenv("KOLVANE_BENCH_DISK_FOLDER");
  if (state.range(1) == 1 && !disk) {
    state.SkipWithError("KOLVANE_BENCH_DISK_FOLDER is not set");
    return;
  }
  char pattern[4096];
  std::snprintf(pattern, sizeof pattern, "%s/kolvane-bench.XXXXXX", state.range(1) == 1 ? disk : "/tmp");
  if (!mkdtemp(pattern)) {
    state.SkipWithError("cannot make a folder");
    return;
  }
  const std::string folder = pattern;
  const FixedPath path = MakeFixedPath(wxString::FromUTF8(folder + "/Output_1.txt"));
  const std::string line = TheLine();
  IOFile log;
  const bool sync = state.range(0) != 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(log.AppendText(line.data(), path, line.size()));
    if (sync) benchmark::DoNotOptimize(log.SyncFile(path));
  }
  unlink(path.native.c_str());
  rmdir(folder.c_str());
}
BENCHMARK(BM_AppendLineSynced)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"synced", "disk_folder"});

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
