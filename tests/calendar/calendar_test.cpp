// Day numbers, packed dates, Easter and the trading calendar.
#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace zentar {
namespace {

// Day numbers count from 17.11.1858, which is 0. The case of 1.3.1900 catches a wrong leap day in
// that century year: 1.1.1900 is 15020, and 31 + 28 days later is 15079.
TEST(DayNumber, KnownDays) {
  struct Case {
    int day, month, year;
    DayNumber number;
  } cases[] = {
      {1, 1, 2000, 51544}, {17, 11, 1858, 0},    {1, 1, 1960, 36934},
      {2, 1, 2000, 51545}, {29, 2, 2000, 51603}, {1, 3, 1900, 15079},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumberFromDate(c.day, c.month, c.year), c.number)
        << c.day << "." << c.month << "." << c.year;
  }
  EXPECT_EQ(WeekdayOf(51544), 5);  // a Saturday
  // The Gregorian reform skipped ten dates, so 15 October 1582 directly follows 4 October. The
  // difference is 1 only if the earlier date is counted by the Julian calendar.
  EXPECT_EQ(DayNumberFromDate(15, 10, 1582) - DayNumberFromDate(4, 10, 1582), 1);
}

TEST(DayNumber, ConversionsAreInverseFrom1583To2077) {
  DayNumber first = DayNumberFromDate(1, 1, 1583);
  DayNumber last = DayNumberFromDate(31, 12, 2077);
  // The weekday is counted on from the first day instead of being computed again, so a jump in
  // WeekdayOf shows at the exact day.
  int weekday = WeekdayOf(first);
  for (DayNumber d = first; d <= last; ++d) {
    CalendarDate c = DateFromDayNumber(d);
    ASSERT_EQ(DayNumberFromDate(c.day, c.month, c.year), d)
        << c.day << "." << c.month << "." << c.year;
    ASSERT_EQ(WeekdayOf(d), weekday);
    weekday = (weekday + 1) % 7;
  }
  EXPECT_EQ(last - first + 1, 495 * 365 + 121);  // 495 years, 121 of them leap years
}

TEST(PackedDate, PackingAndUnpacking) {
  DayNumber d = DayNumberFromDate(3, 1, 1994);
  // (1994 - 1950) * 512 + 1 * 32 + 3 = 22563: the year sits in the high bits, which is why packed
  // dates can be compared as plain integers.
  EXPECT_EQ(PackedDateFromDayNumber(d), 22563);
  CalendarDate u = UnpackDate(22563);
  EXPECT_EQ(std::make_tuple(u.day, u.month, u.year), std::make_tuple(3, 1, 94));
  EXPECT_EQ(DayNumberFromPackedDate(22563), d);
  EXPECT_EQ(PackedDateFromDayNumber(DayNumberFromDate(31, 12, 2077)), 127 * 512 + 12 * 32 + 31);
  EXPECT_EQ(DayNumberFromPackedDate(PackDate(1, 1, 1950)), DayNumberFromDate(1, 1, 1950));
  // packed dates order like the dates
  EXPECT_LT(PackDate(31, 12, 1999), PackDate(1, 1, 2000));
}

// Easter dates from a second method: Gauss's algorithm with Lichtenberg's corrections.
std::pair<int, int> EasterByGauss(int year) {
  int k = year / 100;
  int m = 15 + (3 * k + 3) / 4 - (8 * k + 13) / 25;
  int s = 2 - (3 * k + 3) / 4;
  int a = year % 19;
  int d = (19 * a + m) % 30;
  // r moves the full moon back a day when d is 29, or 28 with a above 10. The published dates
  // below reach both: 2000 has d = 29, 1954 has d = 28 and a = 16.
  int r = (d + a / 11) / 29;
  int og = 21 + d - r;
  int sz = 7 - (year + year / 4 + s) % 7;
  // oe is 1 to 7, so a full moon on a Sunday puts Easter a week later. For 2000, og = 49 and sz =
  // 5 give oe = 5 and os = 54, which is 23 April.
  int oe = 7 - (og - sz) % 7;
  int os = og + oe;  // March day; above 31 means April
  return os > 31 ? std::make_pair(os - 31, 4) : std::make_pair(os, 3);
}

TEST(Easter, AgreesWithGaussFrom1950To2077) {
  for (int year = 1950; year <= 2077; ++year) {
    auto [day, month] = EasterByGauss(year);
    ASSERT_EQ(EasterSunday(year), DayNumberFromDate(day, month, year)) << year;
  }
  EXPECT_EQ(EasterSunday(2000), DayNumberFromDate(23, 4, 2000));  // published dates
  EXPECT_EQ(EasterSunday(2024), DayNumberFromDate(31, 3, 2024));
  EXPECT_EQ(EasterSunday(1954), DayNumberFromDate(18, 4, 1954));
}

class TradingCalendar : public ::testing::Test {
 protected:
  void SetUp() override { InitTradingCalendar(); }
};

TEST_F(TradingCalendar, BitmapAgreesWithTheRules) {
  // The first day is in the highest bit: three zeros, then five ones, are 31.
  EXPECT_EQ(TradingDayBitmap()[0], 31);  // 1.1.1960: holiday, weekend, then five days
  for (DayNumber d = kBitmapFirstDay; d <= kBitmapLastDay; ++d)
    ASSERT_EQ(IsTradingDay(d), TradingDayByRules(d)) << d;
  EXPECT_FALSE(IsTradingDay(DayNumberFromDate(1, 1, 2000)));
  EXPECT_FALSE(IsTradingDay(DayNumberFromDate(2, 1, 2000)));  // first day by the rules
  EXPECT_TRUE(IsTradingDay(DayNumberFromDate(3, 1, 2000)));
}

TEST_F(TradingCalendar, Holidays) {
  // The movable holidays of spring 2000 hang on Easter, 23 April: 2 days before it, then 1, 39, 50
  // and 60 days after. The rows for 20 and 25 April show that the days next to them still trade.
  struct Case {
    int day, month, year;
    bool trading;
  } cases[] = {
      {17, 6, 1990, false},  {17, 6, 1991, true},   // until 1990
      {3, 10, 1990, false},  {3, 10, 1989, true},   // from 1990 (a Tuesday)
      {21, 4, 2000, false},  {24, 4, 2000, false},  // Good Friday, Easter Monday
      {1, 6, 2000, false},   {12, 6, 2000, false},
      {22, 6, 2000, false},  {20, 4, 2000, true},
      {25, 4, 2000, true},   {22, 11, 2000, false},  // Wednesday before 23 November
      {15, 11, 2000, true},  {24, 12, 2003, false},
      {31, 12, 2003, false}, {26, 12, 2003, false},  // on weekdays
      {1, 5, 2001, false},   {2, 5, 2001, true},
      {18, 11, 1992, false},  // 25.12.1992 was a Friday (w = 4): 18 November
      {6, 1, 2026, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsTradingDay(DayNumberFromDate(c.day, c.month, c.year)), c.trading)
        << c.day << "." << c.month << "." << c.year;
}

TEST_F(TradingCalendar, TodayBeforeTenIsTheDayBefore) {
  // Monday 14 December 2026
  FixToday({2026, 12, 14, 9, 59, 0, 0});
  EXPECT_EQ(Today, DayNumberFromDate(13, 12, 2026));           // Sunday
  EXPECT_EQ(LastTradingDay, DayNumberFromDate(11, 12, 2026));  // Friday
  EXPECT_EQ(TodayPacked, PackDate(13, 12, 2026));
  EXPECT_EQ(LastTradingDayPacked, PackDate(11, 12, 2026));
  FixToday({2026, 12, 14, 10, 0, 0, 0});
  EXPECT_EQ(Today, DayNumberFromDate(14, 12, 2026));
  EXPECT_EQ(LastTradingDay, Today);
  // At 8:00 Today is Sunday the 27th; the search then passes Saturday and the holidays on the 25th
  // and 24th.
  FixToday({2026, 12, 28, 8, 0, 0, 0});  // Monday after Christmas: back to 23 December
  EXPECT_EQ(LastTradingDay, DayNumberFromDate(23, 12, 2026));
}

}  // namespace
}  // namespace zentar
