#pragma once
// One line of a channel's measurement log:
//   current in mA with three decimals, TAB, voltage in V, TAB, status byte, CR LF
// e.g. "1.234\t1500\t5\r\n". The decimal point is '.' whatever the locale:
// other programs parse the log. Formatted with integers, so no locale is
// consulted (or switched) on the read tick.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>

namespace kolvane {

// "65.535\t65535\t255\r\n" is the longest line.
constexpr std::size_t kMeasurementLineCapacity = 24;

// Writes the line for a reading into `out` (no NUL); returns its length.
std::size_t FormatMeasurementLine(char (&out)[kMeasurementLineCapacity], std::uint16_t current_counts,
                                  std::uint16_t voltage, std::uint8_t status);

// The current as the displays and the log show it: 1234 counts of 0.001 mA
// give "1.234". Writes into `out` (no NUL); returns the length, at most 6.
std::size_t FormatMilliamps(char* out, std::uint16_t current_counts);
// A whole number as "%d" writes it; at most 5 characters for 16 bits.
std::size_t FormatUnsigned(char* out, unsigned value);

// The line as text, for a current given in mA.
wxString MeasurementLine(double current_ma, std::uint16_t voltage, std::uint8_t status);

}  // namespace kolvane
