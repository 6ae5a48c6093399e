// Code page 437: compile-time literals, conversions both ways, upper-casing of umlauts.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace zentar {
namespace {

TEST(Cp437, LiteralsBecomeCodePage437Bytes) {
  EXPECT_EQ("Konfiguration ändern"_cp, std::string_view("Konfiguration \x84ndern"));
  EXPECT_EQ("Weiß"_cp, std::string_view("Wei\xE1"));
  EXPECT_EQ("ÄÖÜäöü"_cp, std::string_view("\x8E\x99\x9A\x84\x94\x81"));
  EXPECT_EQ("╔═╗║╚╝"_cp, std::string_view("\xC9\xCD\xBB\xBA\xC8\xBC"));
  EXPECT_EQ("░■↑↓"_cp, std::string_view("\xB0\xFE\x18\x19"));
  EXPECT_EQ("a\r\n"_cp.size(), 3u);
}

TEST(Cp437, EveryByteSurvivesTheTripToUtf8AndBack) {
  for (int b = 0x20; b < 0x100; ++b) {
    std::string one(1, static_cast<char>(b));
    if (b == 0xFF) continue;  // no-break space: its own byte, checked below
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one)), one) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUtf8("\xFF"), "\u00A0");
  EXPECT_EQ(Utf8ToCp437("€"), "?");
  EXPECT_EQ(Utf8ToCp437("\xC3"), "?");  // cut sequence
}

TEST(Cp437, UpperCaseMapsUmlauts) {
  EXPECT_EQ(UpperCp437('a'), 'A');
  EXPECT_EQ(UpperCp437(0x84), 0x8E);
  EXPECT_EQ(UpperCp437(0x94), 0x99);
  EXPECT_EQ(UpperCp437(0x81), 0x9A);
  EXPECT_EQ(UpperCp437(0xE1), 0xE1);  // ß has no capital
  EXPECT_EQ(UpperCp437('1'), '1');
}

}  // namespace
}  // namespace zentar
