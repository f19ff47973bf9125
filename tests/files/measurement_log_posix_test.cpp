// What only a POSIX system can show of the log appender: processes racing,
// a file-size limit, a full file system, the full device, thread locales.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <functional>
#include <string>

#include "scoped_thread_locale.h"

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

TEST(MeasurementLine, KeepsTheDecimalPointUnderACommaLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");  // the locale really uses a comma
  EXPECT_EQ(MeasurementLine(1.5, 1500, 3), "1.500\t1500\t3\r\n");
  std::setlocale(LC_ALL, before.c_str());
}

// A locale that cannot be made leaves the thread's locale alone, and (under
// LeakSanitizer) leaks nothing of the copy it was to be built on.
TEST(ScopedThreadLocale, AnUnknownLocaleChangesNothing) {
  const locale_t before = uselocale(static_cast<locale_t>(0));
  for (int i = 0; i < 3; ++i) {
    ScopedThreadLocale unknown(LC_NUMERIC_MASK, "xx_NO.SUCH-LOCALE");
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
  }
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
}

TEST(AppendText, AFailedWriteIsReportedThroughWxAndGivesZero) {
  CapturedLog log;
  EXPECT_EQ(Append("/dev/full", MeasurementLine(1.0, 1000, 1)), 0u);  // every write: no space
  ASSERT_FALSE(log.Errors().empty());
  EXPECT_NE(log.Errors()[0].find("can't write to file descriptor"), std::string::npos)
      << log.Errors()[0];
}

// Two programs whose first reading creates the same missing log at the same
// moment: each line lands, neither truncates the other's.
TEST(AppendText, TwoProcessesCreatingTheSameLogLoseNoLine) {
  TempFolder folder;
  const std::string line = "1.500\t1500\t3\r\n";
  for (int round = 0; round < 300; ++round) {
    const std::string path = folder / ("Output_" + std::to_string(round) + ".txt");
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        char go;
        close(start[1]);
        if (read(start[0], &go, 1) != 1) _exit(2);
        _exit(IOFile().AppendText(line.data(), wxString::FromUTF8(path), line.size()) == line.size()
                  ? 0 : 1);
      }
    }
    close(start[0]);
    ASSERT_EQ(write(start[1], "gg", 2), 2);  // both at once
    close(start[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    ASSERT_EQ(TempFolder::Read(path), line + line) << "round " << round;
  }
}

// A file that takes only part of a line: the part is cut off again, the
// failure is reported as for any failed write, and the log holds whole lines
// only, so the next line starts on a line of its own.
class FullFileSystem : public ::testing::Test {
 protected:
  void ExpectOnlyWholeLines(const std::string& path, const std::function<void()>& make_full,
                            const std::function<void()>& make_room) {
    const std::string earlier = TempFolder::Read(path);
    make_full();
    {
      CapturedLog log;
      EXPECT_EQ(Append(path, MeasurementLine(65.535, 65535, 255)), 0u);
      ASSERT_EQ(log.Errors().size(), 1u);
      EXPECT_NE(log.Errors()[0].find("can't write to file descriptor"), std::string::npos)
          << log.Errors()[0];
    }
    EXPECT_EQ(TempFolder::Read(path), earlier);
    make_room();
    EXPECT_EQ(Append(path, MeasurementLine(1.5, 1500, 3)), 14u);
    EXPECT_EQ(TempFolder::Read(path), earlier + "1.500\t1500\t3\r\n");
  }
};

TEST_F(FullFileSystem, AFileSizeLimitLeavesNoFragment) {
  TempFolder folder;
  const std::string path = folder / "Output_1.txt";
  TempFolder::Write(path, "0.100\t100\t1\r\n");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Past the limit a write is cut short, the next fails with EFBIG; the
  // signal that goes with it would end the process.
  struct IgnoreSignal {
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ~IgnoreSignal() { std::signal(SIGXFSZ, previous); }
  } ignore;
  struct RestoreLimit {
    rlimit limit;
    ~RestoreLimit() { setrlimit(RLIMIT_FSIZE, &limit); }
  } restore{before};
  ExpectOnlyWholeLines(
      path,
      [&] {
        rlimit limit = before;
        limit.rlim_cur = 13 + 5;  // room for 5 bytes of the next line
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
      },
      [&] { ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0); });
}

TEST_F(FullFileSystem, ASmallTmpfsLeavesNoFragment) {
  TempFolder folder;
  const std::string mount_point = folder.path();
  if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=8k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{mount_point};
  const std::string path = folder / "Output_1.txt";
  const std::string filler = folder / "filler";
  // One page of log less 5 bytes, and a filler holding the other page.
  TempFolder::Write(path, std::string(4096 - 5 - 2, 'x') + "\r\n");
  ExpectOnlyWholeLines(
      path, [&] { TempFolder::Write(filler, std::string(4096, 'f')); },
      [&] { ASSERT_EQ(unlink(filler.c_str()), 0); });
}

}  // namespace
}  // namespace kolvane
