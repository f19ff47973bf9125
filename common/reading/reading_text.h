#pragma once
// Every text made of a reading: the displays' numbers, the log line and the
// CSV's fields. The decimal point is '.' whatever the locale: other programs
// parse the log and the CSV. Formatted with integers, so no locale is
// consulted (or switched) on the read tick.
//
// The log line: current in mA with three decimals, TAB, voltage in V, TAB,
// status byte, CR LF, e.g. "1.234\t1500\t5\r\n".
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "reading.h"

namespace kolvane {

// What the displays show before the first reading and after a Stop.
constexpr char kNoCurrentText[] = "0.000";
constexpr char kNoVoltageText[] = "0000";

// "65.535\t65535\t255\r\n" is the longest line.
constexpr std::size_t kMeasurementLineCapacity = 24;

// Writes the log line for a reading into `out` (no NUL); returns its length.
std::size_t FormatMeasurementLine(char (&out)[kMeasurementLineCapacity], const Reading& reading);

// The current as the displays and the log show it: 1234 counts of 0.001 mA
// give "1.234" (as "%.3f" of the mA). The voltage as "%d" gives it.
std::string CurrentText(const Reading& reading);
std::string VoltageText(const Reading& reading);
// "1.234,1500,3": current, voltage and status as the CSV gives them.
std::string CsvFields(const Reading& reading);

// The line as text, for a current given in mA.
wxString MeasurementLine(double current_ma, std::uint16_t voltage, std::uint8_t status);

}  // namespace kolvane
