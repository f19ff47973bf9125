// A log that a power cut left torn: the first lines a run appends start on
// a line of their own, in the same write as the line end they need; the
// torn end stays as it was, and the news says so once, for the status bar
// and the event log.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "captured_log.h"
#include "measurement_logs.h"
#include "numbered_readings.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using testing::CapturedLog;
using testing::Lines;
using testing::TheReading;
using testing::TempFolder;

// The system's files, keeping each text appended, as written.
class RecordedFiles : public IOFile {
 public:
  AppendResult TryAppendText(const char* text, const FixedPath& path, std::size_t length) override {
    writes.emplace_back(text, length);
    return IOFile::TryAppendText(text, path, length);
  }
  std::vector<std::string> writes;
};

std::string Line(int n) { return Lines(n, n); }

TEST(LogEnd, TheFirstLinesOfARunStartOnALineOfTheirOwnAndATornEndIsToldOnce) {
  const std::string torn = "Output_1.txt ended in a torn line; new lines start on a line of their own";
  const std::string zeros =
      "Output_1.txt ended in zero bytes, as a power cut leaves a file; they stay, and new lines start on a line of "
      "their own";
  const std::string cut = Line(8).substr(0, 5);  // "0.008"
  const std::string zero_run(4096, '\0');
  const struct {
    const char* what;
    std::optional<std::string> before;  // the log as the last run left it; none: no file
    std::string kept;                   // lines kept at the last quit
    std::string first_write;            // the run's first append
    std::string added;                  // what the run's first flush adds to the log
    std::string news;
  } rows[] = {
      {"no file", std::nullopt, "", Line(1), Line(1), ""},
      {"an empty file", "", "", Line(1), Line(1), ""},
      {"a whole last line", Line(7), "", Line(1), Line(1), ""},
      {"a line cut short", Line(7) + cut, "", "\r\n" + Line(1), "\r\n" + Line(1), torn},
      {"a CR without its LF", Line(7) + Line(8).substr(0, Line(8).size() - 1), "", "\n" + Line(1),
       "\n" + Line(1), torn},
      {"zero bytes", Line(7) + cut + zero_run, "", "\r\n" + Line(1), "\r\n" + Line(1), zeros},
      {"a line cut short, lines kept", Line(7) + cut, Line(5) + Line(6), "\r\n" + Line(5) + Line(6),
       "\r\n" + Line(5) + Line(6) + Line(1), torn},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempFolder folder;
    CapturedLog errors;
    ASSERT_TRUE(TempFolder::MakeFolder(folder / "Output"));
    const std::string log = folder / "Output/Output_1.txt";
    if (row.before) TempFolder::Write(log, *row.before);
    if (!row.kept.empty()) TempFolder::Write(folder / "Output/Output_1.txt.waiting", row.kept);
    const std::string before = row.before.value_or("");

    RecordedFiles files;
    MeasurementLogs logs(files, DataPaths(wxString::FromUTF8(folder.path())));
    logs.Queue(0, TheReading(1));
    const LogsNews news = logs.Flush();
    ASSERT_FALSE(files.writes.empty());
    EXPECT_EQ(files.writes.front(), row.first_write) << "the line end and the first lines in one write";
    EXPECT_EQ(TempFolder::Read(log), before + row.added);
    std::vector<std::string> status;
    for (const wxString& text : news.status) status.push_back(text.utf8_string());
    const bool told = std::find(status.begin(), status.end(), row.news) != status.end();
    EXPECT_EQ(told, !row.news.empty()) << "the status bar";
    EXPECT_EQ(news.events, row.news.empty() ? std::vector<wxString>{}
                                            : std::vector<wxString>{wxString::FromUTF8(row.news)});

    logs.Queue(0, TheReading(2));
    const LogsNews later = logs.Flush();
    EXPECT_TRUE(later.status.empty() && later.events.empty()) << "told once";
    EXPECT_EQ(TempFolder::Read(log), before + row.added + Line(2)) << "the run's later lines as they come";
    EXPECT_TRUE(errors.Errors().empty()) << errors.Errors()[0];
  }
}

}  // namespace
}  // namespace kolvane
