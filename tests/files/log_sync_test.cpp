// The measurement logs' lines reach the disk within a second of going in:
// at once when the log's last sync is old enough, else on the next tick,
// and not with every append when readings come fast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_log.h"
#include "measurement_logs.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using std::chrono::milliseconds;
using testing::CapturedLog;
using testing::TempFolder;

// The system's files, keeping the name of each file synced.
class SyncedFiles : public IOFile {
 public:
  AppendResult SyncFile(const FixedPath& path) override {
    synced.push_back(path.text.AfterLast('/').AfterLast('\\').utf8_string());
    return IOFile::SyncFile(path);
  }
  std::vector<std::string> synced;
};

TEST(LogSync, LinesAreSyncedWithinASecondWithoutMoreReadingsAndNotWithEveryAppend) {
  TempFolder folder;
  CapturedLog errors;
  ASSERT_TRUE(TempFolder::MakeFolder(folder / "Output"));
  SyncedFiles files;
  const LogSync::Clock::time_point start = LogSync::Clock::now();
  LogSync::Clock::time_point now = start;
  MeasurementLogs logs(files, DataPaths(wxString::FromUTF8(folder.path())), [&now] { return now; });
  const auto reading = [&logs] {
    logs.Queue(0, Reading());
    logs.Flush();
  };
  enum class Step { kReading, kTick };  // the tick: the settings timer's, every 500 ms
  const struct {
    int at_ms;
    Step step;
    std::vector<std::string> synced;  // by this step
  } steps[] = {
      {0, Step::kReading, {"Output_1.txt"}},  // the first lines at once
      {200, Step::kReading, {}},              // the last sync is 0.2 s old
      {500, Step::kTick, {"Output_1.txt"}},   // no line waits for more to come
      {1000, Step::kTick, {}},                // nothing new went in
      {1100, Step::kReading, {"Output_1.txt"}},  // the last sync is 0.6 s old
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.at_ms);
    now = start + milliseconds(step.at_ms);
    files.synced.clear();
    if (step.step == Step::kReading) {
      reading();
    } else {
      logs.SyncWritten();
    }
    EXPECT_EQ(files.synced, step.synced);
  }

  // A second of readings at 100 a second, then the ticks: a sync every
  // half second, and the last lines within a second all the same.
  files.synced.clear();
  for (int n = 0; n < 100; ++n) {
    now = start + milliseconds(2000 + 10 * n);
    reading();
  }
  EXPECT_EQ(files.synced.size(), 2u) << "at 2.0 s and at 2.5 s";
  now = start + milliseconds(3000);
  logs.SyncWritten();
  EXPECT_EQ(files.synced.size(), 3u) << "the lines after 2.5 s";
  EXPECT_TRUE(errors.Errors().empty()) << errors.Errors()[0];
}

}  // namespace
}  // namespace kolvane
