#include "measurement_line.h"

#include <wx/intl.h>

#include "scoped_thread_locale.h"

namespace kolvane {

wxString MeasurementLine(double current_ma, std::uint16_t voltage, std::uint8_t status) {
  // Other programs parse the log: the number format must not follow the
  // user's locale, so this thread formats under "C" numbers for the call.
  ScopedThreadLocale c_numbers(LC_NUMERIC_MASK, "C");
  return wxString::Format(wxGetTranslation("%1.3f\t%d\t%d\r\n"), current_ma,
                          static_cast<int>(voltage), static_cast<int>(status));
}

}  // namespace kolvane
