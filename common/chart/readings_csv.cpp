#include "readings_csv.h"

#include "reading_text.h"

namespace kolvane {

std::string ReadingsCsv(const ReadingHistory& history, const UtcOffset& offset) {
  std::string csv = "time,channel,current_mA,voltage_V,status\r\n";
  const std::deque<Reading>& one = history.Channel(0);
  const std::deque<Reading>& two = history.Channel(1);
  // The two channels merged by the times the chart puts them at (those they
  // were taken at, until the clock is set back); each line carries the time
  // its reading was taken.
  std::size_t i = 0, j = 0;
  while (i < one.size() || j < two.size()) {
    const bool first =
        j == two.size() || (i < one.size() && history.ChartTime(0, i) <= history.ChartTime(1, j));
    const Reading& r = first ? one[i++] : two[j++];
    csv += IsoLocalTime(r.time, offset);
    csv += first ? ",1," : ",2,";
    csv += CsvFields(r);
    csv += "\r\n";
  }
  return csv;
}

}  // namespace kolvane
