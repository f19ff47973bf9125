/*
 * Checks the bytes that BuildCommandReport and BuildSetReport write, the scaling of VoltsToCounts
 * and the fields DecodeReply extracts. The tests share no state, so they can run in any order.
 * Both builders get a report that already holds other bytes, which exposes tail bytes they leave
 * unwritten.
 */
#include "report_layout.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

Report Filled(std::uint8_t value) {
  Report r;
  r.fill(value);
  return r;
}

TEST(CommandReport, LetterAfterReportIdThenSixtyThreeFillBytes) {
  for (std::uint8_t letter : {kCommandRead, kCommandGo, kCommandStop}) {
    Report r = Filled(0x5A);  // leftovers of an earlier report must not survive
    BuildCommandReport(letter, r);
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(r[1], letter);
    for (std::size_t i = 2; i < kReportLength; ++i) EXPECT_EQ(r[i], 0xFF) << "byte " << i;
  }
}

TEST(SetReport, CountsLittleEndianPolarityThenFiftyNineFillBytes) {
  struct Case {
    std::uint16_t volts;
    std::uint8_t polarity;
    std::uint8_t lo, hi;
  } cases[] = {
      {3100, 1, 0x7B, 0xF0},
      {0, 0, 0x00, 0x00},
      {1, 1, 0x13, 0x00},
      {1000, 2, 0x93, 0x4D},
  };
  for (const Case& c : cases) {
    // Zeros differ from the 0xFF expected from byte 6 on, so a skipped fill byte fails.
    Report r = Filled(0x00);
    BuildSetReport(VoltsToCounts(c.volts), c.polarity, r);
    // Low byte first: 3100 V is 61563 counts, 0xF07B, so byte 3 is 0x7B and byte 4 is 0xF0.
    const Report expected_head = {0x00, 0x53, 0x03, c.lo, c.hi, c.polarity};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r[i], expected_head[i]) << c.volts << " V byte " << i;
    for (std::size_t i = 6; i < kReportLength; ++i) EXPECT_EQ(r[i], 0xFF) << "byte " << i;
  }
}

TEST(VoltsToCounts, TruncatesTheProductTowardZero) {
  // 10 V gives 198.591, so rounding to nearest would yield 199 and fail.
  const std::pair<std::uint16_t, std::uint16_t> table[] = {
      {0, 0}, {1, 19}, {10, 198}, {100, 1985}, {1000, 19859}, {3100, 61563}};
  for (auto [volts, counts] : table) EXPECT_EQ(VoltsToCounts(volts), counts) << volts << " V";
}

TEST(VoltsToCounts, MatchesTheExactDecimalProductOverTheWholeRange) {
  // counts = floor(volts * 198591 / 10000), computed in integers.
  for (std::uint32_t volts = 0; volts <= kMaxSetPointVolts; ++volts) {
    // The product is taken in 32 bits: 3100 V already makes 615632100 before the division.
    ASSERT_EQ(VoltsToCounts(static_cast<std::uint16_t>(volts)), volts * 198591 / 10000) << volts;
  }
}

TEST(DecodeReply, TakesEchoCurrentVoltageAndStatusFromTheirBytes) {
  Report reply{};
  reply[1] = 'R';
  // Current is 0x04D2 = 1234 and voltage 0x03E8 = 1000; swapped bytes would fail both.
  reply[3] = 0xD2; reply[4] = 0x04; reply[5] = 0xE8; reply[6] = 0x03; reply[7] = 0x01;
  const ReplyFields f = DecodeReply(reply);
  EXPECT_EQ(f.echo, 'R');
  EXPECT_EQ(f.current, 1234);
  EXPECT_DOUBLE_EQ(f.CurrentMilliamps(), 1.234);
  EXPECT_EQ(f.voltage, 1000);
  EXPECT_EQ(f.status, 1);
}

TEST(DecodeReply, LargestValuesAreNeverNegative) {
  // With all bits set, a field read as signed would come out as -1.
  Report reply = Filled(0xFF);
  const ReplyFields f = DecodeReply(reply);
  EXPECT_EQ(f.current, 65535);
  EXPECT_DOUBLE_EQ(f.CurrentMilliamps(), 65.535);
  EXPECT_EQ(f.voltage, 65535);
  EXPECT_EQ(f.status, 255);
}

}  // namespace
}  // namespace kolvane
