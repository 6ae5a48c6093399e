// Ranking lists: the order of equal values and the momentum between two dates.
#include "analysis/ranking.h"

#include <gtest/gtest.h>

#include "db/adjustments.h"
#include "db/db_test_support.h"
#include "db/updates.h"

namespace zentar {
namespace {

TEST(InsertRanked, DescendingAndLaterFirstAmongEquals) {
  RankingList list;
  const std::pair<int, float> inserted[] = {{1, 3}, {2, 5}, {3, 3}, {4, -1}, {5, 5}, {6, 3}};
  for (auto [security, value] : inserted) InsertRanked(list, value, security);
  std::vector<int> order;
  for (const RankingEntry& e : list) order.push_back(e.security);
  EXPECT_EQ(order, (std::vector<int>{5, 2, 6, 3, 1, 4}));
  // negated values (the ascending lists) keep the rule: the later one first
  RankingList ascending;
  for (auto [security, value] : inserted) InsertRanked(ascending, -value, security);
  order.clear();
  for (const RankingEntry& e : ascending) order.push_back(e.security);
  EXPECT_EQ(order, (std::vector<int>{4, 6, 3, 1, 5, 2}));
}

class MomentumTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    ASSERT_TRUE(LoadDatabase(db, false));
    saved_last = LastTradingDayPacked;
    i = InsertSecurity(db, "AKTIE", kTypeShare);
    // Thursday 5.6.1997 to Tuesday 10.6.1997, no close on Monday 9.6.
    for (auto [day, price] : {std::pair{5, 100.0}, {6, 104.0}, {10, 110.0}})
      ASSERT_TRUE(StoreClose(db, i, PackDate(day, 6, 1997), price).Stored());
    LastTradingDayPacked = PackDate(10, 6, 1997);
  }
  void TearDown() override {
    LastTradingDayPacked = saved_last;
    DbTest::TearDown();
  }
  void Dividend(PackedDate date, double amount) {
    AdjustmentEntry a;
    a.date = date;
    SetAdjustmentAmount(a, amount);
    db.Record(i).adjustments.push_back(a);
  }
  PackedDate saved_last = 0;
  int i = 0;
};

TEST_F(MomentumTest, StartCloseAtMostADayBeforeTheStart) {
  const PackedDate end = PackDate(10, 6, 1997);
  struct Case {
    PackedDate start;
    float start_price;
  };
  const Case cases[] = {
      {PackDate(6, 6, 1997), 104},  // the day itself
      {PackDate(7, 6, 1997), 104},  // Saturday: Friday's close, a day before
      {PackDate(8, 6, 1997), 0},    // Sunday: Friday is two days before
      {PackDate(9, 6, 1997), 0},   {PackDate(4, 6, 1997), 0},  // before the first close
  };
  for (const Case& c : cases) {
    MomentumResult m = Momentum(db, i, c.start, end);
    EXPECT_FLOAT_EQ(m.start_price, c.start_price) << c.start;
    if (c.start_price) {
      EXPECT_NEAR(m.momentum, (110 - c.start_price) / c.start_price * 100, 1e-4);
    }
  }
  // the end must have a close of its own
  EXPECT_EQ(Momentum(db, i, PackDate(6, 6, 1997), PackDate(9, 6, 1997)).start_price, 0);
}

TEST_F(MomentumTest, DividendsAfterTheStartLowerIt) {
  Dividend(PackDate(5, 6, 1997), 1.00);   // not after the start close: no effect
  Dividend(PackDate(9, 6, 1997), 2.00);   // between start and the last trading day
  Dividend(PackDate(12, 6, 1997), 5.00);  // after the last trading day: ignored
  MomentumResult m = Momentum(db, i, PackDate(6, 6, 1997), PackDate(10, 6, 1997));
  EXPECT_FLOAT_EQ(m.start_price, 102);
  EXPECT_NEAR(m.momentum, (110 - 102) / 102.0 * 100, 1e-4);
  Dividend(PackDate(10, 6, 1997), 200.00);  // more than the price: no value
  EXPECT_EQ(Momentum(db, i, PackDate(6, 6, 1997), PackDate(10, 6, 1997)).start_price, 0);
}

class ChangeTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    ASSERT_TRUE(LoadDatabase(db, false));
  }
  // Securities are kept in the order of their names: add them in that order.
  int Add(const char* name, std::vector<std::pair<PackedDate, double>> closes) {
    int i = InsertSecurity(db, name, kTypeShare);
    for (auto [date, price] : closes) EXPECT_TRUE(StoreClose(db, i, date, price).Stored());
    return i;
  }
};

TEST_F(ChangeTest, DaysWinners) {
  // Friday 1.5.1998 is a holiday: Monday 4.5. compares with Thursday 30.4.
  int a = Add("A", {{PackDate(30, 4, 1998), 100}, {PackDate(4, 5, 1998), 103}});
  int b = Add("B", {{PackDate(29, 4, 1998), 100}, {PackDate(4, 5, 1998), 103}});  // no Thursday
  int c = Add("C", {{PackDate(30, 4, 1998), 100},
                    {PackDate(1, 5, 1998), 101},
                    {PackDate(4, 5, 1998), 103}});   // a close on the holiday comes between
  int d = Add("D", {{PackDate(30, 4, 1998), 100}});  // one close only
  float v = 0;
  EXPECT_TRUE(DayChange(db, a, PackDate(4, 5, 1998), v));
  EXPECT_NEAR(v, 3.0, 1e-5);
  EXPECT_FALSE(DayChange(db, a, PackDate(5, 5, 1998), v));  // no close on the date
  EXPECT_FALSE(DayChange(db, b, PackDate(4, 5, 1998), v));
  EXPECT_FALSE(DayChange(db, c, PackDate(4, 5, 1998), v));
  EXPECT_FALSE(DayChange(db, d, PackDate(30, 4, 1998), v));
  EXPECT_FALSE(DayChange(db, a, PackDate(30, 4, 1998), v));  // the first close has none before
}

TEST_F(ChangeTest, WeeksWinners) {
  // Wednesday 10.6.1998 chosen: the week ends on Friday 12.6., the week before on 5.6.
  int a = Add("A", {{PackDate(5, 6, 1998), 50}, {PackDate(11, 6, 1998), 55}});
  int b = Add("B", {{PackDate(4, 6, 1998), 50}, {PackDate(5, 6, 1998), 60}});   // none this week
  int c = Add("C", {{PackDate(4, 6, 1998), 50}, {PackDate(12, 6, 1998), 40}});  // none on 5.6.
  int d = Add("D", {{PackDate(5, 6, 1998), 50},
                    {PackDate(12, 6, 1998), 45},
                    {PackDate(15, 6, 1998), 70}});  // a later close does not count
  float v = 0;
  EXPECT_TRUE(WeekChange(db, a, PackDate(10, 6, 1998), v));
  EXPECT_NEAR(v, 10.0, 1e-5);
  EXPECT_FALSE(WeekChange(db, b, PackDate(10, 6, 1998), v));
  EXPECT_FALSE(WeekChange(db, c, PackDate(10, 6, 1998), v));
  EXPECT_TRUE(WeekChange(db, d, PackDate(10, 6, 1998), v));
  EXPECT_NEAR(v, -10.0, 1e-5);
}

}  // namespace
}  // namespace zentar
