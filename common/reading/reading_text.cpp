/*
 * Builds a reading's text from its integer counts by division and remainder. The two number
 * formatters write characters without a NUL and return how many, and the callers use that length
 * as the next offset or the string's size. The line taken from a current in mA is first turned
 * back into counts, so it goes the same way.
 */
#include "reading_text.h"

#include <cmath>

namespace kolvane {
namespace {

// A whole number as "%d" writes it; at most 5 characters for 16 bits.
std::size_t FormatUnsigned(char* out, unsigned value) {
  char digits[10];
  // Digits come out lowest first and are reversed below; the do loop lets 0 still give "0".
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

// The same text as "%1.3f" of counts / 1000.0: every count is a whole number
// of thousandths, so the three decimals are exact. At most 6 characters.
std::size_t FormatMilliamps(char* out, std::uint16_t current_counts) {
  std::size_t n = FormatUnsigned(out, current_counts / 1000u);
  const unsigned thousandths = current_counts % 1000u;
  // Zeros are kept: 1050 counts give "1", then 0, 5, 0, so "1.050".
  out[n++] = '.';
  out[n++] = static_cast<char>('0' + thousandths / 100);
  out[n++] = static_cast<char>('0' + thousandths / 10 % 10);
  out[n++] = static_cast<char>('0' + thousandths % 10);
  return n;
}

}  // namespace

std::size_t FormatMeasurementLine(char (&out)[kMeasurementLineCapacity], const Reading& reading) {
  std::size_t n = FormatMilliamps(out, reading.current_counts);
  out[n++] = '\t';
  n += FormatUnsigned(out + n, reading.voltage);
  out[n++] = '\t';
  n += FormatUnsigned(out + n, reading.status);
  out[n++] = '\r';
  out[n++] = '\n';
  return n;
}

std::string CurrentText(const Reading& reading) {
  char text[8];
  return std::string(text, FormatMilliamps(text, reading.current_counts));
}

std::string VoltageText(const Reading& reading) {
  char text[8];
  return std::string(text, FormatUnsigned(text, reading.voltage));
}

std::string CsvFields(const Reading& reading) {
  char status[8];
  return CurrentText(reading) + ',' + VoltageText(reading) + ',' +
         std::string(status, FormatUnsigned(status, reading.status));
}

wxString MeasurementLine(double current_ma, std::uint16_t voltage, std::uint8_t status) {
  Reading reading;
  // Rounded, since a product just under a whole count would otherwise lose 0.001 mA; the current
  // must lie within 0 to 65.535 to fit 16 bits.
  reading.current_counts = static_cast<std::uint16_t>(std::lround(current_ma * 1000.0));
  reading.voltage = voltage;
  reading.status = status;
  char line[kMeasurementLineCapacity];
  return wxString::FromAscii(line, FormatMeasurementLine(line, reading));
}

}  // namespace kolvane
