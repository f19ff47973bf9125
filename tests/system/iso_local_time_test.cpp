// An ISO local time read back gives the moment it was written for, in any
// zone; any other text gives nothing.
#include "iso_local_time.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

TEST(IsoLocalTime, ReadsBackTheMomentItWasWrittenFor) {
  const system_clock::time_point moments[] = {
      system_clock::time_point(),                                  // the epoch
      system_clock::time_point(milliseconds(1797500894250)),       // 2026-12-17
      system_clock::time_point(milliseconds(951782400999)),        // 2000-02-29, a leap day
      system_clock::time_point(milliseconds(-86400000 * 365LL - 1)),  // before the epoch
  };
  for (const long offset : {0L, 3600L, -5 * 3600L - 1800L, 14 * 3600L}) {
    for (const system_clock::time_point moment : moments) {
      const std::string text = IsoLocalTime(moment, [offset](std::time_t) { return offset; });
      const std::optional<system_clock::time_point> read = ParseIsoLocalTime(text);
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(*read, moment) << text;
    }
  }
  EXPECT_EQ(ParseIsoLocalTime("1970-01-01T00:00:00.001Z"), system_clock::time_point(milliseconds(1)));
  EXPECT_EQ(ParseIsoLocalTime("1970-01-01T01:00:00.000+01:00"), system_clock::time_point());
  // The last moment the system clock counts, in nanoseconds.
  EXPECT_EQ(ParseIsoLocalTime("2262-04-11T23:47:16.854Z"),
            system_clock::time_point(std::chrono::duration_cast<milliseconds>(system_clock::duration::max())));
}

TEST(IsoLocalTime, AnythingElseReadsAsNothing) {
  for (const char* text : {"", "2026-12-17T10:48:14.250", "2026-12-17T10:48:14+01:00", "2026-12-17 10:48:14.250+01:00",
                           "2026-13-17T10:48:14.250+01:00", "2026-02-29T10:48:14.250+01:00",
                           "2026-12-17T24:00:00.000+01:00", "2026-12-17T10:48:14.250+01:60",
                           "2026-12-17T10:48:14.250+01:00x", "2026-12-17T10:48:14.2a0+01:00",
                           "2026-12-17T10:48:14.250*01:00",
                           // Beyond what the system clock counts in nanoseconds.
                           "2262-04-11T23:47:16.855Z", "1677-09-21T00:12:43.145Z", "9999-12-31T23:59:59.999Z",
                           "0000-01-01T00:00:00.000+01:00"}) {
    EXPECT_FALSE(ParseIsoLocalTime(text)) << text;
  }
}

}  // namespace
}  // namespace kolvane
