// A small file read whole: nothing for a missing one (and nothing said),
// nor for one too large or not a file (said).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "captured_log.h"
#include "io_file.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using testing::CapturedLog;
using testing::TempFolder;

TEST(ReadSmallFile, GivesAFileUpToTheBoundWholeAndNothingElse) {
  TempFolder folder;
  TempFolder::Write(folder / "empty.txt", "");
  TempFolder::Write(folder / "ten.txt", "0123456789");
  ASSERT_TRUE(TempFolder::MakeFolder(folder / "folder"));
  const std::string big(200 * 1024 + 1, 'x');  // past one read
  TempFolder::Write(folder / "big.txt", big);
  const struct {
    const char* name;
    std::size_t max_bytes;
    std::optional<std::string> expected;
    bool said;
  } cases[] = {
      {"missing.txt", 10, std::nullopt, false},
      {"empty.txt", 10, std::string(), false},
      {"ten.txt", 10, std::string("0123456789"), false},
      {"ten.txt", 9, std::nullopt, true},
      {"big.txt", big.size(), big, false},
      {"big.txt", big.size() - 1, std::nullopt, true},
      {"folder", 10, std::nullopt, true},
  };
  for (const auto& c : cases) {
    CapturedLog log;
    const std::optional<std::string> read =
        IOFile().ReadSmallFile(MakeFixedPath(wxString::FromUTF8(folder / c.name)), c.max_bytes);
    EXPECT_EQ(read, c.expected) << c.name << " " << c.max_bytes;
    EXPECT_EQ(!log.Errors().empty(), c.said) << c.name << " " << c.max_bytes;
  }
}

}  // namespace
}  // namespace kolvane
