// The payloads as bytes: what the board, people's tools and Telegraf read.
#include <gtest/gtest.h>

#include "station_payloads.h"

namespace kolvane {
namespace {

const UtcOffset kOneHourEast = [](std::time_t) { return 3600L; };

// 2026-12-17 16:02:03.123 UTC.
WallClock::time_point When() {
  // Milliseconds since 1970 in UTC; the local times expected below come from adding the hour of
  // kOneHourEast.
  return WallClock::time_point(std::chrono::milliseconds(1797523323123LL));
}

TEST(StationPayloadsTest, AReadingInJsonAndInLineProtocol) {
  Reading reading;
  reading.time = When();
  reading.current_counts = 1234;
  reading.voltage = 1500;
  reading.status = 3;
  // The whole string is compared, so the order of the keys, the spacing and the digits are all
  // fixed: 1234 counts become 1.234 mA.
  EXPECT_EQ(ReadingPayload(reading, 17, kOneHourEast),
            "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":1.234,\"voltage_V\":1500,\"status\":3,"
            "\"seq\":17}");
  // Output index 1 is written as output=2. Spaces, commas and equals signs in the station's name
  // are escaped because they separate the parts of a line. An i marks an integer, and the time is
  // in UTC nanoseconds, the milliseconds with six zeros added.
  EXPECT_EQ(InfluxLine("bench 3,a=b", 1, reading, 17),
            "kolvane_reading,station=bench\\ 3\\,a\\=b,output=2 current_mA=1.234,voltage_V=1500i,status=3i,seq=17i "
            "1797523323123000000");
}

TEST(StationPayloadsTest, ATripCarriesItsReasonAndAGapItsNumbers) {
  OutputView view;
  view.state = OutputState::kTripped;
  view.trip = TripRecord{When(), 2.345, 2.0, 0.5, DeviceIdentity()};
  const std::string state = StatePayload(view, kOneHourEast);
  EXPECT_NE(state.find("\"state\":\"tripped\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"trip\":{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"current_mA\":2.345,"
                       "\"level_mA\":2.0,\"seconds\":0.5}"),
            std::string::npos)
      << state;
  // The sentence for people gives three decimals and the local time of day, while the trip object
  // above writes the same level as 2.0.
  EXPECT_NE(state.find("\"text\":\"Tripped: 2.345 mA over 2.000 mA at 17:02:03\""), std::string::npos) << state;
  // The closing quote makes this look for the key itself, which must be absent when there is no
  // trip.
  EXPECT_EQ(StatePayload(OutputView(), kOneHourEast).find("trip\""), std::string::npos);

  // Index 0 is shown as HV 1. Both ends belong to the gap, so 120 to 3719 is 3600 readings.
  EXPECT_EQ(GapPayload(When(), 0, 120, 3719, kOneHourEast),
            "{\"time\":\"2026-12-17T17:02:03.123+01:00\",\"text\":\"HV 1: readings 120 to 3719 were not kept while "
            "the broker was away\",\"gap\":{\"output\":1,\"first_seq\":120,\"last_seq\":3719}}");
}

TEST(StationPayloadsTest, TheProtectionOfBothOutputs) {
  ProtectionSettings settings;
  // Only the second output is changed; HV1 must still show its default limit of 3100.
  settings.output[1].limit_volts = 2000;
  settings.output[1].stop = StopMode::kRampDown;
  const std::string payload = ProtectionPayload(settings);
  EXPECT_NE(payload.find("\"HV1\":{\"limit_V\":3100,"), std::string::npos) << payload;
  EXPECT_NE(payload.find("\"HV2\":{\"limit_V\":2000,"), std::string::npos) << payload;
  EXPECT_NE(payload.find("\"stop\":\"ramp down\""), std::string::npos) << payload;
}

}  // namespace
}  // namespace kolvane
