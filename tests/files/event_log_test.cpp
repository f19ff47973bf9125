// The event log: its lines as people and scripts read them, kept in order
// while the log cannot take them, and bounded.
#include "event_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "held_log.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using std::chrono::milliseconds;
using testing::HeldLog;
using testing::TempFolder;

const WallClock::time_point kStart(milliseconds(1797500894250));  // 2026-12-17T09:48:14.250Z

long PlusOne(std::time_t) { return 3600; }

// The line event `n` makes: at kStart + n seconds, "event n".
std::string Line(int n) {
  return IsoLocalTime(kStart + std::chrono::seconds(n), PlusOne) + "\tevent " + std::to_string(n) + "\r\n";
}
std::string Lines(int from, int to) { return from > to ? std::string() : Line(from) + Lines(from + 1, to); }

class EventLogTest : public ::testing::Test {
 protected:
  void Add(EventLog& log, int from, int to) {
    for (int n = from; n <= to; ++n) log.Add(kStart + std::chrono::seconds(n), wxString::Format("event %d", n));
  }
  const FixedPath path_ = MakeFixedPath("/lab/Output/Events.txt");
  HeldLog file_;
};

TEST_F(EventLogTest, ALineIsTheLocalTimeATabAndTheTextInUtf8) {
  TempFolder folder;
  IOFile files;
  EventLog log(files, MakeFixedPath(wxString::FromUTF8(folder / "Events.txt")), kEventLinesLimit, PlusOne);
  log.Add(kStart, wxString::FromUTF8("HV 1 Tripped: 2.345 mA over 2.000 mA"));
  EXPECT_TRUE(log.Flush().empty());
  log.Add(kStart + milliseconds(1), wxString::FromUTF8("HV 2 \xC2\xB5"));
  EXPECT_TRUE(log.Flush().empty());
  EXPECT_EQ(TempFolder::Read(folder / "Events.txt"),
            "2026-12-17T10:48:14.250+01:00\tHV 1 Tripped: 2.345 mA over 2.000 mA\r\n"
            "2026-12-17T10:48:14.251+01:00\tHV 2 \xC2\xB5\r\n");
}

TEST_F(EventLogTest, LinesWaitInOrderWhileTheLogCannotTakeThemAndTheNewsIsSaidOnce) {
  const struct {
    AppendResult reason;
    const char* news;
  } rows[] = {
      {AppendResult::kHeld, "The event log Events.txt is held by another program; its lines wait"},
      {AppendResult::kDiskFull, "The event log Events.txt cannot be written, the disk is full; its lines wait"},
      {AppendResult::kFailed, "The event log Events.txt cannot be written; its lines wait"},
  };
  for (const auto& row : rows) {
    HeldLog file;
    EventLog log(file, path_, kEventLinesLimit, PlusOne);
    Add(log, 1, 1);
    EXPECT_TRUE(log.Flush().empty());
    file.state = row.reason;
    Add(log, 2, 3);
    EXPECT_EQ(log.Flush(), std::vector<wxString>{row.news});
    Add(log, 4, 4);
    EXPECT_TRUE(log.Flush().empty()) << "said once";
    EXPECT_TRUE(log.Flush().empty()) << "said once";
    EXPECT_EQ(log.waiting(), 3u);
    file.state = AppendResult::kWritten;
    EXPECT_EQ(log.Flush(), std::vector<wxString>{"The event log Events.txt is written again"})
        << "the waiting lines go in with no new one";
    Add(log, 5, 5);
    EXPECT_TRUE(log.Flush().empty());
    EXPECT_EQ(file.bytes, Lines(1, 5)) << "every line, in order";
  }
}

TEST_F(EventLogTest, PastTheBoundTheOldestAreGivenUpAndALineCountsThem) {
  EventLog log(file_, path_, 3, PlusOne);
  file_.state = AppendResult::kHeld;
  Add(log, 1, 5);  // 1 and 2 given up before any Flush
  log.Flush();
  Add(log, 6, 7);  // 3 and 4 given up while waiting
  log.Flush();
  EXPECT_EQ(log.waiting(), 3u);
  file_.state = AppendResult::kWritten;
  EXPECT_EQ(log.Flush(), std::vector<wxString>{"The event log Events.txt is written again; 4 events were lost"});
  EXPECT_EQ(file_.bytes, IsoLocalTime(kStart + std::chrono::seconds(4), PlusOne) +
                             "\t4 events were lost while the event log could not be written\r\n" + Lines(5, 7));
  Add(log, 8, 8);
  EXPECT_TRUE(log.Flush().empty());
  EXPECT_EQ(file_.bytes.substr(file_.bytes.size() - Line(8).size()), Line(8)) << "counted once";
}

// A power cut can tear the event log's last line as it tears a measurement
// log's: the run's first line starts on a line of its own, in the same
// write, and the status bar says so once. While the log is held, its end is
// looked at again at each try: another program may end the line meanwhile.
TEST_F(EventLogTest, TheRunsFirstLineStartsOnALineOfItsOwnAfterATornEnd) {
  const std::string torn = "Events.txt ended in a torn line; new lines start on a line of their own";
  const std::string zeros =
      "Events.txt ended in zero bytes, as a power cut leaves a file; they stay, and new lines start on a line of "
      "their own";
  const std::string cut = Line(0).substr(0, 12);
  const struct {
    const char* what;
    std::string before;       // the log as the last run left it
    bool held_at_first;       // and held while another program ends its line
    std::string first_write;  // what the run's first append that goes in adds
    std::string news;
  } rows[] = {
      {"a whole last line", Line(0), false, Line(1), ""},
      {"a line cut short", Line(0) + cut, false, "\r\n" + Line(1), torn},
      {"a CR without its LF", Line(0).substr(0, Line(0).size() - 1), false, "\n" + Line(1), torn},
      {"zero bytes", Line(0) + std::string(512, '\0'), false, "\r\n" + Line(1), zeros},
      {"a line cut short, ended while held", Line(0) + cut, true, Line(1), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    HeldLog file;
    file.bytes = row.before;
    EventLog log(file, path_, kEventLinesLimit, PlusOne);
    std::string before = row.before;
    if (row.held_at_first) {
      file.state = AppendResult::kHeld;
      Add(log, 1, 1);
      log.Flush();
      file.bytes += "\r\n";
      before += "\r\n";
      file.state = AppendResult::kWritten;
    } else {
      Add(log, 1, 1);
    }
    const int appends = file.appends;
    const std::vector<wxString> news = log.Flush();
    EXPECT_EQ(file.appends - appends, 1) << "the line end and the line in one append";
    EXPECT_EQ(file.bytes, before + row.first_write);
    EXPECT_EQ(std::count(news.begin(), news.end(), wxString::FromUTF8(row.news)), row.news.empty() ? 0 : 1);
    Add(log, 2, 2);
    const std::vector<wxString> later = log.Flush();
    EXPECT_EQ(std::count(later.begin(), later.end(), wxString::FromUTF8(torn)) +
                  std::count(later.begin(), later.end(), wxString::FromUTF8(zeros)),
              0)
        << "told once";
    EXPECT_EQ(file.bytes, before + row.first_write + Line(2)) << "the run's later lines as they come";
  }
}

}  // namespace
}  // namespace kolvane
