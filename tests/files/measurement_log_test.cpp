#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include "captured_log.h"
#include "io_file.h"
#include "measurement_line.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using testing::CapturedLog;
using testing::TempFolder;

std::size_t Append(const std::string& path, const wxString& line) {
  const wxScopedCharBuffer bytes = line.ToAscii();
  return IOFile().AppendText(bytes.data(), wxString::FromUTF8(path), bytes.length());
}

TEST(MeasurementLine, HasTheExactBytesOfTheLogFormat) {
  EXPECT_EQ(MeasurementLine(0 / 1000.0, 0, 0), "0.000\t0\t0\r\n");
  EXPECT_EQ(MeasurementLine(1234 / 1000.0, 1500, 5), "1.234\t1500\t5\r\n");
  EXPECT_EQ(MeasurementLine(65535 / 1000.0, 65535, 255), "65.535\t65535\t255\r\n");
}

TEST(MeasurementLine, KeepsTheDecimalPointUnderACommaLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");  // the locale really uses a comma
  EXPECT_EQ(MeasurementLine(1.5, 1500, 3), "1.500\t1500\t3\r\n");
  std::setlocale(LC_ALL, before.c_str());
}

TEST(AppendText, CreatesAMissingLogHoldingExactlyOneLine) {
  TempFolder folder;
  CapturedLog log;
  const std::string path = folder / "Output_1.txt";
  EXPECT_EQ(Append(path, MeasurementLine(1.234, 1500, 5)), 14u);
  EXPECT_EQ(TempFolder::Read(path), "1.234\t1500\t5\r\n");
  EXPECT_TRUE(log.Errors().empty());
}

TEST(AppendText, AddsAfterTheLastByteEvenWithoutAFinalLineEnd) {
  TempFolder folder;
  const std::string path = folder / "Output_1.txt";
  TempFolder::Write(path, "0.100\t100\t1\r\nhand-written, no line end");
  EXPECT_EQ(Append(path, MeasurementLine(65.535, 65535, 255)), 18u);
  EXPECT_EQ(Append(path, MeasurementLine(0, 0, 0)), 11u);
  EXPECT_EQ(TempFolder::Read(path),
            "0.100\t100\t1\r\nhand-written, no line end65.535\t65535\t255\r\n0.000\t0\t0\r\n");
}

// Makes a file unwritable, for root too, for the life of the object.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : path_(path) {
    chmod(path.c_str(), 0444);
    if (geteuid() != 0) { ok_ = true; return; }
    ok_ = SetFlags(FS_IMMUTABLE_FL);
  }
  ~ReadOnlyFile() {
    if (geteuid() == 0) SetFlags(0);
  }
  bool ok() const { return ok_; }

 private:
  bool SetFlags(int flags) {
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }
  std::string path_;
  bool ok_ = false;
};

TEST(AppendText, AnUnopenableLogIsReportedThroughWxAndNothingIsWritten) {
  TempFolder folder;
  const std::string in_missing_folder = folder / "Output/Output_1.txt";
  const std::string folder_as_file = folder / "Output_2.txt";
  ASSERT_EQ(mkdir(folder_as_file.c_str(), 0755), 0);
  const std::string read_only = folder / "Output_3.txt";
  TempFolder::Write(read_only, "earlier\r\n");
  ReadOnlyFile guard(read_only);
  if (!guard.ok()) GTEST_SKIP() << "cannot make a file read-only for root here";

  for (const std::string& path : {in_missing_folder, folder_as_file, read_only}) {
    CapturedLog log;
    EXPECT_EQ(Append(path, MeasurementLine(1.0, 1000, 1)), 0u) << path;
    ASSERT_EQ(log.Errors().size(), 1u) << path;
    EXPECT_NE(log.Errors()[0].find("can't open file '" + path + "' (error "), std::string::npos)
        << log.Errors()[0];
  }
  EXPECT_FALSE(TempFolder::Exists(folder / "Output"));  // the folder is never created
  EXPECT_EQ(TempFolder::Read(read_only), "earlier\r\n");
}

TEST(AppendText, AFailedWriteIsReportedThroughWxAndGivesZero) {
  CapturedLog log;
  EXPECT_EQ(Append("/dev/full", MeasurementLine(1.0, 1000, 1)), 0u);  // every write: no space
  ASSERT_FALSE(log.Errors().empty());
  EXPECT_NE(log.Errors()[0].find("can't write to file descriptor"), std::string::npos)
      << log.Errors()[0];
}

}  // namespace
}  // namespace kolvane
