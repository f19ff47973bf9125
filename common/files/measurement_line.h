#pragma once
// One line of a channel's measurement log:
//   current in mA with three decimals, TAB, voltage in V, TAB, status byte, CR LF
// e.g. "1.234\t1500\t5\r\n". The decimal point is '.' whatever the locale.
#include <wx/string.h>

#include <cstdint>

namespace kolvane {

wxString MeasurementLine(double current_ma, std::uint16_t voltage, std::uint8_t status);

}  // namespace kolvane
