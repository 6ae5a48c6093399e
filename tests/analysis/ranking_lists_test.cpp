// Ranking lists over the demo securities against values computed here from the series, the
// values of the lists that need master data, the lines of the list box and the output file.
#include "analysis/ranking_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "analysis/indicators.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "db/adjustments.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "test_paths.h"

namespace zentar {
namespace {

class DemoLists : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    ResetConfig(ConfigSettings);
    std::string command = ZENTAR_DEMO_TOOL " . " ZENTAR_DEMO_PRICES "/*.csv";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(LoadDatabase(db, false));
    ASSERT_EQ(db.Count(), 6);
    for (int i = 1; i <= db.Count(); ++i) {
      all.push_back(i);
      ASSERT_TRUE(LoadPrices(db, i));
      closes[i] = db.Record(i).closes;  // a copy: the lists release what they load
      factor[i] = db.Record(i).price_factor;
      UnloadPrices(db, i);
    }
  }
  void TearDown() override {
    ResetConfig(ConfigSettings);
    DbTest::TearDown();
  }
  // The close of security i on day d, or -1.
  double CloseOn(int i, DayNumber d) const {
    for (const PriceEntry& e : closes.at(i))
      if (DayNumberFromPackedDate(e.date) == d) return static_cast<double>(e.close) / factor.at(i);
    return -1;
  }
  static DayNumber TradingDayBefore(DayNumber d) {
    for (--d; !IsTradingDay(d);) --d;
    return d;
  }
  // The expected list: values by security, sorted descending, the later security first among
  // equal values.
  static std::vector<std::pair<int, float>> Sorted(std::map<int, double> values) {
    std::vector<std::pair<int, float>> out;
    for (auto [i, v] : values) out.push_back({i, static_cast<float>(v)});
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) {
      return a.second > b.second || (a.second == b.second && a.first > b.first);
    });
    return out;
  }
  void ExpectList(const RankingList& list, const std::map<int, double>& values) {
    std::vector<std::pair<int, float>> expected = Sorted(values);
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
      EXPECT_EQ(list[k].security, expected[k].first) << k;
      EXPECT_NEAR(list[k].value, expected[k].second, 1e-4 * std::fabs(expected[k].second) + 1e-5)
          << db.Record(list[k].security).name;
    }
  }
  std::vector<int> all;
  std::map<int, std::vector<PriceEntry>> closes;
  std::map<int, uint16_t> factor;
};

TEST_F(DemoLists, DayAndWeekWinners) {
  for (PackedDate date : {PackDate(14, 12, 1998), PackDate(2, 1, 2001), PackDate(17, 8, 2000)}) {
    SCOPED_TRACE(DateText(date));
    DayNumber d = DayNumberFromPackedDate(date), p = TradingDayBefore(d);
    std::map<int, double> day;
    for (int i : all) {
      double now = CloseOn(i, d), before = CloseOn(i, p);
      // the entry before the date's must be the trading day before
      bool between = false;
      for (const PriceEntry& e : closes[i]) {
        DayNumber x = DayNumberFromPackedDate(e.date);
        between = between || (x > p && x < d);
      }
      if (now >= 0 && before > 0 && !between) day[i] = (now - before) / before * 100;
    }
    RankingParams params;
    params.date = date;
    EXPECT_FALSE(day.empty());
    ExpectList(ComputeRankingList(db, kListDayWinners, all, params), day);
    // the week: the last close up to Friday against the last trading day of the week before
    DayNumber friday = d - WeekdayOf(d) + 4, e = friday - 7;
    while (!IsTradingDay(e)) --e;
    std::map<int, double> week;
    for (int i : all) {
      const PriceEntry* last = nullptr;
      for (const PriceEntry& x : closes[i])
        if (DayNumberFromPackedDate(x.date) <= friday) last = &x;
      double start = CloseOn(i, e);
      if (last && DayNumberFromPackedDate(last->date) > e && start > 0)
        week[i] = (static_cast<double>(last->close) / factor[i] - start) / start * 100;
    }
    EXPECT_FALSE(week.empty());
    ExpectList(ComputeRankingList(db, kListWeekWinners, all, params), week);
  }
}

TEST_F(DemoLists, MomentumUpToADate) {
  // securities with a close on the end date, from the close 20 trading days before it (or a
  // day earlier) to the latest close of the series
  PackedDate end = PackDate(29, 12, 2000);  // IBM's last close; others go on
  LastTradingDayPacked = PackDate(31, 12, 2007);
  const int days = 20;
  DayNumber s = DayNumberFromPackedDate(end);
  for (int counted = 0; counted < days;)
    if (IsTradingDay(--s)) ++counted;
  std::map<int, double> expected;
  for (int i : all) {
    const auto& c = closes[i];
    if (CloseOn(i, DayNumberFromPackedDate(end)) < 0) continue;
    const PriceEntry* start = nullptr;
    for (const PriceEntry& x : c)
      if (DayNumberFromPackedDate(x.date) <= s) start = &x;
    if (!start || DayNumberFromPackedDate(start->date) <= s - 2) continue;
    double a = static_cast<double>(start->close) / factor[i];
    double b = static_cast<double>(c.back().close) / factor[i];
    expected[i] = (b - a) / a * 100;
  }
  ASSERT_GE(expected.size(), 3u);
  RankingParams params;
  params.date = end;
  params.days = days;
  ExpectList(ComputeRankingList(db, kListMomentum, all, params), expected);
}

TEST_F(DemoLists, VolatilityOfCompleteWindows) {
  PackedDate ref = PackDate(30, 6, 1998);
  const int window = 30;
  std::map<int, double> expected;
  for (int i : all) {
    // the days of the window, ending at the reference date: trading days and days with a
    // close (a close on a holiday uses up a day too)
    std::vector<DayNumber> days;
    for (DayNumber d = DayNumberFromPackedDate(ref); static_cast<int>(days.size()) < window; --d)
      if (IsTradingDay(d) || CloseOn(i, d) >= 0) days.push_back(d);
    std::vector<double> prices;
    for (DayNumber d : days) prices.push_back(CloseOn(i, d));
    if (std::any_of(prices.begin(), prices.end(), [](double p) { return p <= 0; })) continue;
    // returns between consecutive closes, newest first; variance over m = count - 1
    std::vector<double> r;
    for (std::size_t k = 0; k + 1 < prices.size(); ++k)
      r.push_back(std::log(prices[k] / prices[k + 1]));
    double m = static_cast<double>(r.size()) - 1, sum = 0, sum2 = 0;
    for (double x : r) {
      sum += x;
      sum2 += x * x;
    }
    expected[i] = std::sqrt(sum2 / m - (sum / m) * (sum / m)) * std::sqrt(250.0) * 100;
  }
  ASSERT_GE(expected.size(), 2u);  // DAX and FTSE 100 trade every day of it
  RankingParams params;
  params.date = ref;
  params.days = window;
  RankingList list = ComputeRankingList(db, kListVolatility, all, params);
  // securities with gaps in the window are listed too (the window counts the empty days);
  // those with every close are the ones checked here
  std::map<int, double> listed;
  for (const RankingEntry& e : list)
    if (expected.count(e.security)) listed[e.security] = e.value;
  ASSERT_EQ(listed.size(), expected.size());
  for (auto [i, v] : expected) EXPECT_NEAR(listed[i], v, 1e-4 * v) << db.Record(i).name;
  for (std::size_t k = 1; k < list.size(); ++k) EXPECT_GE(list[k - 1].value, list[k].value);
}

class MasterDataLists : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    ResetConfig(ConfigSettings);
    ASSERT_TRUE(LoadDatabase(db, false));
  }
  void TearDown() override {
    ResetConfig(ConfigSettings);
    DbTest::TearDown();
  }
  void Dividend(int i, PackedDate date, double amount) {
    AdjustmentEntry a;
    a.date = date;
    SetAdjustmentAmount(a, amount);
    db.Record(i).adjustments.push_back(a);
  }
};

TEST_F(MasterDataLists, DividendsMeetingsEarningsAndBadInput) {
  // in the order of the names
  int a = InsertSecurity(db, "A AKTIE", kTypeShare);
  int b = InsertSecurity(db, "B AKTIE", kTypeShare);
  int c = InsertSecurity(db, "C OHNE KURSE", kTypeShare);
  int d = InsertSecurity(db, "D EIN KURS", kTypeShare);
  int o = InsertSecurity(db, "E SCHEIN OHNE BASIS", kTypeOption);
  int z = InsertSecurity(db, "F ANLEIHE OHNE ZINS", kTypeBond);
  ASSERT_TRUE(StoreClose(db, a, PackDate(2, 5, 2000), 50).Stored());
  ASSERT_TRUE(StoreClose(db, b, PackDate(2, 5, 2000), 40).Stored());
  ASSERT_TRUE(StoreClose(db, d, PackDate(2, 5, 2000), 20).Stored());
  ASSERT_TRUE(StoreClose(db, o, PackDate(2, 5, 2000), 2).Stored());
  ASSERT_TRUE(StoreClose(db, z, PackDate(2, 5, 2000), 90).Stored());
  db.Record(o).option.expiry = PackDate(1, 1, 2030);
  db.Record(o).option.strike = 10;
  db.Record(z).bond.maturity = PackDate(1, 1, 2030);  // coupon 0
  Dividend(a, PackDate(2, 5, 2005), 1.50);            // Monday: the meeting the Friday before
  Dividend(b, PackDate(1, 1, 2005), 2.00);            // the placeholder date: no meeting
  Dividend(c, PackDate(3, 5, 2005), 1.00);            // no closes
  db.Record(a).eps = 5;
  db.Record(b).eps = -4;
  db.Record(d).eps = 0.005f;  // too small to count
  ConfigSettings.number[kSteuer] = 36;
  std::vector<int> all{a, b, c, d, o, z};
  RankingParams p;
  p.settings = RankingSettingsFromConfig();
  RankingList yields = ComputeRankingList(db, kListDividendYield, all, p);
  ASSERT_EQ(yields.size(), 2u);
  EXPECT_EQ(yields[0].security, b);  // 1.36 * 2 / 40 = 6.80 %
  EXPECT_NEAR(yields[0].value, 6.8, 1e-4);
  EXPECT_NEAR(yields[1].value, 4.08, 1e-4);  // 1.36 * 1.5 / 50
  RankingList meetings = ComputeRankingList(db, kListMeetings, all, p);
  ASSERT_EQ(meetings.size(), 1u);
  EXPECT_EQ(RankingLine(db, kListMeetings, meetings[0]), "A AKTIE               29.04.");
  RankingList pe = ComputeRankingList(db, kListPriceEarnings, all, p);
  ASSERT_EQ(pe.size(), 2u);  // ascending: the negative ratio first
  EXPECT_EQ(pe[0].security, b);
  EXPECT_NEAR(pe[0].value, -10, 1e-4);
  EXPECT_EQ(RankingLine(db, kListPriceEarnings, pe[1]), "A AKTIE                10.00");
  EXPECT_EQ(RankingLine(db, kListDividendYield, yields[0]), "B AKTIE                 6.80 %");
  // a warrant without base, a bond without coupon
  EXPECT_TRUE(ComputeRankingList(db, kListPremiums, all, p).empty());
  RankingList bonds = ComputeRankingList(db, kListBondYields, all, p);
  ASSERT_EQ(bonds.size(), 1u);
  EXPECT_TRUE(std::isfinite(bonds[0].value));
  EXPECT_GT(bonds[0].value, 0);  // bought at 90, repaid at 100
  // lists over securities without prices or with one price give nothing
  p.date = PackDate(2, 5, 2000);
  p.days = 10;
  for (int kind : {kListDayWinners, kListWeekWinners, kListMomentum, kListRelativeStrength,
                   kListVolatility, kListStochastic, kListAverageDistance})
    EXPECT_TRUE(ComputeRankingList(db, kind, {c, d}, p).empty()) << kind;
}

TEST(RankingLine, NamesAndValuesInTheirColumns) {
  Database db;
  db.catalogue.securities.resize(1);
  db.catalogue.securities[0].name = "EIN NAME MIT 25 ZEICHEN!!";  // cut at 20
  EXPECT_EQ(RankingLine(db, kListVolatility, {1, 3.14159f}), "EIN NAME MIT 25 ZEIC    3.14 %");
  EXPECT_EQ(RankingLine(db, kListCorrelation, {1, -0.5f}), "EIN NAME MIT 25 ZEIC   -0.50");
  EXPECT_EQ(RankingLine(db, kListLeverage, {1, 123456.78f}), "EIN NAME MIT 25 ZEIC123456.7");
}

}  // namespace
}  // namespace zentar
