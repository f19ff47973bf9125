// What only POSIX shows of replacing and reading a file: the mode kept, a
// folder this user may not write, a FIFO that no program writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "captured_log.h"
#include "io_file.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using testing::CapturedLog;
using testing::TempFolder;

FixedPath Fixed(const std::string& path) { return MakeFixedPath(wxString::FromUTF8(path)); }

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(ReplaceFile, KeepsTheModeOfTheFileItReplacesElseTheGroupMayWrite) {
  TempFolder folder;
  const std::string kept = folder / "kept.txt";
  TempFolder::Write(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  const mode_t umask_before = umask(0077);  // no umask cuts what the group gets
  const bool replaced = IOFile().ReplaceFile(Fixed(kept), "new");
  const bool made = IOFile().ReplaceFile(Fixed(folder / "new.txt"), "new");
  umask(umask_before);
  ASSERT_TRUE(replaced && made);
  EXPECT_EQ(ModeOf(kept), 0640u);
  EXPECT_EQ(ModeOf(folder / "new.txt"), 0664u);
}

// As root no folder is closed to it: the replace runs as nobody then.
TEST(ReplaceFile, AFolderThatMayNotBeWrittenLeavesTheOldContent) {
  TempFolder folder;
  const std::string path = folder / "Protection.txt";
  TempFolder::Write(path, "old content\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    CapturedLog log;
    const bool replaced = IOFile().ReplaceFile(Fixed(path), "new content\r\n");
    _exit(replaced ? 1 : log.Errors().empty() ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(folder.path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: failed unreported, 3: could not become nobody";
  EXPECT_EQ(TempFolder::Read(path), "old content\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ReadSmallFile, AFifoIsNotWaitedOn) {
  TempFolder folder;
  const std::string fifo = folder / "Protection.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // In a process of its own, which an alarm ends should the read wait for a
  // writer that never comes.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    CapturedLog log;
    const bool read = IOFile().ReadSmallFile(Fixed(fifo), 1024).has_value();
    _exit(read ? 1 : log.Errors().empty() ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "the read waited on the FIFO";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read something, 2: refused unreported";
}

}  // namespace
}  // namespace kolvane
