// The protection file as the files' thread reads it: one that is there but
// cannot be read whole (too large, not a file, a read that fails) is
// Unreadable, at start and later, until it is read whole and in force
// again; the protection in force is kept meanwhile. A missing file is no
// fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "captured_log.h"
#include "data_paths.h"
#include "gated_files.h"
#include "protection_files.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using testing::TempFolder;

// The file that reads whole: HV 1 limited to 1000 V.
ProtectionSettings Limited() {
  ProtectionSettings settings;
  settings.output[0].limit_volts = 1000;
  return settings;
}

// The ways a protection file is there and cannot be read, and the words the
// user is given for each.
struct UnreadableKind {
  const char* name;
  const char* why;
  void (*make)(const std::string& path, testing::GatedFiles& files);
};
const UnreadableKind kUnreadableKinds[] = {
    {"too large: a good line and blank lines past the bound", "larger than 65536 bytes",
     [](const std::string& path, testing::GatedFiles&) {
       TempFolder::Write(path, "HV1.limit_V = 1000\r\n" + std::string(70 * 1024, '\n'));
     }},
    {"a folder", "not a regular file",
     [](const std::string& path, testing::GatedFiles&) {
       std::filesystem::remove(path);
       ASSERT_TRUE(TempFolder::MakeFolder(path));
     }},
    {"a read that fails part way", "the system could not read it",
     [](const std::string&, testing::GatedFiles& files) { files.protection_read_fails = true; }},
};

class ProtectionFilesRead : public ::testing::Test {
 protected:
  std::string Path() { return folder_ / "Protection.txt"; }
  // The file reads whole again, as `settings`.
  void Mend(const ProtectionSettings& settings) {
    files_.protection_read_fails = false;
    std::filesystem::remove_all(Path());
    TempFolder::Write(Path(), FormatProtectionFile(settings));
  }

  TempFolder folder_;
  testing::CapturedLog log_;  // the read's own words at start
  testing::GatedFiles files_;
  DataPaths paths_{wxString::FromUTF8(folder_.path())};
  ProtectionFiles protection_{files_, paths_};
};

TEST_F(ProtectionFilesRead, AFileThatCannotBeReadLaterKeepsTheProtectionAndIsUnreadableUntilReadWhole) {
  Mend(Limited());
  const ProtectionFiles::AtStart start = protection_.ReadAtStart();
  EXPECT_EQ(start.reading.settings, Limited());
  EXPECT_TRUE(start.unreadable.empty());
  for (const UnreadableKind& kind : kUnreadableKinds) {
    SCOPED_TRACE(kind.name);
    kind.make(Path(), files_);
    for (int tick = 0; tick < 3; ++tick) {
      EXPECT_FALSE(protection_.ReadIfChanged()) << "nothing taken, nothing dropped";
      EXPECT_EQ(protection_.Unreadable().utf8_string(), std::string("Protection.txt cannot be read (") + kind.why + ")");
    }
    Mend(Limited());  // as it was: in force already, nothing to take up
    EXPECT_FALSE(protection_.ReadIfChanged());
    EXPECT_TRUE(protection_.Unreadable().empty());
  }
}

TEST_F(ProtectionFilesRead, AFileThatCannotBeReadAtStartIsUnreadableUntilWhatItSaysIsInForce) {
  for (const UnreadableKind& kind : kUnreadableKinds) {
    SCOPED_TRACE(kind.name);
    ProtectionFiles protection(files_, paths_);
    kind.make(Path(), files_);
    const ProtectionFiles::AtStart start = protection.ReadAtStart();
    EXPECT_EQ(start.reading.settings, ProtectionSettings()) << "not the good line of a file too large";
    EXPECT_EQ(start.unreadable, protection.Unreadable());
    EXPECT_NE(start.unreadable.Find(kind.why), wxNOT_FOUND);
    // Read whole again: refused on until two reads agree and it is in force.
    Mend(Limited());
    EXPECT_FALSE(protection.ReadIfChanged());
    EXPECT_FALSE(protection.Unreadable().empty());
    const std::optional<ProtectionFileReading> reading = protection.ReadIfChanged();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->settings, Limited());
    EXPECT_TRUE(protection.Unreadable().empty());
    std::filesystem::remove(Path());
  }
}

TEST_F(ProtectionFilesRead, AMissingFileIsNoProtectionAndNoFault) {
  const ProtectionFiles::AtStart start = protection_.ReadAtStart();
  EXPECT_EQ(start.reading.settings, ProtectionSettings());
  EXPECT_TRUE(start.unreadable.empty());
  // A file that could not be read, then gone: the protection as it was.
  kUnreadableKinds[1].make(Path(), files_);
  protection_.ReadIfChanged();
  EXPECT_FALSE(protection_.Unreadable().empty());
  std::filesystem::remove(Path());
  EXPECT_FALSE(protection_.ReadIfChanged());
  EXPECT_TRUE(protection_.Unreadable().empty());
}

}  // namespace
}  // namespace kolvane
