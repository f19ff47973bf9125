// Protection.txt under a locale whose decimal mark is a comma: still a '.'.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "protection_file.h"

namespace kolvane {
namespace {

TEST(ProtectionFile, KeepsTheDecimalPointUnderACommaLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing";
  ProtectionSettings settings;
  settings.output[0].trip_milliamps = 2.345;
  const std::string text = FormatProtectionFile(settings);
  const ProtectionFileReading reading = ParseProtectionFile(text, ProtectionSettings());
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_NE(text.find("HV1.trip_mA = 2.345\r\n"), std::string::npos) << text;
  EXPECT_EQ(reading.settings, settings);
}

}  // namespace
}  // namespace kolvane
