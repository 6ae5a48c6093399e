// The fake clock walks the calendar like a real one.
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace zentar {
namespace {

TEST(FakeClock, CrossesMidnightAndMonthAndYearEnds) {
  FakeClock c({1999, 12, 31, 23, 59, 59, 50});
  // 23:59:59.50 plus 0.60 s is 24:00:00.10, so one sleep has to carry through every field up to
  // the year and leave 10 hundredths.
  c.SleepMs(600);  // 60 centiseconds
  DateTime t = c.Now();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 10);
  EXPECT_EQ(c.Centiseconds(), 60);

  // 2000 is a leap year although it ends a century, because it divides by 400.
  FakeClock leap({2000, 2, 28, 12, 0, 0, 0});
  leap.Advance(24LL * 3600 * 1000);
  EXPECT_EQ(leap.Now().month, 2);
  EXPECT_EQ(leap.Now().day, 29);
}

TEST(FakeClock, SetTimeMovesTheTimeOfDayOnly) {
  FakeClock c({2026, 12, 14, 9, 59, 0, 0});
  c.SleepMs(1500);
  ASSERT_TRUE(c.SetTime(23, 59, 59, 10));
  DateTime t = c.Now();
  EXPECT_EQ(t.day, 14);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(t.hundredths, 10);
  EXPECT_EQ(c.Centiseconds(), 150);
  // 23:59:59.10 plus 0.90 s lands exactly on midnight, which already belongs to the next day.
  c.SleepMs(900);
  EXPECT_EQ(c.Now().day, 15);
}

}  // namespace
}  // namespace zentar
