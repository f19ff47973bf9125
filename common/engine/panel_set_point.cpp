#include "panel_set_point.h"

#include "report_layout.h"

namespace kolvane {
namespace {

bool IsCSpace(wxUniChar c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

PanelSetPoint ParsePanelSetPoint(const wxString& text) {
  auto it = text.begin();
  while (it != text.end() && IsCSpace(*it)) ++it;
  bool negative = false;
  if (it != text.end() && (*it == '-' || *it == '+')) {
    negative = *it == '-';
    ++it;
  }
  // Saturates above the limit instead of overflowing, so no length of digits
  // can wrap around to a small or negative number.
  std::uint32_t value = 0;
  for (; it != text.end() && *it >= '0' && *it <= '9'; ++it) {
    value = value * 10 + static_cast<std::uint32_t>(*it - '0');
    if (value > kMaxSetPointVolts) value = kMaxSetPointVolts + 1;
  }
  PanelSetPoint result;
  if (negative && value > 0) {
    result.volts = 0;
    result.replace_text = true;
  } else if (value > kMaxSetPointVolts) {
    result.volts = kMaxSetPointVolts;
    result.replace_text = true;
  } else {
    result.volts = static_cast<std::uint16_t>(value);
  }
  return result;
}

}  // namespace kolvane
