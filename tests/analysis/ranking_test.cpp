// Ranking lists: the order of equal values and the momentum between two dates.
#include "analysis/ranking.h"

#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "db/updates.h"
#include "records/adjustments.h"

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
    if (c.start_price) EXPECT_NEAR(m.momentum, (110 - c.start_price) / c.start_price * 100, 1e-4);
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

}  // namespace
}  // namespace zentar
