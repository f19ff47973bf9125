#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "engine_fixture.h"

namespace kolvane {
namespace {

class SettingsPoller : public testing::EngineFixture {
 protected:
  void BothFiles(const std::string& one, const std::string& two) {
    WriteSettings(0, one);
    WriteSettings(1, two);
  }
};

TEST_F(SettingsPoller, FilesHoldingCAtStartSendNothing) {
  Connect(2);
  BothFiles("C 0000 0\r\n", "C 0000 0\r\n");
  engine_.PollSettings();
  engine_.PollSettings();
  EXPECT_EQ(Sent(), "");
}

TEST_F(SettingsPoller, AChangedLetterActsOnceOnAllChannels) {
  Connect(2);
  BothFiles("G 0000 0\r\n", "C 0000 0\r\n");
  engine_.PollSettings();
  EXPECT_EQ(Sent(), "0G 1G");
  EXPECT_EQ(engine_.last_command(0), 'G');
  engine_.PollSettings();  // unchanged: nothing more
  EXPECT_EQ(Sent(), "0G 1G");
}

TEST_F(SettingsPoller, BothFilesChangingInOneTickRunIndexZeroFirst) {
  Connect(2);
  BothFiles("G 0000 0\r\n", "G 0000 0\r\n");
  engine_.PollSettings();
  EXPECT_EQ(Sent(), "0G 1G 0G 1G");

  // Channel 1 sets, then channel 2 reads: 'S' sends each file's own record.
  bus_.ClearSent();
  BothFiles("S 1500 1\r\n", "R 0000 0\r\n");
  engine_.PollSettings();
  EXPECT_EQ(Sent(), "0S 1S 0R 1R");
  EXPECT_EQ(Log(0), "1.500\t1500\t3\r\n1.500\t1500\t3\r\n");
}

TEST_F(SettingsPoller, SetWhileStoppedIsStoredAsActedOn) {
  Connect(1);
  BothFiles("S 1500 1\r\n", "C 0000 0\r\n");
  engine_.PollSettings();
  EXPECT_EQ(Sent(), "");
  engine_.UsbGo();
  bus_.ClearSent();
  engine_.PollSettings();  // still 'S': no change, no Set
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(engine_.last_command(0), 'S');
}

TEST_F(SettingsPoller, ALetterNamingNoOperationIsStillRemembered) {
  Connect(1);
  BothFiles("G 0000 0\r\n", "C 0000 0\r\n");
  engine_.PollSettings();
  BothFiles("X 0000 0\r\n", "C 0000 0\r\n");
  engine_.PollSettings();
  EXPECT_EQ(engine_.last_command(0), 'X');
  BothFiles("G 0000 0\r\n", "C 0000 0\r\n");
  engine_.PollSettings();
  EXPECT_EQ(Sent(), "0G 0G");
}

TEST_F(SettingsPoller, WithOneChannelTheSecondFileIsReadButNeverActsOn) {
  Connect(1);
  WriteSettings(0, "C 0000 0\r\n");  // Settings_2.txt missing
  engine_.PollSettings();
  engine_.PollSettings();
  // Read on every tick: each read of the missing file is reported.
  EXPECT_EQ(log_.Errors().size(), 2u);
  WriteSettings(1, "G 1000 1\r\n");
  engine_.PollSettings();
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(engine_.settings(1).voltage, 1000);
}

// A spreadsheet rewrites a file in place: the poller may catch it empty
// between truncate and write, or a file may be missing or be a FIFO for a
// while. Such a read is no command: a run started with USB Go goes on when
// the same "C" is read again, and a standing "S" does not set again.
TEST_F(SettingsPoller, AReadWithNoBytesPerformsNothingThenOrAfter) {
  const std::string path = folder_ / "Settings_1.txt";
  const struct {
    const char* name;
    std::function<void()> make_unreadable;
  } rows[] = {
      {"truncated", [&] { WriteSettings(0, ""); }},
      {"missing", [&] { std::remove(path.c_str()); }},
      {"a FIFO", [&] { std::remove(path.c_str()); ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
  };
  Connect(2);
  for (const auto& row : rows) {
    for (const char* standing : {"C 0000 0\r\n", "S 1500 1\r\n"}) {
      BothFiles("C 0000 0\r\n", "C 0000 0\r\n");
      engine_.ResetLastCommandLetters();
      engine_.UsbGo();
      if (standing[0] == 'S') {
        WriteSettings(0, standing);
        engine_.PollSettings();
      }
      ForgetHistory();
      row.make_unreadable();
      engine_.PollSettings();  // returns at once, even for a FIFO nobody writes
      std::remove(path.c_str());
      WriteSettings(0, standing);
      engine_.PollSettings();
      EXPECT_EQ(Sent(), "") << row.name << ", then " << standing;
      EXPECT_TRUE(engine_.go_flag()) << row.name;
      EXPECT_EQ(engine_.last_command(0), standing[0]) << row.name;
      EXPECT_EQ(engine_.settings(0).voltage, standing[0] == 'S' ? 1500 : 0) << row.name;
    }
  }
}

TEST_F(SettingsPoller, ResettingTheLettersPerformsAStandingLetterAgain) {
  Connect(2);
  BothFiles("G 0000 0\r\n", "C 0000 0\r\n");
  engine_.PollSettings();
  engine_.ResetLastCommandLetters();  // Find USB Devices
  engine_.PollSettings();
  EXPECT_EQ(Sent(), "0G 1G 0G 1G");
}

}  // namespace
}  // namespace kolvane
