// The chart's readings: spans, runs and gaps, the bound, the CSV's bytes,
// the value axis and the PNG.
#include "reading_history.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "png_image.h"
#include "readings_csv.h"
#include "value_scale.h"

namespace kolvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// 2026-12-16 15:40:01 UTC.
const WallClock::time_point kStart = WallClock::from_time_t(1797435601);

Reading At(milliseconds after, std::uint16_t current = 0, std::uint16_t voltage = 0, std::uint8_t status = 0) {
  return {kStart + after, current, voltage, status};
}

TEST(ChartSpan, EachSpanEndsNowAndAllStartsAtTheFirstReading) {
  ReadingHistory history;
  history.Add(1, At(seconds(0)));
  history.Add(0, At(seconds(30)));
  const WallClock::time_point now = kStart + minutes(180);
  const struct {
    ChartSpan span;
    WallClock::time_point from;
  } cases[] = {
      {ChartSpan::kOneMinute, now - minutes(1)},
      {ChartSpan::kTenMinutes, now - minutes(10)},
      {ChartSpan::kOneHour, now - minutes(60)},
      {ChartSpan::kAll, kStart},  // channel 2's first reading, the earlier
  };
  for (const auto& c : cases) {
    const TimeWindow window = SpanWindow(history, c.span, now);
    EXPECT_EQ(window.from, c.from) << static_cast<int>(c.span);
    EXPECT_EQ(window.to, now);
  }
  // All with nothing held, or less than a minute held: the last minute.
  EXPECT_EQ(SpanWindow(ReadingHistory(), ChartSpan::kAll, now).from, now - minutes(1));
  EXPECT_EQ(SpanWindow(history, ChartSpan::kAll, kStart + seconds(40)).from, kStart + seconds(40) - minutes(1));
}

TEST(ChartRuns, ATimeWithoutReadingsIsAGapAndTheWindowCutsTheRuns) {
  ReadingHistory history;
  // Every second, a tick 2.4 s late (still one run), then 10 s without a
  // reading (a stop), then three more.
  for (const int ms : {0, 1000, 2000, 4400, 5400, 15400, 16400, 17400}) history.Add(0, At(milliseconds(ms)));
  struct Expected {
    std::size_t first, last;
  };
  const struct {
    const char* name;
    milliseconds from, to;
    std::vector<Expected> runs;
  } cases[] = {
      {"all", milliseconds(0), milliseconds(20000), {{0, 4}, {5, 7}}},
      {"from inside the first run", milliseconds(1500), milliseconds(20000), {{2, 4}, {5, 7}}},
      {"only the gap", milliseconds(6000), milliseconds(15000), {}},
      {"to inside the second run", milliseconds(0), milliseconds(16400), {{0, 4}, {5, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ReadingHistory::Run> runs = history.RunsWithin(0, kStart + c.from, kStart + c.to);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].first, c.runs[i].first);
      EXPECT_EQ(runs[i].last, c.runs[i].last);
    }
  }
  EXPECT_TRUE(history.RunsWithin(1, kStart, kStart + minutes(1)).empty());
}

TEST(ChartBound, TheOldestGoOnceTheBoundIsReachedAndTheOrderOfArrivalStays) {
  ReadingHistory history(3);
  for (int i = 0; i < 5; ++i) history.Add(0, At(seconds(i), static_cast<std::uint16_t>(i)));
  ASSERT_EQ(history.Channel(0).size(), 3u);
  EXPECT_EQ(history.Channel(0).front().current_counts, 2);
  EXPECT_EQ(history.Latest(0)->current_counts, 4);
  EXPECT_EQ(history.Dropped(), 2u);
  EXPECT_EQ(history.Latest(1), nullptr);
  // The clock set back: the reading keeps its time, and the chart puts it
  // after the last, not before it.
  history.Add(0, At(seconds(1), 9));
  EXPECT_EQ(history.Latest(0)->current_counts, 9);
  EXPECT_EQ(history.Latest(0)->time, kStart + seconds(1));
  EXPECT_EQ(history.ChartTime(0, 2), kStart + seconds(4));
  EXPECT_EQ(history.ChartTime(0, 0), kStart + seconds(3)) << "each chart time goes with its reading";
  // A day at one reading a second fits the default bound.
  EXPECT_GE(kReadingsKept, 24u * 3600u);
}

TEST(ReadingsCsv, BytesAreTheSameUnderADecimalCommaLocale) {
  ReadingHistory history;
  history.Add(0, At(milliseconds(0), 1234, 1500, 3));
  history.Add(1, At(milliseconds(0), 65535, 65535, 255));
  history.Add(1, At(milliseconds(1250), 0, 0, 0));
  history.Add(0, At(milliseconds(2000), 5, 7, 1));
  const std::string expected_plus_one =
      "time,channel,current_mA,voltage_V,status\r\n"
      "2026-12-16T16:40:01.000+01:00,1,1.234,1500,3\r\n"
      "2026-12-16T16:40:01.000+01:00,2,65.535,65535,255\r\n"
      "2026-12-16T16:40:02.250+01:00,2,0.000,0,0\r\n"
      "2026-12-16T16:40:03.000+01:00,1,0.005,7,1\r\n";
  const char* before = std::setlocale(LC_ALL, nullptr);
  const std::string saved = before ? before : "C";
  // German as glibc names it, and as the Windows C runtime does.
  bool comma = false;
  for (const char* german : {"de_DE.UTF-8", "German_Germany.1252"}) {
    if (!comma) comma = std::setlocale(LC_ALL, german) != nullptr;
  }
  if (comma) {
    ASSERT_EQ(std::localeconv()->decimal_point, std::string(",")) << std::setlocale(LC_ALL, nullptr);
  }
  EXPECT_EQ(ReadingsCsv(history, [](std::time_t) { return 3600L; }), expected_plus_one);
  std::setlocale(LC_ALL, saved.c_str());
  if (!comma) GTEST_SKIP() << "no German locale here: the bytes were checked under " << saved;
}

// The clock set back an hour between readings: each line carries the time
// its reading was taken; each channel's lines stay in the order its readings
// came, placed where the chart puts them (after that channel's last reading
// before the clock went back), and the chart's times never go back.
TEST(ReadingsCsv, ClockSetBackLinesCarryTheTimesTheReadingsWereTaken) {
  ReadingHistory history;
  history.Add(0, At(milliseconds(0), 1));
  history.Add(1, At(milliseconds(500), 2));
  history.Add(0, At(milliseconds(1000), 3));
  history.Add(1, At(milliseconds(1000 - 3600000 + 500), 4));  // set back an hour
  history.Add(0, At(milliseconds(1000 - 3600000 + 1000), 5));
  history.Add(1, At(milliseconds(1000 - 3600000 + 1500), 6));
  EXPECT_EQ(ReadingsCsv(history, [](std::time_t) { return 0L; }),
            "time,channel,current_mA,voltage_V,status\r\n"
            "2026-12-16T15:40:01.000+00:00,1,0.001,0,0\r\n"
            "2026-12-16T15:40:01.500+00:00,2,0.002,0,0\r\n"
            "2026-12-16T14:40:02.500+00:00,2,0.004,0,0\r\n"
            "2026-12-16T14:40:03.500+00:00,2,0.006,0,0\r\n"
            "2026-12-16T15:40:02.000+00:00,1,0.003,0,0\r\n"
            "2026-12-16T14:40:03.000+00:00,1,0.005,0,0\r\n");
  for (int channel = 0; channel < ReadingHistory::kChannels; ++channel) {
    for (std::size_t i = 1; i < history.Channel(channel).size(); ++i) {
      EXPECT_GE(history.ChartTime(channel, i), history.ChartTime(channel, i - 1)) << channel << " " << i;
    }
  }
  EXPECT_EQ(history.RunsWithin(1, kStart, kStart + seconds(2)).size(), 1u) << "one run on the chart";
}

TEST(ReadingsCsv, TimesCarryTheirOffsetAcrossDayAndYearEnds) {
  const struct {
    long offset;
    std::chrono::seconds after;
    const char* expected;
  } cases[] = {
      {0, seconds(0), "2026-12-16T15:40:01.000+00:00"},
      {-(3 * 3600 + 1800), seconds(0), "2026-12-16T12:10:01.000-03:30"},
      {14 * 3600, seconds(0), "2026-12-17T05:40:01.000+14:00"},
      {3600, seconds(15 * 86400 + 7 * 3600 + 19 * 60 + 59), "2027-01-01T00:00:00.000+01:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsoLocalTime(kStart + c.after, [&c](std::time_t) { return c.offset; }), c.expected);
  }
}

std::uint32_t Big32At(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The PNG read back as a reader does: the chunks in order, IHDR's size, the
// stored blocks put together again into the rows, each led by filter 0.
// The value axis: round steps, never finer than a supply reports, the top
// a step above the largest value (a steady line stays off the frame).
TEST(ValueScale, StepsAreRoundAndNoFinerThanTheSupplyReports) {
  const struct {
    double largest, resolution, step, top;
  } rows[] = {
      {0, 0.001, 0.001, 0.001},   // nothing yet: one step, not two lines both "0.000"
      {0, 1, 1, 1},
      {0.0004, 0.001, 0.001, 0.001},
      {0.6, 0.001, 0.2, 0.8},
      {1.5, 0.001, 0.5, 2.0},
      {3, 1, 1, 4},
      {1500, 1, 500, 2000},
      {2000, 1, 500, 2500},
      {65535, 1, 20000, 80000},
  };
  for (const auto& row : rows) {
    const ValueScale scale = ScaleFor(row.largest, row.resolution);
    EXPECT_DOUBLE_EQ(scale.step, row.step) << row.largest;
    EXPECT_DOUBLE_EQ(scale.top, row.top) << row.largest;
  }
}

TEST(PngImage, ItsChunksAndStoredBlocksGiveBackTheRows) {
  for (const auto& [width, height] : {std::pair<int, int>{1, 1}, {3, 2}, {300, 100}}) {  // 300 x 100: two blocks
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    std::string rgb(static_cast<std::size_t>(width * height * 3), '\0');
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<char>(i * 7);
    const std::string png = EncodePng(width, height, reinterpret_cast<const unsigned char*>(rgb.data()));
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::vector<std::string> types;
    std::string idat;
    for (std::size_t at = 8; at + 12 <= png.size();) {
      const std::uint32_t length = Big32At(png, at);
      types.push_back(png.substr(at + 4, 4));
      if (types.back() == "IHDR") {
        EXPECT_EQ(Big32At(png, at + 8), static_cast<std::uint32_t>(width));
        EXPECT_EQ(Big32At(png, at + 12), static_cast<std::uint32_t>(height));
        EXPECT_EQ(png.substr(at + 16, 5), std::string("\x08\x02\x00\x00\x00", 5));
      }
      if (types.back() == "IDAT") idat = png.substr(at + 8, length);
      at += 12 + length;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    ASSERT_GE(idat.size(), 2u);
    EXPECT_EQ(idat.substr(0, 2), "\x78\x01");
    std::string raw;
    std::size_t at = 2;
    for (bool last = false; !last;) {
      last = idat[at] & 1;
      const std::size_t length = static_cast<unsigned char>(idat[at + 1]) | static_cast<unsigned char>(idat[at + 2]) << 8;
      EXPECT_EQ(length ^ 0xFFFF, static_cast<std::size_t>(static_cast<unsigned char>(idat[at + 3]) |
                                                         static_cast<unsigned char>(idat[at + 4]) << 8));
      raw += idat.substr(at + 5, length);
      at += 5 + length;
    }
    EXPECT_EQ(at + 4, idat.size()) << "the Adler-32 ends the stream";
    std::string rows;
    for (int y = 0; y < height; ++y) rows += '\0' + rgb.substr(static_cast<std::size_t>(y * width * 3), static_cast<std::size_t>(width * 3));
    EXPECT_EQ(raw, rows);
  }
}

}  // namespace
}  // namespace kolvane
