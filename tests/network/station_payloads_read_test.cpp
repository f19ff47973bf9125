// The stations' payloads read back as the board reads them: what a station
// writes comes back whole; anything else gives nothing.
#include <gtest/gtest.h>

#include "station_payloads.h"
#include "station_payloads_read.h"

namespace kolvane {
namespace {

// Gives every time the same offset of 3600 seconds, so the payloads carry +01:00 whatever time
// zone the test machine is set to.
const UtcOffset kOneHourEast = [](std::time_t) { return 3600L; };

// 2026-12-17 16:02:03.123 UTC.
WallClock::time_point When() { return WallClock::time_point(std::chrono::milliseconds(1797523323123LL)); }

// Each value goes through the station's writer and straight into the board's reader, so a change
// to the format on one side alone fails here.
TEST(StationPayloadsReadTest, WhatAStationWritesComesBackWhole) {
  // 65535 counts are written as 65.535 mA, and the reader has to turn that decimal back into
  // exactly 65535, with no count lost to rounding.
  Reading reading{When(), 65535, 3100, 3};
  const auto news = ReadReadingPayload(ReadingPayload(reading, 17, kOneHourEast));
  ASSERT_TRUE(news);
  // The text says 17:02:03.123+01:00. The reader must take the hour off again and keep the
  // milliseconds to arrive at the same instant.
  EXPECT_EQ(news->reading.time, reading.time);
  EXPECT_EQ(news->reading.current_counts, 65535);
  EXPECT_EQ(news->reading.voltage, 3100);
  EXPECT_EQ(news->reading.status, 3);
  EXPECT_EQ(news->seq, 17u);

  // One row for each state written here. The target of -1500 checks that the sign survives, and
  // only the tripped row carries a trip record.
  const struct {
    OutputState state;
    int target;
    bool trip;
  } views[] = {{OutputState::kOff, 0, false},          {OutputState::kRampingUp, -1500, false},
               {OutputState::kOn, 0, false},           {OutputState::kRampingDown, 0, false},
               {OutputState::kTripped, 0, true}};
  for (const auto& c : views) {
    OutputView view;
    view.state = c.state;
    view.target_volts = c.target;
    if (c.trip) view.trip = TripRecord{When(), 2.345, 2.0, 0.5, DeviceIdentity()};
    const auto back = ReadStatePayload(StatePayload(view, kOneHourEast));
    ASSERT_TRUE(back) << StateWord(c.state);
    EXPECT_EQ(*back, view) << StateWord(c.state);
    if (c.trip) {
      // 0.5 has an exact binary form, so plain equality holds after the trip through text.
      EXPECT_EQ(back->trip->seconds, 0.5);
    }
  }
  EXPECT_EQ(ReadHeartbeatPayload("{\"keep_alive_s\":30}"), 30);
}

TEST(StationPayloadsReadTest, AnythingElseGivesNothing) {
  // The first three are not JSON objects, and the fourth is never closed. The rest are whole
  // objects with one field missing, of the wrong type or out of range: 66 mA, for example, would
  // be 66000 counts, past the 65535 a reading can hold.
  const char* const readings[] = {
      "",
      "null",
      "[1]",
      "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":1.2,\"voltage_V\":1500,\"status\":3",
      "{\"current_mA\":1.2,\"voltage_V\":1500,\"status\":3,\"seq\":1}",
      "{\"time\":\"yesterday\",\"current_mA\":1.2,\"voltage_V\":1500,\"status\":3,\"seq\":1}",
      "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":\"1.2\",\"voltage_V\":1500,\"status\":3,\"seq\":1}",
      "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":-1,\"voltage_V\":1500,\"status\":3,\"seq\":1}",
      "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":66,\"voltage_V\":1500,\"status\":3,\"seq\":1}",
      "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":1,\"voltage_V\":1500.5,\"status\":3,\"seq\":1}",
      "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":1,\"voltage_V\":65536,\"status\":3,\"seq\":1}",
      "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":1,\"voltage_V\":1500,\"status\":256,\"seq\":1}",
      "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":1,\"voltage_V\":1500,\"status\":3,\"seq\":0}",
      "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":1,\"voltage_V\":1500,\"status\":3,\"seq\":-4}",
  };
  for (const char* payload : readings) EXPECT_FALSE(ReadReadingPayload(payload)) << payload;

  // An unknown state word, a missing target or a damaged trip refuses the whole payload; the
  // reader does not hand back the parts it could read.
  const char* const states[] = {
      "{}",
      "{\"state\":\"exploded\",\"target_V\":0}",
      "{\"state\":1,\"target_V\":0}",
      "{\"state\":\"on\"}",
      "{\"state\":\"tripped\",\"target_V\":0,\"trip\":7}",
      "{\"state\":\"tripped\",\"target_V\":0,\"trip\":{\"time\":\"x\",\"current_mA\":1,\"level_mA\":1,\"seconds\":0}}",
      "{\"state\":\"tripped\",\"target_V\":0,\"trip\":{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"level_mA\":1,"
      "\"seconds\":0}}",
  };
  for (const char* payload : states) EXPECT_FALSE(ReadStatePayload(payload)) << payload;

  // 0 and 3601 lie just outside the accepted seconds, 2.5 is not whole, "30" is a string, and a
  // bare 30 is not an object.
  const char* const heartbeats[] = {"{}", "{\"keep_alive_s\":0}", "{\"keep_alive_s\":3601}",
                                    "{\"keep_alive_s\":2.5}", "{\"keep_alive_s\":\"30\"}", "30"};
  for (const char* payload : heartbeats) EXPECT_FALSE(ReadHeartbeatPayload(payload)) << payload;
}

// A missing trip object is accepted, unlike a damaged one in the states above. Code that gets a
// tripped view must therefore check that trip is there before using it.
TEST(StationPayloadsReadTest, ATripWithoutItsReasonIsStillATrip) {
  const auto view = ReadStatePayload("{\"state\":\"tripped\",\"target_V\":0,\"text\":\"Tripped\"}");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->state, OutputState::kTripped);
  EXPECT_FALSE(view->trip);
}

}  // namespace
}  // namespace kolvane
