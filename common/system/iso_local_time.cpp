#include "iso_local_time.h"

#include <cstdio>
#include <cstdlib>

namespace kolvane {
namespace {

// Year, month and day of a count of days since 1970-01-01 (proleptic
// Gregorian calendar), without the C library's time zone or locale.
void CivilFromDays(long long days, int& year, unsigned& month, unsigned& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

std::string IsoLocalTime(std::chrono::system_clock::time_point time, const UtcOffset& offset) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const long long since_epoch_ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  long long seconds = since_epoch_ms / 1000;
  int millis = static_cast<int>(since_epoch_ms % 1000);
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const long east = offset(static_cast<std::time_t>(seconds));
  const long long local = seconds + east;
  long long days = local / 86400;
  long long in_day = local % 86400;
  if (in_day < 0) {
    in_day += 86400;
    --days;
  }
  int year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  const long offset_minutes = std::labs(east) / 60;
  char text[96];  // room for any year the types can hold
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%c%02ld:%02ld", year, month, day,
                static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60),
                millis, east < 0 ? '-' : '+', offset_minutes / 60, offset_minutes % 60);
  return text;
}

}  // namespace kolvane
