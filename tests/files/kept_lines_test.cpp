// Quitting while a log is held loses no reading: what the log cannot take
// by then is kept beside it, and the next start of either program puts it
// into the log, once, ahead of that run's own lines.
#include <gtest/gtest.h>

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

// One run of a program: its logs on the test's data folder, over files
// whose logs the test holds and releases.
struct Program {
  explicit Program(const DataPaths& paths, bool held) : logs(files, paths) { files.logs_held = held; }
  std::vector<wxString> Queue(int from, int to) {
    for (int n = from; n <= to; ++n) logs.Queue(0, TheReading(n));
    return logs.Flush().status;
  }
  GatedFiles files;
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
  std::string Kept() const { return TempFolder::Read(folder_ / "Output/Output_1.txt.waiting"); }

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
      Program run(paths_, true);
      run.logs.Queue(0, TheReading(3 * quit + 1));
      run.logs.Flush();                                              // one line waits in the log
      for (int n = 3 * quit + 2; n <= 3 * quit + 3; ++n) run.logs.Queue(0, TheReading(n));  // two in the inbox
      run.logs.FlushAndKeep();
    }
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Kept(), Lines(1, kept)) << "the very lines of the log, in order";

    Program start(paths_, row.held_at_start);
    EXPECT_EQ(Text(start.logs.Flush().status), row.at_start);
    EXPECT_FALSE(TempFolder::Exists(folder_ / "Output/Output_1.txt.waiting"));
    start.files.logs_held = false;
    start.Queue(kept + 1, kept + 1);
    EXPECT_EQ(Log(), Lines(1, kept + 1)) << "the kept lines first, then the run's own";
    start.logs.FlushAndKeep();
    EXPECT_FALSE(TempFolder::Exists(folder_ / "Output/Output_1.txt.waiting"));

    Program again(paths_, false);
    EXPECT_EQ(Text(again.logs.Flush().status), "");
    EXPECT_EQ(Log(), Lines(1, kept + 1)) << "a second start appends nothing again";
  }
  EXPECT_TRUE(errors_.Errors().empty()) << errors_.Errors()[0];
}

TEST_F(KeptLinesTest, LinesThatCannotBeKeptEitherAreGivenUpAndCounted) {
  // A folder where the kept lines' file would go: it cannot be appended to.
  ASSERT_TRUE(TempFolder::MakeFolder(folder_ / "Output/Output_1.txt.waiting"));
  {
    Program run(paths_, true);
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
    Program one(paths_, false);
    Program two(paths_, false);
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
      Program run(paths_, true);
      run.logs.Queue(0, TheReading(3));
      run.logs.FlushAndKeep();
    }
    Program next(paths_, false);
    next.logs.Flush();
    EXPECT_EQ(Log(), c.log);
  }
}

}  // namespace
}  // namespace kolvane
