// Bond yield: tables worked by hand, maturity, round trips, bad input, the window and the
// accrued interest; the yield against QuantLib where both compute the same (coupons
// reinvested at the yield itself, no tax, no fees).
#include "analysis/bonds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "config/config.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "oracle_support.h"
#include "platform/cp437.h"
#include "test_paths.h"
#include "test_support.h"

namespace zentar {
namespace {

TEST(BondYieldOf, TablesWorkedByHand) {
  struct Case {
    const char* what;
    double coupon;
    int n;
    long days;
    BondRates rates;
    float price;
    double yield;  // percent
  };
  const Case cases[] = {
      // F = 100 + 6 * 1.06^2 + 6 * 1.06 + 6 = 119.1016, A = 6, X = 119.1016 / 106
      {"two years", 6, 1, 720, {6, 0, 0}, 100, 6.0},
      // t = 1/360, F = 106, A = 5.9833
      {"a day before", 6, 1, 1, {6, 0, 0}, 100, 5.824114},
      {"a day before at 99", 6, 1, 1, {6, 0, 0}, 99, 3112.0524},
      // c = 0.5 * 8 / 2 = 2, F = 100 + 2 * 1.04 + 2 * 1.04^0.5 + 2, A = 2, X = F / (2 + 98 * 1.01)
      {"tax and fees", 8, 2, 360, {4, 50, 1}, 98, 5.089728},
      // t = 2.5, m = 2, c = 5.25, F = 100 + 5.25 * (1.03^2 + 1.03 + 1), A = 5.25 * 0.5
      {"half a period", 7, 1, 900, {3, 25, 0.5}, 103, 3.698271},
      {"no coupon", 0, 1, 720, {6, 0, 0}, 81, 11.111111},
  };
  for (const Case& c : cases) {
    float yield = -1, price = c.price;
    EXPECT_TRUE(BondYieldOf(c.coupon, c.n, c.days, c.rates, yield, price, kYieldFromPrice))
        << c.what;
    EXPECT_NEAR(yield, c.yield, std::max(1e-4, 1e-5 * c.yield)) << c.what;
    // and back: the price for that yield is the price again
    float back = 0;
    EXPECT_TRUE(BondYieldOf(c.coupon, c.n, c.days, c.rates, yield, back, kPriceFromYield))
        << c.what;
    EXPECT_NEAR(back, c.price, c.days > 1 ? 1e-3 : 0.05) << c.what;
  }
}

TEST(BondYieldOf, RoundTripsOverAGrid) {
  for (int n : {1, 2, 4, 12})
    for (long days : {45L, 200L, 1000L, 3650L, 7000L})
      for (float price : {60.0f, 95.5f, 100.0f, 130.0f})
        for (double coupon : {0.0, 3.5, 9.0}) {
          BondRates rates{5, 30, 1};
          float yield = 0, back = 0;
          ASSERT_TRUE(BondYieldOf(coupon, n, days, rates, yield, price, kYieldFromPrice));
          if (yield <= 0) continue;  // no price is computed for a yield of 0 or below
          ASSERT_TRUE(BondYieldOf(coupon, n, days, rates, yield, back, kPriceFromYield));
          EXPECT_NEAR(back, price, 2e-3 * price * (1 + 360.0 / days))
              << n << " " << days << " " << price << " " << coupon;
        }
}

TEST(BondYieldOf, BadInputGivesDefinedResults) {
  BondRates rates{6, 0, 0};
  float yield = 7, price = 100;
  // on and after maturity: the coupon as yield, 100 as price
  EXPECT_FALSE(BondYieldOf(6, 1, 0, rates, yield, price, kYieldFromPrice));
  EXPECT_EQ(yield, 6);
  EXPECT_FALSE(BondYieldOf(6, 1, -400, rates, yield, price, kPriceFromYield));
  EXPECT_EQ(price, 100);
  // a price of 0: yield 0
  price = 0;
  EXPECT_FALSE(BondYieldOf(6, 1, 720, rates, yield, price, kYieldFromPrice));
  EXPECT_EQ(yield, 0);
  // a yield of 0 or fees of -100 %: price 0
  yield = 0;
  price = 50;
  EXPECT_FALSE(BondYieldOf(6, 1, 720, rates, yield, price, kPriceFromYield));
  EXPECT_EQ(price, 0);
  yield = 5;
  price = 50;
  EXPECT_FALSE(BondYieldOf(6, 1, 720, {6, 0, -100}, yield, price, kPriceFromYield));
  EXPECT_EQ(price, 0);
  // a tiny price a day before maturity: beyond any number, the yield stays
  yield = 7;
  price = 0.5f;
  EXPECT_FALSE(BondYieldOf(6, 1, 1, rates, yield, price, kYieldFromPrice));
  EXPECT_EQ(yield, 7);
  // prices far above par: a finite negative yield
  for (float p : {1000.0f, 6553500.0f}) {
    price = p;
    EXPECT_TRUE(BondYieldOf(6, 1, 720, rates, yield, price, kYieldFromPrice));
    EXPECT_TRUE(std::isfinite(yield));
    EXPECT_LT(yield, 0);
  }
  // fees below -100 % make the money paid negative: no yield
  yield = 7;
  price = 100;
  EXPECT_FALSE(BondYieldOf(6, 1, 720, {6, 0, -200}, yield, price, kYieldFromPrice));
  EXPECT_EQ(yield, 7);
  // a reinvestment rate of -100 % or below has no growth to compute
  EXPECT_FALSE(BondYieldOf(6, 1, 720, {-100, 0, 0}, yield, price, kYieldFromPrice));
  EXPECT_EQ(yield, 7);
}

TEST(AccruedInterest, PerHundredNominal) {
  DayNumber today = DayNumberFromPackedDate(PackDate(1, 4, 1998));
  PackedDate maturity = PackedDateFromDayNumber(today + 900);  // 2.5 years of 360 days
  // annual: half a year accrued
  EXPECT_NEAR(AccruedInterest(6, 1, maturity, today), 3.0, 1e-9);
  // half-yearly: 5 periods, a whole coupon by the rule (on a coupon date)
  EXPECT_NEAR(AccruedInterest(6, 2, maturity, today), 3.0, 1e-9);
  EXPECT_EQ(AccruedInterest(6, 1, PackDate(1, 4, 1998), today), 0);  // matured
  EXPECT_EQ(AccruedInterest(6, 1, PackDate(1, 4, 1990), today), 0);
}

class BondOracle : public testing::InTempDir {};

TEST_F(BondOracle, YieldAgreesWithQuantLib) {
  if (std::system("/usr/bin/python3 -c 'import QuantLib' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "QuantLib for the system's python3 is missing: the comparison is skipped "
                    "(tools/install-deps.sh installs the Debian package quantlib-python)";
  struct Case {
    double coupon;
    int n;
    long days;
    float price;
  };
  std::vector<Case> cases;
  std::vector<std::string> lines;
  for (int n : {1, 2, 4, 12})
    for (long days : {200L, 360L, 1000L, 2555L, 3600L})
      for (float price : {85.0f, 100.0f, 112.5f})
        for (double coupon : {2.0, 6.5}) {
          cases.push_back({coupon, n, days, price});
          // the same cash flows: the m + 1 coupons, the last at maturity, and 100; the
          // accrued interest is paid with the price
          double t = days / 360.0, c = coupon / n;
          long m = static_cast<long>(n * t);
          double accrued = c * (1 - (n * t - std::trunc(n * t)));
          std::ostringstream l;
          l.precision(17);
          l << "yield " << price + accrued;
          for (long i = 0; i <= m; ++i) l << ' ' << c << '@' << days - (m - i) * 360 / n;
          l << ' ' << 100 << '@' << days;
          lines.push_back(l.str());
        }
  std::vector<std::vector<double>> values = testing::RunOracle(
      "/usr/bin/python3 '" ZENTAR_INDICATOR_ORACLE "/quantlib_oracle.py'", lines);
  ASSERT_EQ(values.size(), std::size(cases));
  for (std::size_t k = 0; k < values.size(); ++k) {
    const Case& c = cases[k];
    ASSERT_EQ(values[k].size(), 1u);
    double expected = values[k][0];
    // reinvested at the yield itself, the value at maturity discounted is the money paid
    BondRates rates{expected, 0, 0};
    float yield = 0, price = c.price;
    ASSERT_TRUE(BondYieldOf(c.coupon, c.n, c.days, rates, yield, price, kYieldFromPrice));
    EXPECT_NEAR(yield, expected, 2e-4) << c.n << " " << c.days << " " << c.price << " " << c.coupon;
  }
}

class BondScreen : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    ResetConfig(ConfigSettings);
    ConfigSettings.number[kZins] = 6;
    ConfigSettings.number[kEkst] = 0;
    ConfigSettings.number[kAnlgeb] = 0;
    ASSERT_TRUE(LoadDatabase(db, false));
    bond = InsertSecurity(db, "ANLEIHE", kTypeBond);
    SecurityRecord& r = db.Record(bond);
    r.bond.coupon = 6;
    r.bond.coupons_per_year = 0;  // counts as one
    // the last close 2.1.1998, maturity 720 days later
    last = PackDate(2, 1, 1998);
    r.bond.maturity = PackedDateFromDayNumber(DayNumberFromPackedDate(last) + 720);
    ASSERT_TRUE(StoreClose(db, bond, PackDate(30, 12, 1997), 101).Stored());
    ASSERT_TRUE(StoreClose(db, bond, last, 100).Stored());  // percent of par
  }
  void TearDown() override {
    ResetConfig(ConfigSettings);
    DbTest::TearDown();
  }
  int bond = 0;
  PackedDate last = 0;
};

TEST_F(BondScreen, YieldAtTheLatestCloseAndCouponsPerYear) {
  float yield = 0, price = 100;
  EXPECT_TRUE(BondYield(db, bond, yield, price, last, kYieldFromPrice));
  EXPECT_NEAR(yield, 6, 1e-4);
  EXPECT_EQ(db.Record(bond).bond.coupons_per_year, 1);  // 0 became 1 in the record
  PackedDate maturity = db.Record(bond).bond.maturity;
  EXPECT_FALSE(BondYield(db, bond, yield, price, maturity, kYieldFromPrice));
  EXPECT_EQ(yield, 6);
  db.Record(bond).bond.maturity = 0;
  EXPECT_FALSE(BondYield(db, bond, yield, price, last, kPriceFromYield));
  EXPECT_EQ(price, 100);
}

TEST_F(BondScreen, TheWindowShowsAndComputesBack) {
  testing::UiFixture ui;
  ui.display.keep_history = true;
  BondYieldWindow(db, ui.ui, bond, true);
  EXPECT_TRUE(ui.Find("Renditeberechnung"));
  EXPECT_EQ(ui.Row(14, 28, 26), "Kurs der Anleihe: 100.00  ");
  EXPECT_EQ(ui.Row(16, 28, 26), Utf8ToCp437("Gebühren        :   0.00 %"));
  EXPECT_EQ(ui.Row(18, 28, 26), "Steuersatz      :   0.00 %");
  EXPECT_EQ(ui.Row(20, 28, 26), "Weiterverzinsung:   6.00 %");
  EXPECT_EQ(ui.Row(22, 28, 26), "Rendite         :   6.00 %");
  // Alt+R: a wanted yield of 7 % gives the price; Alt+W changes the reinvestment rate
  testing::UiFixture f;
  f.display.keep_history = true;
  f.keys.Add(InputEvent::Ext(LetterScanCode('R')));
  f.keys.AddText("7");
  f.keys.Add(InputEvent::Char(key::kEnter));
  f.keys.Add(InputEvent::Ext(LetterScanCode('W')));
  f.keys.AddText("5");
  f.keys.Add(InputEvent::Char(key::kEnter));
  f.keys.Add(InputEvent::Ext(key::kF10));
  KeyPress k = BondYieldWindow(db, f.ui, bond, false);
  EXPECT_TRUE(IsExtKey(k, key::kF10));
  EXPECT_FLOAT_EQ(ConfigSettings.Real(kZins), 5);  // for the rest of the run
  float price = 0, yield = 7;
  ConfigSettings.number[kZins] = 6;
  ASSERT_TRUE(BondYield(db, bond, yield, price, last, kPriceFromYield));
  char expected[40];
  std::snprintf(expected, sizeof expected, "Kurs der Anleihe: %6.2f", price);
  EXPECT_TRUE(f.WasShown(expected)) << expected;
  EXPECT_TRUE(f.WasShown("Rendite         :   7.00 %"));
}

TEST_F(BondScreen, MissingPricesOrMaturity) {
  testing::UiFixture f;
  f.display.keep_history = true;
  db.Record(bond).bond.maturity = 0;
  f.keys.Add(InputEvent::Char(key::kEnter));
  BondYieldWindow(db, f.ui, bond, false);
  EXPECT_TRUE(f.WasShown(Utf8ToCp437("Fälligkeitsdatum muß angegeben werden")));
  testing::UiFixture g;
  g.display.keep_history = true;
  BondYieldWindow(db, g.ui, bond, true);  // the display alone says nothing
  EXPECT_FALSE(g.Find("Renditeberechnung"));
  EXPECT_EQ(g.keys.consumed, 0);
  int empty = InsertSecurity(db, "BOND OHNE KURSE", kTypeBond);
  db.Record(empty).bond.maturity = PackDate(1, 1, 2005);
  testing::UiFixture h;
  h.display.keep_history = true;
  h.keys.Add(InputEvent::Char(key::kEnter));
  BondYieldWindow(db, h.ui, empty, false);
  EXPECT_TRUE(h.WasShown("Keine Kurse"));
}

TEST_F(BondScreen, AccruedInterestForANominalAmount) {
  Today = DayNumberFromPackedDate(db.Record(bond).bond.maturity) - 540;  // 1.5 years before
  testing::UiFixture f;
  f.display.keep_history = true;
  f.keys.AddText("2500");
  f.keys.Add(InputEvent::Char(key::kEnter));
  f.keys.Add(InputEvent::Char(key::kEnter));
  AccruedInterestDialog(db, f.ui, bond);
  // 6 * (1 - 0.5) = 3.00 per 100; 75.00 for 2500
  EXPECT_TRUE(f.WasShown(Utf8ToCp437("Stückzinsen 3.00 / 100 *")));
  EXPECT_TRUE(f.WasShown(" = 75.00"));
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

}  // namespace
}  // namespace zentar
