/*
 * Checks how the bytes of a settings file become a command, a voltage and a polarity, and when
 * there is no record at all. The first test writes byte strings from a table to disk and compares
 * the record ReadSettings gives; malformed text still yields a record, not an error. The second
 * takes paths without bytes, where the result must be empty and the captured wx log tells a
 * reported failure from a silent one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "captured_log.h"
#include "io_file.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using testing::CapturedLog;
using testing::TempFolder;

// Gives UTF-16 little-endian: the mark FF FE, then each character followed by a zero high byte, so
// "S" becomes FF FE 53 00. This holds for ASCII input only.
std::string Utf16WithMark(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// The numbers are what the record must hold after any wrapping, not what the text says. A command
// of 0 means that no command was found.
struct Row {
  const char* name;
  std::string bytes;
  char command;
  unsigned voltage;
  unsigned polarity;
};

TEST(ReadSettings, ReadsEachFileIntoItsRecord) {
  // The expected values fit a reading at fixed places, with one terminator after each token:
  // voltage from index 2, polarity from index 7. "S 1500 1" has its 1 at index 7, but "S 750 1"
  // has it at index 6, so polarity is 0. "SET 1500 1" has T at index 2, so voltage is 0. Large
  // values wrap: 70000 - 65536 = 4464 for voltage, and 256 gives 0 for polarity. In the last row
  // 615 spaces leave room for four more bytes, "S 15", hence 15.
  const Row rows[] = {
      {"one line", "S 1500 1\r\n", 'S', 1500, 1},
      {"comment line, then colons", ";set by the sheet\r\nS:0750:0\r\n", 'S', 750, 0},
      {"slashes", "S/0750/0\r\n", 'S', 750, 0},
      {"tabs", "S\t0750\t0\r\n", 'S', 750, 0},
      {"comment after a space", "S 0750 0 ;note\r\n", 'S', 750, 0},
      {"comment right after a token ends it", "S 1500 1;note\r\n", 'S', 1500, 1},
      {"go", "G 0000 0\r\n", 'G', 0, 0},
      {"lower case vanishes", "Set 1500 1\r\n", 'S', 1500, 1},
      {"three-digit voltage moves polarity", "S 750 1\r\n", 'S', 750, 0},
      {"upper-case word", "SET 1500 1\r\n", 'S', 0, 0},
      {"LF alone does not end a token", "S 1500\n1\r\n", 'S', 15001, 0},
      {"token open across a comment after LF", "S 1500 1\n;comment\r\n0\r\n", 'S', 1500, 10},
      {"leading blank line and spaces", "\r\n  S 1500 1\r\n", 'S', 1500, 1},
      {"five digits", "S 12000 1\r\n", 'S', 12000, 0},
      {"above 65535", "S 70000 1\r\n", 'S', 4464, 0},
      {"polarity 256", "S 1500 256\r\n", 'S', 1500, 0},
      {"minus sign ignored", "S 1500 -1\r\n", 'S', 1500, 1},
      {"decimal point ignored", "S 1.500 1\r\n", 'S', 1500, 1},
      {"command alone", "C\r\n", 'C', 0, 0},
      {"last token without separator", "S 1500 1", 'S', 1500, 1},
      {"UTF-16 with byte-order mark", Utf16WithMark("S 1500 1\r\n"), 'S', 1500, 1},
      {"two command lines", "S 1500 1\r\nG 0000 0\r\n", 'S', 1500, 1},
      {"more tokens than fit", "S 1500 1 2222 3333 4444 5555 6666 7777\r\n", 'S', 1500, 1},
      {"digit run past the buffer", "S 123456789012345678901234\r\n", 'S', 2770, 210},
      {"only a comment", ";nothing here", 0, 0, 0},
      {"only the first 619 bytes", std::string(615, ' ') + "S 1500 1\r\n", 'S', 15, 0},
  };
  TempFolder folder;
  CapturedLog log;
  IOFile file;
  for (const Row& row : rows) {
    // The rows share one path and one IOFile, so anything left over from the row before would show
    // up as a wrong value.
    const std::string path = folder / "Settings_1.txt";
    TempFolder::Write(path, row.bytes);
    const std::optional<SettingsRecord> read = file.ReadSettings(wxString::FromUTF8(path));
    ASSERT_TRUE(read.has_value()) << row.name;
    const SettingsRecord& r = *read;
    EXPECT_EQ(r.command, static_cast<std::uint8_t>(row.command)) << row.name;
    EXPECT_EQ(r.voltage, row.voltage) << row.name;
    EXPECT_EQ(r.polarity, row.polarity) << row.name;
  }
  EXPECT_TRUE(log.Errors().empty());
}

// Paths that give no bytes give no record, at once: a FIFO is never waited
// on, however long nobody writes to it. What cannot be opened is reported in
// wx's words; an empty file is no error.
TEST(ReadSettings, APathThatGivesNoBytesGivesNoRecord) {
  TempFolder folder;
  const std::string missing = folder / "Settings_2.txt";
  const std::string empty = folder / "empty.txt";
  TempFolder::Write(empty, "");
#ifdef _WIN32
  // A Windows folder holds no FIFO; the null device is the path that is no
  // disk file. A folder cannot be opened as a file at all.
  const std::string fifo = "NUL";
  const char* const folder_error = "' (error ";
#else
  const std::string fifo = folder / "fifo.txt";
  // No writer ever opens this FIFO, so a plain blocking open for reading would hang the test here
  // instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const char* const folder_error = "' (not a regular file)";
#endif
  const std::string directory = folder / "directory.txt";
  ASSERT_TRUE(TempFolder::MakeFolder(directory));
  const struct {
    std::string path;
    const char* error;  // the start of wx's message, or nullptr for none
  } rows[] = {
      {missing, "' (error "},
      {empty, nullptr},
      {fifo, "' (not a regular file)"},
      {directory, folder_error},
  };
  for (const auto& row : rows) {
    CapturedLog log;
    EXPECT_FALSE(IOFile().ReadSettings(wxString::FromUTF8(row.path)).has_value()) << row.path;
    if (!row.error) {
      EXPECT_TRUE(log.Errors().empty()) << row.path;
      // With no message expected the list is empty, and the checks below would index into it.
      continue;
    }
    ASSERT_EQ(log.Errors().size(), 1u) << row.path;
    EXPECT_NE(log.Errors()[0].find("can't open file '" + row.path + row.error), std::string::npos)
        << log.Errors()[0];
  }
}

}  // namespace
}  // namespace kolvane
