// A file replaced whole: the new content all there afterwards, nothing of
// the call's own file left, and on a failure the old content as it was.
#include <gtest/gtest.h>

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

// The names in `folder`, sorted.
std::string Names(const std::string& folder) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names += entry.path().filename().generic_string() + " ";
  }
  return names;
}

TEST(ReplaceFile, TheNewContentIsThereWholeAndNothingElse) {
  const std::string big(3 * 64 * 1024 + 17, 'x');  // more than one write may take
  for (const bool existing : {false, true}) {
    TempFolder folder;
    const std::string path = folder / "Protection.txt";
    if (existing) TempFolder::Write(path, "HV1.limit_V = 3100\r\nand more than the new content\r\n");
    CapturedLog log;
    EXPECT_TRUE(IOFile().ReplaceFile(Fixed(path), "HV1.limit_V = 2000\r\n"));
    EXPECT_EQ(TempFolder::Read(path), "HV1.limit_V = 2000\r\n");
    EXPECT_TRUE(IOFile().ReplaceFile(Fixed(path), big));
    EXPECT_EQ(TempFolder::Read(path), big);
    EXPECT_TRUE(IOFile().ReplaceFile(Fixed(path), ""));
    EXPECT_EQ(TempFolder::Read(path), "");
    EXPECT_EQ(Names(folder.path()), "Protection.txt ") << "no new file left beside it";
    EXPECT_TRUE(log.Errors().empty());
  }
}

TEST(ReplaceFile, AFailureLeavesWhatWasThereAndIsReported) {
  TempFolder folder;
  // A folder where the file goes: the new file is written, but cannot be
  // renamed over it.
  const std::string taken = folder / "Trips.txt";
  ASSERT_TRUE(TempFolder::MakeFolder(taken));
  TempFolder::Write(taken + "/kept", "kept");
  const struct {
    std::string path;
    const char* error;  // the start of what the log says
  } cases[] = {
      {taken, "File '"},
      {folder / "no folder/Trips.txt", "can't open file '"},
  };
  for (const auto& c : cases) {
    CapturedLog log;
    EXPECT_FALSE(IOFile().ReplaceFile(Fixed(c.path), "HV1 tripped\r\n")) << c.path;
    ASSERT_FALSE(log.Errors().empty()) << c.path;
    EXPECT_EQ(log.Errors()[0].rfind(c.error, 0), 0u) << log.Errors()[0];
    EXPECT_EQ(Names(folder.path()), "Trips.txt ") << "no new file left beside it";
    EXPECT_EQ(TempFolder::Read(taken + "/kept"), "kept");
  }
}

}  // namespace
}  // namespace kolvane
