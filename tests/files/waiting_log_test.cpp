// A log that cannot take lines for a while loses none: first against a log
// the test holds and releases at will, then against the system's own files
// (Windows: held open without write sharing, as a spreadsheet holds it;
// Linux: a full file system).
#include "waiting_log.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <deque>
#include <string>
#include <vector>

#include "captured_log.h"
#include "held_log.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using testing::CapturedLog;
using testing::HeldLog;
using testing::TempFolder;

std::string Line(int n) { return std::to_string(n) + "\t" + std::to_string(n) + "\t3\r\n"; }
std::string Lines(int from, int to) {
  std::string out;
  for (int n = from; n <= to; ++n) out += Line(n);
  return out;
}

class WaitingLogTest : public ::testing::Test {
 protected:
  wxString Append(WaitingLog& log, int n) {
    const std::string line = Line(n);
    return log.Append(path_, line.data(), line.size());
  }
  const FixedPath path_ = MakeFixedPath("/lab/Output/Output_1.txt");
  HeldLog file_;
};

TEST_F(WaitingLogTest, LinesWaitWhileTheLogIsHeldAndGoInInOrderOnceItIsNot) {
  const struct {
    AppendResult reason;
    const char* while_held;  // the status text after the third line
  } rows[] = {
      {AppendResult::kHeld, "Output_1.txt is held by another program; 3 readings waiting"},
      {AppendResult::kDiskFull, "Output_1.txt: the disk is full; 3 readings waiting"},
  };
  for (const auto& row : rows) {
    HeldLog file;
    WaitingLog log(file);
    const std::string first = Line(1);
    EXPECT_EQ(log.Append(path_, first.data(), first.size()), "");
    file.state = row.reason;
    wxString news;
    for (int n = 2; n <= 4; ++n) {
      const std::string line = Line(n);
      news = log.Append(path_, line.data(), line.size());
    }
    EXPECT_EQ(news, row.while_held);
    EXPECT_EQ(file.bytes, Line(1));
    file.state = AppendResult::kWritten;
    const std::string fifth = Line(5);
    EXPECT_EQ(log.Append(path_, fifth.data(), fifth.size()), "Output_1.txt takes readings again; 4 appended");
    EXPECT_EQ(file.bytes, Lines(1, 5)) << "every line, in order";
    const std::string sixth = Line(6);
    EXPECT_EQ(log.Append(path_, sixth.data(), sixth.size()), "") << "nothing more to say";
    EXPECT_EQ(file.bytes, Lines(1, 6));
  }
}

TEST_F(WaitingLogTest, OnlyWhenTheBoundIsReachedAreTheOldestLinesGivenUpAndCounted) {
  WaitingLog log(file_, 3);
  file_.state = AppendResult::kHeld;
  for (int n = 1; n <= 3; ++n) Append(log, n);
  EXPECT_EQ(Append(log, 4), "Output_1.txt is held by another program; 3 waiting, 1 given up");
  EXPECT_EQ(Append(log, 5), "Output_1.txt is held by another program; 3 waiting, 2 given up");
  file_.state = AppendResult::kWritten;
  EXPECT_EQ(Append(log, 6), "Output_1.txt takes readings again; 4 appended, 2 given up");
  EXPECT_EQ(file_.bytes, Lines(3, 6));
  EXPECT_EQ(Append(log, 7), "");
}

TEST_F(WaitingLogTest, ADaysBacklogGoesInOverSeveralAppendsNeverAllInOne) {
  WaitingLog log(file_);
  file_.state = AppendResult::kHeld;
  const int backlog = static_cast<int>(kWaitingLinesLimit);
  for (int n = 1; n <= backlog; ++n) Append(log, n);
  EXPECT_EQ(log.waiting(), kWaitingLinesLimit) << "a day of readings is kept whole";
  file_.state = AppendResult::kWritten;
  int n = backlog;
  const wxString first = Append(log, ++n);
  EXPECT_TRUE(first.StartsWith("Output_1.txt takes readings again; ")) << first;
  EXPECT_TRUE(first.Contains(" waiting")) << first;
  EXPECT_LT(file_.bytes.size(), 2 * kWaitingBytesPerAppend) << "one line and one batch";
  while (log.waiting() > 0 && n < 3 * backlog) Append(log, ++n);
  EXPECT_EQ(file_.bytes, Lines(1, n)) << "every line, in order";
}

// Whatever the failure a batch of waiting lines meets, none of them is
// lost: they wait, the news counts them, and only past the bound are the
// oldest given up, counted too.
TEST_F(WaitingLogTest, ABatchOfWaitingLinesThatMeetsAnyFailureWaitsAndEveryLineGivenUpIsCounted) {
  const struct {
    AppendResult failure;
    const char* news;             // the batch refused
    const char* news_past_bound;  // one line more, still refused
  } rows[] = {
      {AppendResult::kHeld, "Output_1.txt is held by another program; 3600 readings waiting",
       "Output_1.txt is held by another program; 3600 waiting, 1 given up"},
      {AppendResult::kDiskFull, "Output_1.txt: the disk is full; 3600 readings waiting",
       "Output_1.txt: the disk is full; 3600 readings waiting, 1 given up"},
      // Reported by the file layer itself (e.g. ERROR_ACCESS_DENIED while a
      // spreadsheet saves over the log); it may pass all the same.
      {AppendResult::kFailed, "Output_1.txt cannot be written; 3600 readings waiting",
       "Output_1.txt cannot be written; 3600 waiting, 1 given up"},
  };
  for (const auto& row : rows) {
    HeldLog file;
    WaitingLog log(file, 3600);
    file.state = AppendResult::kHeld;
    for (int n = 1; n <= 3600; ++n) Append(log, n);
    // The oldest line alone goes in; the batch of the 3,600 others fails.
    file.next = {AppendResult::kWritten, row.failure};
    file.state = row.failure;
    EXPECT_EQ(Append(log, 3601), row.news);
    EXPECT_EQ(log.waiting(), 3600u);
    EXPECT_EQ(file.bytes, Line(1));
    EXPECT_EQ(Append(log, 3602), row.news_past_bound) << "line 2 given up, and counted";
    file.state = AppendResult::kWritten;
    EXPECT_EQ(Append(log, 3603), "Output_1.txt takes readings again; 3602 appended, 1 given up");
    EXPECT_EQ(file.bytes, Line(1) + Lines(3, 3603)) << "every other line, in order";
    EXPECT_EQ(Append(log, 3604), "");
  }
}

TEST_F(WaitingLogTest, ALineThatMeetsAFailureThatDoesNotPassWaitsAndGoesInOnceTheLogTakesLines) {
  WaitingLog log(file_);
  file_.state = AppendResult::kFailed;  // reported by the file layer itself
  EXPECT_EQ(Append(log, 1), "Output_1.txt cannot be written; 1 readings waiting");
  EXPECT_EQ(log.waiting(), 1u);
  file_.state = AppendResult::kWritten;
  EXPECT_EQ(Append(log, 2), "Output_1.txt takes readings again; 2 appended");
  EXPECT_EQ(file_.bytes, Lines(1, 2));
}

// Kept lines past the bound: the oldest are given up, counted like any
// others; a last line cut short is ended as every line is.
TEST_F(WaitingLogTest, KeptLinesPastTheBoundAreGivenUpAndCounted) {
  TempFolder folder;
  const std::string kept = folder / "Output_1.txt.waiting";
  std::string cut_short = Lines(1, 5);
  cut_short.resize(cut_short.size() - 2);
  TempFolder::Write(kept, cut_short);
  WaitingLog log(file_, 3);
  EXPECT_EQ(log.TakeKept(path_, MakeFixedPath(wxString::FromUTF8(kept))),
            "Output_1.txt: 3 kept at the last quit appended, 2 given up");
  EXPECT_EQ(file_.bytes, Lines(3, 5));
  EXPECT_FALSE(TempFolder::Exists(kept));
  EXPECT_EQ(Append(log, 6), "") << "nothing more to say";
}

// The system's own log, made to refuse lines for a reason that passes and
// then to take them again.
#ifdef _WIN32
// Held open for reading without write sharing, as a spreadsheet holds a
// text file it has open.
struct Holder {
  explicit Holder(const std::string& path)
      : file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr)) {}
  bool Hold() { return file != INVALID_HANDLE_VALUE; }
  void Release() {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  ~Holder() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  HANDLE file;
};
const char kHeldText[] = "Output_1.txt is held by another program; 3 readings waiting";
#else
// A file system with no room left: an 8 KiB tmpfs, filled.
struct Holder {
  explicit Holder(const std::string& folder) : at(folder) {}
  bool Hold() {
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=8k") != 0) return false;
    mounted = true;
    TempFolder::Write(at + "/filler", std::string(8192, 'f'));
    return true;
  }
  void Release() { unlink((at + "/filler").c_str()); }
  ~Holder() {
    if (mounted) umount(at.c_str());
  }
  std::string at;
  bool mounted = false;
};
const char kHeldText[] = "Output_1.txt: the disk is full; 3 readings waiting";
#endif

TEST(WaitingLogOnTheSystem, AHeldLogGetsEveryLineInOrderOnceReleasedAndNoErrorIsShown) {
  TempFolder folder;
#ifdef _WIN32
  const std::string path = folder / "Output_1.txt";
  Holder holder(path);
#else
  Holder holder(folder.path());
  const std::string path = folder / "Output_1.txt";
#endif
  if (!holder.Hold()) GTEST_SKIP() << "cannot hold a log here";
  CapturedLog errors;
  IOFile file;
  WaitingLog log(file);
  const FixedPath fixed = MakeFixedPath(wxString::FromUTF8(path));
  wxString news;
  for (int n = 1; n <= 3; ++n) {
    const std::string line = Line(n);
    news = log.Append(fixed, line.data(), line.size());
  }
  EXPECT_EQ(news.ToStdString(), kHeldText);
  holder.Release();
  const std::string fourth = Line(4);
  EXPECT_EQ(log.Append(fixed, fourth.data(), fourth.size()).ToStdString(),
            "Output_1.txt takes readings again; 4 appended");
  EXPECT_EQ(TempFolder::Read(path), Lines(1, 4));
  EXPECT_TRUE(errors.Errors().empty()) << errors.Errors()[0];
}

}  // namespace
}  // namespace kolvane
