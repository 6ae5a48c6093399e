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

TEST(VisibleControls, ControlBytesBecomeCaretNotationLettersStay) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text 12.50", "plain text 12.50"},
      {"\x1b[2J", "^[[2J"},
      {std::string("A\0B", 3), "A^@B"},
      {"\x1b]0;x\x07", "^[]0;x^G"},
      {"a\tb\x7f", "a^Ib^?"},
      {"\x01\x1a\x1f", "^A^Z^_"},
      {"Zeile\r\n", "Zeile\r\n"},                                        // line ends stay
      {"\x80\x81\x84\x8e\x9a\x9f\xe1", "\x80\x81\x84\x8e\x9a\x9f\xe1"},  // Ç ü ä Ä Ü ƒ ß
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleControls(c.in), c.out) << c.in;
  // and the UTF-8 of the letters holds no C1 control
  std::string utf8 = Cp437ToUtf8(VisibleControls("\x81\x9a\x1b"));
  EXPECT_EQ(utf8, "\u00fc\u00dc^[");
}

}  // namespace
}  // namespace zentar
