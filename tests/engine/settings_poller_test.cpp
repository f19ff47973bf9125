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
  PollSettings();
  PollSettings();
  EXPECT_EQ(Sent(), "");
}

TEST_F(SettingsPoller, AChangedLetterActsOnceOnAllChannels) {
  Connect(2);
  BothFiles("G 0000 0\r\n", "C 0000 0\r\n");
  PollSettings();
  EXPECT_EQ(Sent(), "0G 1G");
  EXPECT_EQ(engine_.last_command(0), 'G');
  PollSettings();  // unchanged: nothing more
  EXPECT_EQ(Sent(), "0G 1G");
}

TEST_F(SettingsPoller, BothFilesChangingInOneTickRunIndexZeroFirst) {
  Connect(2);
  BothFiles("G 0000 0\r\n", "G 0000 0\r\n");
  PollSettings();
  EXPECT_EQ(Sent(), "0G 1G 0G 1G");

  // Channel 1 sets, then channel 2 reads: 'S' sends each file's own record.
  bus_.ClearSent();
  BothFiles("S 1500 1\r\n", "R 0000 0\r\n");
  PollSettings();
  EXPECT_EQ(Sent(), "0S 1S 0R 1R");
  EXPECT_EQ(Log(0), "1.500\t1500\t3\r\n1.500\t1500\t3\r\n");
}

TEST_F(SettingsPoller, SetWhileStoppedIsStoredAsActedOn) {
  Connect(1);
  BothFiles("S 1500 1\r\n", "C 0000 0\r\n");
  PollSettings();
  EXPECT_EQ(Sent(), "");
  engine_.UsbGo();
  bus_.ClearSent();
  PollSettings();  // still 'S': no change, no Set
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(engine_.last_command(0), 'S');
}

TEST_F(SettingsPoller, ALetterNamingNoOperationIsStillRemembered) {
  Connect(1);
  BothFiles("G 0000 0\r\n", "C 0000 0\r\n");
  PollSettings();
  BothFiles("X 0000 0\r\n", "C 0000 0\r\n");
  PollSettings();
  EXPECT_EQ(engine_.last_command(0), 'X');
  BothFiles("G 0000 0\r\n", "C 0000 0\r\n");
  PollSettings();
  EXPECT_EQ(Sent(), "0G 0G");
}

TEST_F(SettingsPoller, WithOneChannelTheSecondFileIsReadButNeverActsOn) {
  Connect(1);
  WriteSettings(0, "C 0000 0\r\n");  // Settings_2.txt missing
  PollSettings();
  PollSettings();
  // Read on every tick: each read of the missing file is reported.
  EXPECT_EQ(log_.Errors().size(), 2u);
  WriteSettings(1, "G 1000 1\r\n");
  PollSettings();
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
#ifndef _WIN32
      {"a FIFO", [&] { std::remove(path.c_str()); ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
#endif
  };
  Connect(2);
  for (const auto& row : rows) {
    for (const char* standing : {"C 0000 0\r\n", "S 1500 1\r\n"}) {
      BothFiles("C 0000 0\r\n", "C 0000 0\r\n");
      engine_.ResetLastCommandLetters();
      engine_.UsbGo();
      if (standing[0] == 'S') {
        WriteSettings(0, standing);
        PollSettings();
      }
      ForgetHistory();
      row.make_unreadable();
      PollSettings();  // returns at once, even for a FIFO nobody writes
      std::remove(path.c_str());
      WriteSettings(0, standing);
      PollSettings();
      EXPECT_EQ(Sent(), "") << row.name << ", then " << standing;
      EXPECT_TRUE(engine_.go_flag()) << row.name;
      EXPECT_EQ(engine_.last_command(0), standing[0]) << row.name;
      EXPECT_EQ(engine_.settings(0).voltage, standing[0] == 'S' ? 1500 : 0) << row.name;
    }
  }
}

// A spreadsheet's own text output: a record that reads above 3100 V (cells
// split by commas, or by LF alone) is no set-point. That channel is sent
// nothing and keeps its voltage; the other is served; the status bar says
// why. Well-formed records, quirks included, set as they always did.
TEST(SettingsSet, ARecordAbove3100VoltsSetsNothingOnItsChannel) {
  const struct {
    const char* file;
    int error_volts;        // 0: no error
    unsigned volts;         // channel 1's supply afterwards
    std::uint8_t polarity;  // channel 1's polarity byte afterwards
  } rows[] = {
      {"S,1500,1\r\n", 5001, 200, 1},
      {"S 1500\n1\r\n", 15001, 200, 1},
      {"S 9999 1\r\n", 9999, 200, 1},
      {"S 1500 1\r\n", 0, 1500, 1},
      {"S 3100 1\r\n", 0, 3100, 1},
      {"S:0750:0\r\n", 0, 750, 0},
      {"Set 1500 1\r\n", 0, 1500, 1},
      {"S 750 1\r\n", 0, 750, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    testing::EngineRig rig;
    rig.Connect(2);
    rig.engine_.UsbGo();
    rig.WriteSettings(0, "S 0200 1\r\n");
    rig.WriteSettings(1, "S 0500 1\r\n");
    rig.PollSettings();  // 200 V on channel 1, 500 V on channel 2
    rig.WriteSettings(0, "X 0200 1\r\n");  // so that the row's 'S' is a change
    rig.PollSettings();
    rig.ForgetHistory();

    rig.WriteSettings(0, row.file);
    rig.PollSettings();
    EXPECT_EQ(rig.supplies_[0]->Volts(), row.volts);
    EXPECT_EQ(rig.supplies_[0]->polarity(), row.polarity);
    EXPECT_EQ(rig.supplies_[1]->Volts(), 500u) << "the other channel is served";
    EXPECT_EQ(rig.LogLines(1), 1);
    if (row.error_volts) {
      EXPECT_EQ(rig.Sent(), "1S");
      EXPECT_EQ(rig.window_.status,
                "Error, settings voltage " + std::to_string(row.error_volts) + " out of range");
      EXPECT_EQ(rig.LogLines(0), 0);
    } else {
      EXPECT_EQ(rig.Sent(), "0S 1S");
      EXPECT_EQ(rig.window_.status, "");
      EXPECT_EQ(rig.LogLines(0), 1);
    }
  }
}

TEST_F(SettingsPoller, ResettingTheLettersPerformsAStandingLetterAgain) {
  Connect(2);
  BothFiles("G 0000 0\r\n", "C 0000 0\r\n");
  PollSettings();
  engine_.ResetLastCommandLetters();  // Find USB Devices
  PollSettings();
  EXPECT_EQ(Sent(), "0G 1G 0G 1G");
}

}  // namespace
}  // namespace kolvane
