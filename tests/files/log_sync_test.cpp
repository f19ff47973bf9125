// The files that took lines are synced once each by the disk's thread's
// call, however many lines went in; a file another program holds is tried
// again on the next call; a file nothing went into is never synced.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "captured_log.h"
#include "event_log.h"
#include "measurement_logs.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using testing::CapturedLog;
using testing::TempFolder;

// The system's files, keeping the name of each file synced; the names in
// `held` are held by another program at the next sync.
class SyncedFiles : public IOFile {
 public:
  AppendResult SyncFile(const FixedPath& path) override {
    const std::string name = path.text.AfterLast('/').AfterLast('\\').utf8_string();
    synced.push_back(name);
    if (held == name) {
      held.clear();
      return AppendResult::kHeld;
    }
    return IOFile::SyncFile(path);
  }
  std::vector<std::string> synced;
  std::string held;
};

TEST(LogSync, EachFileThatTookLinesIsSyncedOnceACallAndAHeldOneAgainOnTheNext) {
  TempFolder folder;
  CapturedLog errors;
  ASSERT_TRUE(TempFolder::MakeFolder(folder / "Output"));
  SyncedFiles files;
  LogSync sync(files);
  const DataPaths paths(wxString::FromUTF8(folder.path()));
  MeasurementLogs logs(files, paths, &sync);
  EventLog events(files, paths.EventLogFile());
  events.SyncThrough(&sync);
  const auto readings = [&logs](int channel, int count) {
    for (int n = 0; n < count; ++n) logs.Queue(channel, Reading());
    logs.Flush();
  };

  const struct {
    const char* what;
    std::function<void()> before;
    std::string held;
    std::vector<std::string> synced;
  } steps[] = {
      {"nothing went in", [] {}, "", {}},
      {"100 readings in 10 flushes", [&] { for (int n = 0; n < 10; ++n) readings(0, 10); }, "", {"Output_1.txt"}},
      {"nothing new", [] {}, "", {}},
      {"both logs and an event",
       [&] {
         readings(0, 1);
         readings(1, 1);
         events.Add(WallClock::now(), "HV 1: trip acknowledged");
         events.Flush();
       },
       "Output_2.txt",
       {"Output_1.txt", "Output_2.txt", "Events.txt"}},
      {"the held one again", [] {}, "", {"Output_2.txt"}},
      {"done", [] {}, "", {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    files.synced.clear();
    files.held = step.held;
    sync.SyncWritten();
    EXPECT_EQ(files.synced, step.synced);
  }
  EXPECT_TRUE(errors.Errors().empty()) << errors.Errors()[0];
}

// Lines kept at a quit that went into a log stay in the file taken over
// until the disk's thread has synced the log: not while the log is held.
TEST(LogSync, AFileTakenOverGoesOnlyOnceItsLogIsSynced) {
  TempFolder folder;
  CapturedLog errors;
  ASSERT_TRUE(TempFolder::MakeFolder(folder / "Output"));
  TempFolder::Write(folder / "Output/Output_1.txt", "");
  TempFolder::Write(folder / "Output/Output_1.txt.waiting", "1\t1\t3\r\n");
  SyncedFiles files;
  LogSync sync(files);
  const DataPaths paths(wxString::FromUTF8(folder.path()));
  MeasurementLogs logs(files, paths, &sync);
  logs.Flush();
  const auto kept_files = [&folder, &files] {
    return files.FileNamesStartingWith(wxString::FromUTF8(folder / "Output"), "Output_1.txt.waiting").size();
  };
  EXPECT_EQ(TempFolder::Read(folder / "Output/Output_1.txt"), "1\t1\t3\r\n");
  EXPECT_EQ(kept_files(), 1u) << "in the log, not yet on the disk";
  files.held = "Output_1.txt";
  sync.SyncWritten();
  EXPECT_EQ(kept_files(), 1u) << "the log held at its sync";
  sync.SyncWritten();
  EXPECT_EQ(files.synced, (std::vector<std::string>{"Output_1.txt", "Output_1.txt"}));
  EXPECT_EQ(kept_files(), 0u);
  EXPECT_TRUE(errors.Errors().empty()) << errors.Errors()[0];
}

}  // namespace
}  // namespace kolvane
