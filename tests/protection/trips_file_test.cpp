// Output/Trips.txt: the latched trips read back as written; a damaged line
// never clears a trip.
#include "trips_file.h"

#include <gtest/gtest.h>

#include <string>

#include "iso_local_time.h"

namespace kolvane {
namespace {

using std::chrono::milliseconds;

// The instant 2026-12-17T09:48:14.250Z, so the +01:00 line further down names the same moment.
const WallClock::time_point kTripped(milliseconds(1797500894250));

// Two empty entries are equal and an empty one never equals a record, not even an all-zero one.
// Numbers are compared exactly, which works because the records here have no more than three
// decimals, as many as the file writes.
bool Same(const std::optional<TripRecord>& a, const std::optional<TripRecord>& b) {
  return a.has_value() == b.has_value() &&
         (!a || (a->time == b->time && a->current_milliamps == b->current_milliamps &&
                 a->level_milliamps == b->level_milliamps && a->seconds == b->seconds &&
                 a->output.serial == b->output.serial && a->output.port == b->output.port &&
                 a->output.interface_number == b->output.interface_number));
}

// The second serial holds a space, an equals sign, a percent sign and non-ASCII bytes, which must
// not be mistaken for the line's own separators.
TEST(TripsFile, ReadsBackTheTripsItWrote) {
  const TripRecord first{kTripped, 2.345, 2, 0.5, {}};
  // The supply output that tripped, however its serial number and port are
  // written.
  const TripRecord second{kTripped + milliseconds(1001), 65.535, 0.001, 3600, {"SN 7=%\xC3\xA9", "1-2.3", 1}};
  const std::optional<TripRecord> cases[][2] = {
      {std::nullopt, std::nullopt}, {first, std::nullopt}, {std::nullopt, second}, {first, second}};
  for (const auto& trips : cases) {
    const std::string text = FormatTripsFile(trips);
    // Filled with the two records swapped, so an entry the parser left untouched would differ from
    // what is expected in every case.
    std::optional<TripRecord> read[2] = {second, first};  // whatever was there before
    ParseTripsFile(text, read);
    EXPECT_TRUE(Same(read[0], trips[0])) << text;
    EXPECT_TRUE(Same(read[1], trips[1])) << text;
  }
}

TEST(TripsFile, OneLineATrippedOutput) {
  const std::optional<TripRecord> trips[2] = {std::nullopt, TripRecord{kTripped, 2.345, 2, 0.5, {}}};
  // The time goes through IsoLocalTime because its text depends on the machine's time zone. An
  // output without a trip gets no line.
  EXPECT_EQ(FormatTripsFile(trips),
            "HV2 tripped " + IsoLocalTime(kTripped) + " current_mA=2.345 level_mA=2.000 time_s=0.500\r\n");
}

// A damaged line gives its output a zero record, and one whose output is unreadable gives both
// outputs one. A whole line for the same output wins over a damaged one, whichever comes first.
TEST(TripsFile, ADamagedLineStillCountsAsTripped) {
  const std::string good1 = "HV1 tripped 2026-12-17T10:48:14.250+01:00 current_mA=2.345 level_mA=2.000 time_s=0.500";
  const TripRecord record1{kTripped, 2.345, 2, 0.5, {}};
  // Still a record, so the output counts as tripped though its details are lost.
  const TripRecord zero{};
  const struct {
    std::string text;
    std::optional<TripRecord> hv1, hv2;
  } cases[] = {
      {"", std::nullopt, std::nullopt},
      {"# nothing tripped\r\n\r\n", std::nullopt, std::nullopt},
      {good1 + "\n", record1, std::nullopt},
      {"HV1 tripped", zero, std::nullopt},
      {"HV2 tripped 2026-12-17T10:48:14.250Z current_mA=2,345 level_mA=2.000 time_s=0.500\r\n", std::nullopt, zero},
      {"HV2 tripped 2026-12-17T10:48 current_mA=2.345 level_mA=2.000 time_s=0.500", std::nullopt, zero},
      {"HV2 tripped 2026-12-17T10:48:14.250Z current_mA=2.345 level_mA=2.000", std::nullopt, zero},
      {"HV2 cleared", std::nullopt, zero},
      {"H\xFF" "1 tripped 2026-12-17T10:48:14.250Z", zero, zero},  // which output, nobody can tell
      {"HV1 tripped\r\n" + good1 + "\r\n", record1, std::nullopt},
      {good1 + "\r\nHV1 trip", record1, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<TripRecord> read[2];
    ParseTripsFile(c.text, read);
    EXPECT_TRUE(Same(read[0], c.hv1)) << c.text;
    EXPECT_TRUE(Same(read[1], c.hv2)) << c.text;
  }
}

}  // namespace
}  // namespace kolvane
