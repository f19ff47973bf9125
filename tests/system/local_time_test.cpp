// Local time's offset from UTC as the system's C runtime gives it, for time
// zones set through TZ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "local_time.h"

namespace kolvane {
namespace {

// TZ set for one test and put back after it.
class LocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_zone_ = tz != nullptr;
    if (had_zone_) saved_zone_ = tz;
  }
  void TearDown() override { SetZone(had_zone_ ? saved_zone_.c_str() : nullptr); }

  static void SetZone(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone ? zone : "");
    _tzset();
#else
    if (zone) {
      setenv("TZ", zone, 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
#endif
  }

 private:
  bool had_zone_ = false;
  std::string saved_zone_;
};

constexpr std::time_t kMidJanuary = 1768478400;  // 2026-01-15T12:00:00Z
constexpr std::time_t kMidJuly = 1784116800;     // 2026-07-15T12:00:00Z

TEST_F(LocalTime, TheOffsetIsTheZonesEastOfUtc) {
  const struct {
    const char* zone;
    long east;
  } cases[] = {
      {"UTC0", 0},
      {"EST5", -5 * 3600},
      {"JST-9", 9 * 3600},
      {"IST-5:30", 5 * 3600 + 1800},
  };
  for (const auto& c : cases) {
    SetZone(c.zone);
    EXPECT_EQ(SystemUtcOffset(kMidJanuary), c.east) << c.zone;
    EXPECT_EQ(SystemUtcOffset(kMidJuly), c.east) << c.zone;
  }
}

#ifndef _WIN32
// Summer time moves the offset. (Windows' C runtime reads only the zone's
// names and offset from TZ; its summer-time rules are fixed.)
TEST_F(LocalTime, SummerTimeMovesTheOffset) {
  SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(SystemUtcOffset(kMidJanuary), 3600);
  EXPECT_EQ(SystemUtcOffset(kMidJuly), 7200);
}
#endif

}  // namespace
}  // namespace kolvane
