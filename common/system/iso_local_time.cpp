/*
 * Converts between system clock times and ISO 8601 text with integer arithmetic on days and
 * seconds. IsoLocalTime splits a time into seconds and milliseconds, adds the offset and has
 * CivilFromDays turn the day count into a date. ParseIsoLocalTime goes the other way: Digits reads
 * the fixed columns, the fields are checked against their ranges, DaysFromCivil counts the days,
 * and the offset is subtracted.
 */
#include "iso_local_time.h"

#include <cstdio>
#include <cstdlib>

namespace kolvane {
namespace {

// Year, month and day of a count of days since 1970-01-01 (proleptic
// Gregorian calendar), without the C library's time zone or locale.
void CivilFromDays(long long days, int& year, unsigned& month, unsigned& day) {
  // Counts from 1 March of year 0 instead, so that a leap day is the last day of a counted year
  // and shifts no month after it.
  days += 719468;
  // Division truncates toward zero, so negative counts are shifted first to round down: day -1
  // gives era -1, not 0, which keeps doe within 0..146096.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and five of them take 153 days: doy 306 gives mp 10 and day 1,
  // which is 1 January, already in the next calendar year.
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar:
// CivilFromDays the other way.
long long DaysFromCivil(int year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  // For 1970-01-01 the year is 1969, era 4, yoe 369, doy 306 and doe 135080, so the result is
  // 584388 + 135080 - 719468 = 0.
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Reads `count` digits at `at` of `text` into `value`.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseIsoLocalTime(std::string_view text) {
  // 0123456789012345678901234567
  // 2026-12-16T16:40:01.250+01:00
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  // The digits are read first because the last Digits call proves that the text has 23 characters,
  // which keeps the separator indexes and the substr(23) below in range.
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second) ||
      !Digits(text, 20, 3, millis) || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.') {
    return std::nullopt;
  }
  long east = 0;
  if (text.substr(23) != "Z") {
    int offset_hours = 0, offset_minutes = 0;
    if (text.size() != 29 || (text[23] != '+' && text[23] != '-') || !Digits(text, 24, 2, offset_hours) ||
        text[26] != ':' || !Digits(text, 27, 2, offset_minutes) || offset_minutes > 59) {
      return std::nullopt;
    }
    east = (text[23] == '-' ? -1 : 1) * (offset_hours * 3600L + offset_minutes * 60L);
  }
  static const unsigned kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  // The month is checked before it indexes the table, whose 29 days for February hold only if the
  // leap test agrees.
  if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > kMonthDays[month - 1] ||
      (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const long long local = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                          hour * 3600LL + minute * 60LL + second;
  // A moment the system clock cannot count (before 1677 or after 2262 where
  // it counts nanoseconds) is none, not one wrapped around.
  const long long since_epoch_ms = (local - east) * 1000 + millis;
  constexpr long long kReach =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::duration::max()).count();
  if (since_epoch_ms > kReach || since_epoch_ms < -kReach) return std::nullopt;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(since_epoch_ms)));
}

std::string IsoLocalTime(std::chrono::system_clock::time_point time, const UtcOffset& offset) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const long long since_epoch_ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  long long seconds = since_epoch_ms / 1000;
  int millis = static_cast<int>(since_epoch_ms % 1000);
  // The remainder takes the sign of the time: -250 ms gives second 0 and -250, corrected here to
  // second -1 and 750 ms.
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
  // The sign is printed on its own, so hours and minutes come from the magnitude: -12600 s is 210
  // minutes, written -03:30.
  const long offset_minutes = std::labs(east) / 60;
  char text[96];  // room for any year the types can hold
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%c%02ld:%02ld", year, month, day,
                static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60),
                millis, east < 0 ? '-' : '+', offset_minutes / 60, offset_minutes % 60);
  return text;
}

}  // namespace kolvane
