// Date and number texts, the date parser, date and number fields, the date-range dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "calendar/fields.h"
#include "test_support.h"

namespace zentar {
namespace {

using testing::UiFixture;

class Texts : public ::testing::Test {
 protected:
  // Tests change the global g_text_settings; without this reset a width of 10 or another date
  // order would carry over into later tests.
  void TearDown() override { ResetTextSettings(); }
};

TEST_F(Texts, DateTextInBothWidths) {
  EXPECT_EQ(DateText(22563), "03.01.94");
  // No date, 0, gives blanks, one fewer than the width: 7 for 8 and 9 for 10.
  EXPECT_EQ(DateText(0), "       ");
  EXPECT_EQ(DateText(PackDate(5, 11, 2003)), "05.11.03");
  g_text_settings.date_width = 10;
  EXPECT_EQ(DateText(22563), "03.01.1994");
  EXPECT_EQ(DateText(0), "         ");
}

TEST_F(Texts, ParsingDates) {
  // An expected 0 means the text is refused. Two-digit years split between the centuries: 49 gives
  // 2049, 60 gives 1960. Order 1 puts the day first, 2 the month and 3 the year, yet 94-03-15 is
  // read year first even under order 1. 2077 is the last year accepted.
  struct Case {
    const char* text;
    int order;
    PackedDate expect;
  } cases[] = {
      {"1.1.60", 1, PackDate(1, 1, 1960)},
      {"31.12.49", 1, PackDate(31, 12, 2049)},
      {"29.2.00", 1, PackDate(29, 2, 2000)},
      {"29.2.1900", 1, 0},
      {"29.2.01", 1, 0},
      {"28.2.01", 1, PackDate(28, 2, 2001)},
      {"94-03-15", 1, PackDate(15, 3, 1994)},
      {"15-03-94", 1, PackDate(15, 3, 1994)},
      {"150394", 1, PackDate(15, 3, 1994)},
      {"03/15/94", 2, PackDate(15, 3, 1994)},
      {"94.3.15", 3, PackDate(15, 3, 1994)},
      {"31.4.94", 1, 0},
      {"1.13.94", 1, 0},
      {"0.1.94", 1, 0},
      {"a.b.c", 1, 0},
      {"", 1, 0},
      {"12.03.1994", 1, PackDate(12, 3, 1994)},
      {"1.1.2077", 1, PackDate(1, 1, 2077)},
      {"1.1.2078", 1, 0},
      {" 2. 3.94", 1, PackDate(2, 3, 1994)},
  };
  for (const Case& c : cases) {
    g_text_settings.date_order = c.order;
    EXPECT_EQ(PackedDateFromText(c.text), c.expect) << c.text;
  }
}

TEST_F(Texts, SmallUtilities) {
  std::string t = "  Bayer Vz  ";
  TrimText(t);
  EXPECT_EQ(t, "Bayer Vz");
  // Umlauts are single bytes of code page 437. The literal is split because a hex escape takes in
  // all hex digits that follow, and the c of "ck" would be one.
  t = "m\x81nchener r\x84"
      "ck";
  UpperText(t);
  EXPECT_EQ(t,
            "M\x9ANCHENER R\x8E"
            "CK");
  // Only a matching pair goes. A lone quote is first and last character at once, so comparing the
  // two ends is not enough to decide.
  for (auto [in, out] : std::initializer_list<std::pair<const char*, const char*>>{
           {"\"abc\"", "abc"}, {"'abc'", "abc"}, {"\"abc'", "\"abc'"}, {"\"", "\""}, {"x", "x"}}) {
    std::string s = in;
    StripQuotes(s);
    EXPECT_EQ(s, out) << in;
  }
  EXPECT_EQ(IntegerText(-12), "-12");
  EXPECT_EQ(IntegerText(0), "0");
  FakeClock clock({2026, 12, 14, 23, 59, 59, 90});
  EXPECT_EQ(Centiseconds(clock), 8639990);
  // 8639990 + 20 hundredths passes the 8640000 of a full day and leaves 10, so the wait cannot
  // just look for a larger clock value.
  WaitMs(clock, 200);  // sleeps on the fake clock: passes midnight
  EXPECT_EQ(Centiseconds(clock), 10);
}

// The quick reading of plain decimals gives strtod's value to the last bit, and leaves every
// other text to strtod.
TEST(PlainDecimal, AgreesWithStrtodAndRefusesOtherTexts) {
  auto same = [](const std::string& text) {
    double v = -1;
    ASSERT_TRUE(PlainDecimal(text, v)) << text;
    EXPECT_EQ(v, std::strtod(text.c_str(), nullptr)) << text;
  };
  for (const char* text : {"0", "7", "450.90", "0.1", "3.", "0012.50", "999999999999999",
                           "0.00000000000001", "1234567.89012345", "65535.4999"})
    same(text);
  std::mt19937_64 rng(7);
  for (int k = 0; k < 20000; ++k) {
    int digits = 1 + static_cast<int>(rng() % 15), point = static_cast<int>(rng() % (digits + 1));
    std::string text;
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) text += '.';
      text += static_cast<char>('0' + rng() % 10);
    }
    same(text);
  }
  double v = 0;
  for (const char* text :
       {"", ".", "-5", "+5", "1e3", "1.2.3", "1,5", "1234567890123456", "0.000000000000001", " 5"})
    EXPECT_FALSE(PlainDecimal(text, v)) << text;
}

TEST_F(Texts, DateFieldReasksClampsAndEsc) {
  UiFixture f;
  PackedDate date = PackDate(1, 1, 1994);
  KeyPress key{};
  f.keys.AddText("32.1.94\r");  // invalid: asked again
  f.keys.Add(InputEvent::Ext(key::kHome));
  f.keys.AddText("31.12.99");  // a full field stays until a key leaves it; above the maximum
  f.keys.AddText("\r");
  ASSERT_TRUE(DateField(f.ui, date, PackDate(1, 1, 1990), PackDate(31, 12, 1998), 10, 5, key));
  EXPECT_EQ(date, PackDate(31, 12, 1998));
  EXPECT_EQ(key.ch, '\r');
  EXPECT_EQ(f.display.bells, 1);

  f.keys.AddText("1,1,1980\r");  // "," is "."; below the minimum
  ASSERT_TRUE(DateField(f.ui, date, PackDate(1, 1, 1990), 0, 10, 5, key));
  EXPECT_EQ(date, PackDate(1, 1, 1990));

  f.keys.AddText("9");
  f.keys.Add(InputEvent::Char(27));
  EXPECT_FALSE(DateField(f.ui, date, 0, 0, 10, 5, key));
  EXPECT_EQ(key.ch, 27);
  EXPECT_EQ(date, PackDate(1, 1, 1990));
  EXPECT_EQ(f.Row(5, 10, 8), "01.01.90");  // the old date is shown again
}

TEST_F(Texts, DateRangeDialogWithTheCallingKey) {
  UiFixture f;
  PackedDate from = 0, to = 0;
  f.keys.AddText("1.2.94\r");
  f.keys.AddText("1.3.94\r");
  ASSERT_TRUE(DateRangeDialog(f.ui, key::kF2, 0, 0, from, to, "Zeitraum"));
  EXPECT_EQ(from, PackDate(1, 2, 1994));
  EXPECT_EQ(to, PackDate(1, 3, 1994));

  // a full from-date waits for its Enter, which does not reach the to-date (no date taken
  // that was not typed); F2 does not end the to-date
  f.keys.AddText("01.01.94\r");
  f.keys.Add(InputEvent::Ext(key::kF2));
  f.keys.Add(InputEvent::Char(27));
  EXPECT_FALSE(DateRangeDialog(f.ui, key::kF2, 0, 0, from, to, "Zeitraum"));
  EXPECT_EQ(from, PackDate(1, 1, 1994));  // the first field was taken

  f.keys.Add(InputEvent::Ext(key::kF2));  // F2 on the from-date leaves the to-date alone
  ASSERT_TRUE(DateRangeDialog(f.ui, key::kF2, 0, 0, from, to, "Zeitraum"));
  EXPECT_EQ(to, PackDate(1, 3, 1994));
}

TEST_F(Texts, NumberField) {
  UiFixture f;
  ExitKeys exits{"\r\x1b", ""};
  double v = 0;
  // The field opens at the screen's cursor, so each call gets its own GotoCell.
  GotoCell(f.ui.screen, 10, 5);
  f.keys.AddText("12,5\r");
  EXPECT_EQ(NumberField(f.ui, v, 0, 1000, 2, exits).ch, '\r');
  EXPECT_DOUBLE_EQ(v, 12.5);

  f.ui.edit.start_offset = 0;
  GotoCell(f.ui.screen, 10, 5);
  f.keys.Add(InputEvent::Ext(key::kHome));
  for (int i = 0; i < 7; ++i) f.keys.Add(InputEvent::Ext(key::kDel));
  f.keys.AddText("\r");  // empty: Esc, value kept
  EXPECT_EQ(NumberField(f.ui, v, 0, 1000, 2, exits).ch, 27);
  EXPECT_DOUBLE_EQ(v, 12.5);

  f.ui.edit.start_offset = 0;
  GotoCell(f.ui.screen, 10, 5);
  f.keys.Add(InputEvent::Ext(key::kHome));
  f.keys.AddText("5000\r");  // above the maximum: beep, edit again
  f.keys.Add(InputEvent::Ext(key::kHome));
  // The typed blanks cover what is left of 5000 and do not count in the number, so -7 is read
  // without a second bell.
  f.keys.AddText("  -7  \r");
  EXPECT_EQ(NumberField(f.ui, v, 7, 1000, 2, exits).ch, '\r');
  EXPECT_DOUBLE_EQ(v, -7);
  EXPECT_EQ(f.display.bells, 1);
}

}  // namespace
}  // namespace zentar
