/*
 * Pins the bytes of a log line and what appending one does to a real file. The tests build lines
 * with MeasurementLine, pass them to Append in a fresh TempFolder and read the file back from
 * disk. The value Append returns is checked as a byte count, 0 on failure, while CapturedLog
 * collects what is reported through wx. UnwritableFile blocks writing to one log for a while and
 * must be gone before the folder is cleaned up.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>

#include "append_line.h"
#include "captured_log.h"
#include "io_file.h"
#include "reading_text.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using testing::Append;
using testing::CapturedLog;
using testing::TempFolder;

TEST(MeasurementLine, HasTheExactBytesOfTheLogFormat) {
  EXPECT_EQ(MeasurementLine(0 / 1000.0, 0, 0), "0.000\t0\t0\r\n");
  EXPECT_EQ(MeasurementLine(1234 / 1000.0, 1500, 5), "1.234\t1500\t5\r\n");
  EXPECT_EQ(MeasurementLine(65535 / 1000.0, 65535, 255), "65.535\t65535\t255\r\n");
}

TEST(AppendText, CreatesAMissingLogHoldingExactlyOneLine) {
  TempFolder folder;
  CapturedLog log;
  const std::string path = folder / "Output_1.txt";
  // 14 is the length of the line: 5 bytes for 1.234, 4 for 1500, 1 for 5, two tabs and the CR LF.
  EXPECT_EQ(Append(path, MeasurementLine(1.234, 1500, 5)), 14u);
  EXPECT_EQ(TempFolder::Read(path), "1.234\t1500\t5\r\n");
  EXPECT_TRUE(log.Errors().empty());
}

TEST(AppendText, AddsAfterTheLastByteEvenWithoutAFinalLineEnd) {
  TempFolder folder;
  const std::string path = folder / "Output_1.txt";
  TempFolder::Write(path, "0.100\t100\t1\r\nhand-written, no line end");
  // The old text has no line end, so the new line joins it directly, with no separator put in. 18
  // and 11 count only the bytes added by that call, not the size of the file.
  EXPECT_EQ(Append(path, MeasurementLine(65.535, 65535, 255)), 18u);
  EXPECT_EQ(Append(path, MeasurementLine(0, 0, 0)), 11u);
  EXPECT_EQ(TempFolder::Read(path),
            "0.100\t100\t1\r\nhand-written, no line end65.535\t65535\t255\r\n0.000\t0\t0\r\n");
}

// Makes a file unwritable for the life of the object. On Linux: no write
// permission and, for root, whom no permission stops, the immutable flag. On
// Windows: held open with no sharing, as a spreadsheet holds a file it has
// open (wine, run as root here, ignores the read-only attribute).
class UnwritableFile {
 public:
  explicit UnwritableFile(const std::string& path) : path_(path) {
#ifdef _WIN32
    held_ = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ok_ = held_ != INVALID_HANDLE_VALUE;
#else
    chmod(path.c_str(), 0444);
    // Root gets past the 0444 mode, so for root ok_ depends on the immutable flag, which a file
    // system or container may refuse; the test is then skipped.
    ok_ = geteuid() != 0 || SetFlags(FS_IMMUTABLE_FL);
#endif
  }
  ~UnwritableFile() {
#ifdef _WIN32
    if (ok_) CloseHandle(held_);
#else
    // Even root cannot delete an immutable file, so the flag has to be cleared before TempFolder
    // goes.
    if (geteuid() == 0) SetFlags(0);
#endif
  }
  bool ok() const { return ok_; }

 private:
#ifdef _WIN32
  HANDLE held_ = INVALID_HANDLE_VALUE;
#else
  bool SetFlags(int flags) {
    // Read-only access is enough for this ioctl, and it still works once the file is 0444 or
    // immutable.
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }
#endif
  std::string path_;
  bool ok_ = false;
};

TEST(AppendText, AnUnopenableLogIsReportedThroughWxAndNothingIsWritten) {
  TempFolder folder;
  const std::string in_missing_folder = folder / "Output/Output_1.txt";
  const std::string folder_as_file = folder / "Output_2.txt";
  ASSERT_TRUE(TempFolder::MakeFolder(folder_as_file));
  const std::string unwritable = folder / "Output_3.txt";
  TempFolder::Write(unwritable, "earlier\r\n");
  {
    // The inner block ends the guard before the file is read back below; on Windows its unshared
    // handle would stop that read as well.
    UnwritableFile guard(unwritable);
    if (!guard.ok()) GTEST_SKIP() << "cannot make a file unwritable here";
    for (const std::string& path : {in_missing_folder, folder_as_file, unwritable}) {
      CapturedLog log;
      EXPECT_EQ(Append(path, MeasurementLine(1.0, 1000, 1)), 0u) << path;
      ASSERT_EQ(log.Errors().size(), 1u) << path;
      // The match stops at "(error " because the code and text after it differ between systems.
      EXPECT_NE(log.Errors()[0].find("can't open file '" + path + "' (error "), std::string::npos)
          << log.Errors()[0];
    }
  }
  EXPECT_FALSE(TempFolder::Exists(folder / "Output"));  // the folder is never created
  EXPECT_EQ(TempFolder::Read(unwritable), "earlier\r\n");
}

}  // namespace
}  // namespace kolvane
