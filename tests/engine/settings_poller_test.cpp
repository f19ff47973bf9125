#include <gtest/gtest.h>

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

TEST_F(SettingsPoller, AMissingFileGivesAnEmptyRecordThatPerformsNothing) {
  Connect(2);
  engine_.PollSettings();
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(engine_.last_command(0), 0);  // remembered like any other byte
  EXPECT_EQ(log_.Errors().size(), 2u);
  EXPECT_NE(log_.Errors()[0].find("can't open file"), std::string::npos);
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
