// Quitting while a log is held loses no reading: what the log cannot take
// by then is kept beside it, and the next start of either program puts it
// into the log, once, ahead of that run's own lines.
#include <gtest/gtest.h>

#include <wx/filename.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "captured_log.h"
#include "gated_files.h"
#include "measurement_logs.h"
#include "numbered_readings.h"
#include "reading_text.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using testing::CapturedLog;
using testing::GatedFiles;
using testing::Lines;
using testing::TheReading;
using testing::TempFolder;

// The runs of the programs on the test's data folder, each a process of
// its own: it runs from its start until it quits or is killed.
struct Runs {
  std::set<unsigned long> running;  // changed only while no run's thread is at work
  unsigned long last = 1000;
};

// A run's files: its process id, and the other runs' as the test knows
// them. Killed after `steps` calls that change a file (a write, a rename, a
// sync, a removal): from then on such calls do nothing, as a killed
// process's would not happen; `steps_done` names those that went through.
class RunFiles : public GatedFiles {
 public:
  explicit RunFiles(Runs& runs) : runs_(runs), id_(++runs.last) { runs_.running.insert(id_); }
  ~RunFiles() override { runs_.running.erase(id_); }
  unsigned long ProcessId() override { return id_; }
  bool ProcessRuns(unsigned long id) override { return runs_.running.count(id) > 0; }
  AppendResult TryAppendText(const char* text, const FixedPath& path, std::size_t length) override {
    if (!Step("append to " + Name(path))) return AppendResult::kHeld;
    return GatedFiles::TryAppendText(text, path, length);
  }
  Taken TakeFileAs(const FixedPath& from, const FixedPath& to) override {
    if (!Step("rename " + Name(from))) return Taken::kFailed;
    return GatedFiles::TakeFileAs(from, to);
  }
  AppendResult SyncFile(const FixedPath& path) override {
    if (!Step("sync " + Name(path))) return AppendResult::kHeld;
    return GatedFiles::SyncFile(path);
  }
  bool RemoveFile(const FixedPath& path) override { return Step("remove " + Name(path)) && GatedFiles::RemoveFile(path); }

  std::optional<std::size_t> steps;
  std::vector<std::string> steps_done;

 private:
  static std::string Name(const FixedPath& path) { return wxFileName(path.text).GetFullName().utf8_string(); }
  bool Step(const std::string& what) {
    if (steps && steps_done.size() >= *steps) {
      runs_.running.erase(id_);
      return false;
    }
    steps_done.push_back(what);
    return true;
  }
  Runs& runs_;
  const unsigned long id_;
};

// One run of a program: its logs on the test's data folder, over files
// whose logs the test holds and releases.
struct Program {
  Program(Runs& runs, const DataPaths& paths, bool held) : files(runs), logs(files, paths) { files.logs_held = held; }
  std::vector<wxString> Queue(int from, int to) {
    for (int n = from; n <= to; ++n) logs.Queue(0, TheReading(n));
    return logs.Flush().status;
  }
  RunFiles files;
  MeasurementLogs logs;
};

std::string Text(const std::vector<wxString>& news) {
  std::string out;
  for (const wxString& text : news) out += (out.empty() ? "" : " | ") + text.utf8_string();
  return out;
}

class KeptLinesTest : public ::testing::Test {
 protected:
  KeptLinesTest() { EXPECT_TRUE(TempFolder::MakeFolder(folder_ / "Output")); }
  std::string Log() const { return TempFolder::Read(folder_ / "Output/Output_1.txt"); }
  // The files the kept lines are in: those taken over (by the time they
  // were first taken) and the kept file.
  std::vector<std::string> KeptFiles() const {
    std::vector<std::string> names;
    IOFile file;
    for (const wxString& name : file.FileNamesStartingWith(wxString::FromUTF8(folder_ / "Output"), "Output_1.txt.waiting.")) {
      names.push_back(name.utf8_string());
    }
    std::sort(names.begin(), names.end());
    if (TempFolder::Exists(folder_ / "Output/Output_1.txt.waiting")) names.push_back("Output_1.txt.waiting");
    return names;
  }
  std::string Kept() const {
    std::string lines;
    for (const std::string& name : KeptFiles()) lines += TempFolder::Read(folder_ / ("Output/" + name));
    return lines;
  }

  Runs runs_;
  TempFolder folder_;
  const DataPaths paths_{wxString::FromUTF8(folder_.path())};
  CapturedLog errors_;
};

TEST_F(KeptLinesTest, LinesAHeldLogHasNotTakenAtQuitGoInOnceAtTheNextStartAheadOfItsOwn) {
  const struct {
    const char* what;
    int quits;            // runs that quit with the log held, 3 readings each
    bool held_at_start;   // the log is still held when the next run starts
    const char* at_start;  // the news of the next run's first flush
  } rows[] = {
      {"one quit, free at start", 1, false, "Output_1.txt: 3 readings kept at the last quit appended"},
      {"both programs quit", 2, false, "Output_1.txt: 6 readings kept at the last quit appended"},
      {"still held at start", 1, true, "Output_1.txt is held by another program; 3 readings waiting"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempFolder::Write(folder_ / "Output/Output_1.txt", "");
    const int kept = 3 * row.quits;
    for (int quit = 0; quit < row.quits; ++quit) {
      Program run(runs_, paths_, true);
      run.logs.Queue(0, TheReading(3 * quit + 1));
      run.logs.Flush();                                              // one line waits in the log
      for (int n = 3 * quit + 2; n <= 3 * quit + 3; ++n) run.logs.Queue(0, TheReading(n));  // two in the inbox
      run.logs.FlushAndKeep();
    }
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Kept(), Lines(1, kept)) << "the very lines of the log, in order";

    Program start(runs_, paths_, row.held_at_start);
    EXPECT_EQ(Text(start.logs.Flush().status), row.at_start);
    EXPECT_FALSE(TempFolder::Exists(folder_ / "Output/Output_1.txt.waiting"));
    EXPECT_EQ(Kept(), row.held_at_start ? Lines(1, kept) : "") << "on the disk while the log is held";
    start.files.logs_held = false;
    start.Queue(kept + 1, kept + 1);
    EXPECT_EQ(Log(), Lines(1, kept + 1)) << "the kept lines first, then the run's own";
    start.logs.FlushAndKeep();
    EXPECT_EQ(KeptFiles(), std::vector<std::string>{});

    Program again(runs_, paths_, false);
    EXPECT_EQ(Text(again.logs.Flush().status), "");
    EXPECT_EQ(Log(), Lines(1, kept + 1)) << "a second start appends nothing again";
  }
  EXPECT_TRUE(errors_.Errors().empty()) << errors_.Errors()[0];
}

TEST_F(KeptLinesTest, LinesThatCannotBeKeptEitherAreGivenUpAndCounted) {
  // A folder where the kept lines' file would go: it cannot be appended to.
  ASSERT_TRUE(TempFolder::MakeFolder(folder_ / "Output/Output_1.txt.waiting"));
  {
    Program run(runs_, paths_, true);
    run.Queue(1, 2);
    run.logs.Queue(0, TheReading(3));
    run.logs.FlushAndKeep();
  }
  const std::vector<std::string> errors = errors_.Errors();
  ASSERT_FALSE(errors.empty());
  const std::string& given_up = errors.back();
  EXPECT_EQ(given_up.rfind("Output_1.txt: 3 readings given up at quit; ", 0), 0u) << given_up;
  const std::string end = "Output_1.txt.waiting could not be written";
  EXPECT_EQ(given_up.substr(given_up.size() - std::min(given_up.size(), end.size())), end) << given_up;
}

// The panel and the monitor starting at the same moment: the kept lines go
// into the log once, whichever takes them.
TEST_F(KeptLinesTest, TwoProgramsStartingAtOnceAppendTheKeptLinesOnce) {
  for (int round = 0; round < 20; ++round) {
    TempFolder::Write(folder_ / "Output/Output_1.txt", "");
    TempFolder::Write(folder_ / "Output/Output_1.txt.waiting", Lines(1, 50));
    Program one(runs_, paths_, false);
    Program two(runs_, paths_, false);
    std::thread other([&] { two.logs.Flush(); });
    one.logs.Flush();
    other.join();
    wxLog::FlushActive();  // what the other thread logged, into errors_
    ASSERT_EQ(Log(), Lines(1, 50)) << "round " << round;
    ASSERT_TRUE(errors_.Errors().empty()) << "round " << round << ": " << errors_.Errors()[0];
  }
}

// A power cut after a quit kept lines can leave zero bytes in the kept
// file, from a block's start (inside a line as often as not), and the next
// quit's lines follow on a line of their own: the next start puts the
// readings into the log, never the zeros.
TEST_F(KeptLinesTest, ZeroBytesAPowerCutLeftInTheKeptLinesDoNotGoIntoTheLog) {
  const std::string zeros(512, '\0');
  const std::string line_2 = Lines(2, 2);
  const struct {
    const char* what;
    std::string kept;
    std::string log;
  } cases[] = {
      {"after whole lines", Lines(1, 2) + zeros, Lines(1, 3)},
      {"inside a line", Lines(1, 1) + line_2.substr(0, 3) + zeros, Lines(1, 1) + line_2.substr(0, 3) + "\r\n" + Lines(3, 3)},
      {"zeros alone", zeros, Lines(3, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder::Write(folder_ / "Output/Output_1.txt", "");
    TempFolder::Write(folder_ / "Output/Output_1.txt.waiting", c.kept);
    {
      Program run(runs_, paths_, true);
      run.logs.Queue(0, TheReading(3));
      run.logs.FlushAndKeep();
    }
    Program next(runs_, paths_, false);
    next.logs.Flush();
    EXPECT_EQ(Log(), c.log);
  }
}

// A run killed after any step of taking kept lines over (the take-over,
// the log's size recorded, the lines written, the log synced, the file
// removed), then another run that quits with the log held (and takes the
// killed run's file over first), then a start: every kept line is in the
// log once, oldest first, and no file of them is left.
TEST_F(KeptLinesTest, ARunKilledAtAnyStepOfTakingKeptLinesLosesNoneAndTheNextStartsPutNoneInTwice) {
  const auto keep = [this](int from, int to) {
    Program run(runs_, paths_, true);
    for (int n = from; n <= to; ++n) run.logs.Queue(0, TheReading(n));
    run.logs.FlushAndKeep();
  };
  // What the killed run does: starts while the log is held, and puts the
  // kept lines in once it is not, then a line of its own (50).
  const auto taking = [this](std::optional<std::size_t> steps) {
    Program run(runs_, paths_, true);
    run.files.steps = steps;
    run.logs.Flush();
    run.files.logs_held = false;
    run.Queue(50, 50);
    return run.files.steps_done;
  };
  TempFolder::Write(folder_ / "Output/Output_1.txt", "");
  keep(1, 3);
  const std::vector<std::string> steps = taking(std::nullopt);
  ASSERT_GE(steps.size(), 5u) << "take over, record the log's size, write, sync, remove";
  ASSERT_EQ(Log(), Lines(1, 3) + Lines(50, 50));
  for (std::size_t killed_after = 0; killed_after <= steps.size(); ++killed_after) {
    SCOPED_TRACE(killed_after == 0 ? "killed at once" : "killed after: " + steps[killed_after - 1]);
    TempFolder::Write(folder_ / "Output/Output_1.txt", "");
    keep(1, 3);
    taking(killed_after);
    keep(60, 60);  // a run that quits while the log is held
    Program start(runs_, paths_, false);
    start.Queue(70, 70);
    std::string log = Log();
    const std::string own = Lines(50, 50);
    const std::size_t at = log.find(own);
    if (at != std::string::npos) log.erase(at, own.size());  // the killed run's own line, if it went in
    EXPECT_EQ(log, Lines(1, 3) + Lines(60, 60) + Lines(70, 70));
    start.logs.FlushAndKeep();
    EXPECT_EQ(KeptFiles(), std::vector<std::string>{});
  }
}

// A run's file of lines taken over is its own while it runs: a start
// beside it leaves it, and the run puts the lines in once the log takes
// them.
TEST_F(KeptLinesTest, AStartBesideARunLeavesTheLinesThatRunTookOver) {
  TempFolder::Write(folder_ / "Output/Output_1.txt", "");
  {
    Program quit(runs_, paths_, true);
    quit.Queue(1, 3);
    quit.logs.FlushAndKeep();
  }
  Program first(runs_, paths_, true);
  first.logs.Flush();
  Program second(runs_, paths_, false);
  second.Queue(10, 10);
  EXPECT_EQ(Log(), Lines(10, 10));
  EXPECT_EQ(Kept(), Lines(1, 3));
  first.files.logs_held = false;
  first.Queue(4, 4);
  EXPECT_EQ(Log(), Lines(10, 10) + Lines(1, 4));
  EXPECT_EQ(KeptFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kolvane
