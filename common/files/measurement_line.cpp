/*
 * Builds a log line piece by piece in the caller's buffer: each formatter writes at the pointer it
 * gets and returns its length, which places the next field. The length must travel with the
 * buffer, as nothing in it marks the end.
 */
#include "measurement_line.h"

#include <cmath>

namespace kolvane {

std::size_t FormatUnsigned(char* out, unsigned value) {
  char digits[10];
  std::size_t n = 0;
  // Digits come out lowest first, 1500 as 0, 0, 5, 1, and are reversed below; the test at the end
  // lets 0 give "0".
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

std::size_t FormatMilliamps(char* out, std::uint16_t current_counts) {
  // The same text as "%1.3f" of counts / 1000.0: every count is a whole
  // number of thousandths, so the three decimals are exact.
  std::size_t n = FormatUnsigned(out, current_counts / 1000u);
  const unsigned thousandths = current_counts % 1000u;
  out[n++] = '.';
  out[n++] = static_cast<char>('0' + thousandths / 100);
  out[n++] = static_cast<char>('0' + thousandths / 10 % 10);
  out[n++] = static_cast<char>('0' + thousandths % 10);
  return n;
}

std::size_t FormatMeasurementLine(char (&out)[kMeasurementLineCapacity], std::uint16_t current_counts,
                                  std::uint16_t voltage, std::uint8_t status) {
  std::size_t n = FormatMilliamps(out, current_counts);
  out[n++] = '\t';
  n += FormatUnsigned(out + n, voltage);
  out[n++] = '\t';
  n += FormatUnsigned(out + n, status);
  out[n++] = '\r';
  out[n++] = '\n';
  return n;
}

wxString MeasurementLine(double current_ma, std::uint16_t voltage, std::uint8_t status) {
  char line[kMeasurementLineCapacity];
  // Rounded because a product may fall just under its whole count. The cast keeps 16 bits, so the
  // current must lie within 0 to 65.535 mA.
  const auto counts = static_cast<std::uint16_t>(std::lround(current_ma * 1000.0));
  return wxString::FromAscii(line, FormatMeasurementLine(line, counts, voltage, status));
}

}  // namespace kolvane
