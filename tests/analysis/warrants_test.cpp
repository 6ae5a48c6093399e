// Option-warrant analysis: the figures worked by hand, the what-if edits, the analysis date,
// bad master data, the window, the chart series; Black-Scholes and the normal distribution
// against QuantLib and the error function.
#include "analysis/warrants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "analysis/indicators.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "oracle_support.h"
#include "platform/cp437.h"
#include "test_paths.h"
#include "test_support.h"

namespace zentar {
namespace {

WarrantState State(int s, float K, float N, float D, float B, float O, float T = 0, float R = 1) {
  WarrantState a;
  a.s = s;
  a.K = K;
  a.N = N;
  a.D = D;
  a.B = B;
  a.O = O;
  a.T = T;
  a.R = R;
  return a;
}

TEST(WarrantFigures, WorkedByHand) {
  struct Case {
    const char* what;
    WarrantState a;
    double intrinsic, leverage, premium;
  };
  const Case cases[] = {
      {"call", State(1, 100, 1, 1, 120, 25), 20, 4.8, 4.1667},
      {"put", State(-1, 100, 1, 1, 80, 25), 20, 3.2, 6.25},
      // ten warrants for one share: a tenth of the value and of the leverage
      {"call 10:1", State(1, 100, 10, 1, 120, 2.5), 2, 4.8, 4.1667},
      {"call 10:1 at 25", State(1, 100, 10, 1, 120, 25), 2, 0.48, 191.6667},
      // the base quoted in a currency at 1.5 DM: the warrant's DM price counts in the currency
      {"call with rate", State(1, 100, 1, 1, 120, 37.5, 0, 1.5), 30, 4.8, 4.1667},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(IntrinsicValue(c.a), c.intrinsic, 1e-4) << c.what;
    EXPECT_NEAR(Leverage(c.a), c.leverage, 1e-4) << c.what;
    EXPECT_NEAR(PremiumFromPrices(c.a), c.premium, 1e-3) << c.what;
  }
  WarrantState year = State(1, 100, 1, 1, 100, 10, 1);
  EXPECT_NEAR(PremiumPerYear(year, PremiumFromPrices(year)), 10, 1e-4);
  WarrantState half = State(1, 100, 1, 1, 100, 10, 0.5f);
  EXPECT_NEAR(PremiumPerYear(half, PremiumFromPrices(half)), 20, 1e-4);
  // no premium without base price or rate; no leverage without a warrant price
  EXPECT_EQ(PremiumFromPrices(State(1, 100, 1, 1, 0, 25)), kNoPremium);
  EXPECT_EQ(PremiumFromPrices(State(1, 100, 1, 1, 120, 25, 0, 0)), kNoPremium);
  EXPECT_EQ(Leverage(State(1, 100, 1, 1, 120, 0)), 0);
  EXPECT_EQ(PremiumPerYear(State(1, 100, 1, 1, 120, 25, -0.5f), 4), 0);  // expired
}

TEST(WarrantFigures, WhatIfEditsKeepThePremium) {
  for (int s : {1, -1}) {
    WarrantState a = State(s, 100, 10, 1, 110, 1.8f, 1);
    float premium = PremiumFromPrices(a);
    a.O = 2.5f;  // the warrant's price typed: the base price follows
    BasePriceFromPremium(a, premium);
    EXPECT_NEAR(PremiumFromPrices(a), premium, 1e-3) << s;
    EXPECT_NE(a.B, 110) << s;
    a.B = 95;  // the base price typed: the warrant's price follows
    OptionPriceFromPremium(a, premium);
    EXPECT_NEAR(PremiumFromPrices(a), premium, 1e-3) << s;
    OptionPriceFromPremium(a, 12.5f);  // a premium typed
    EXPECT_NEAR(PremiumFromPrices(a), 12.5, 1e-3) << s;
  }
  // a put with a premium of 100 %: no base price gives it, the base price stays
  WarrantState p = State(-1, 100, 1, 1, 50, 100);
  float premium = PremiumFromPrices(p);
  ASSERT_NEAR(premium, 100, 1e-4);
  p.O = 60;
  BasePriceFromPremium(p, premium);
  EXPECT_EQ(p.B, 50);
  EXPECT_TRUE(std::isfinite(p.B));
}

TEST(NormalCdf, AgreesWithTheErrorFunction) {
  EXPECT_NEAR(NormalCdf(0), 0.5, 1e-8);
  EXPECT_NEAR(NormalCdf(1), 0.8413, 5e-5);
  double worst = 0;
  for (int k = -80000; k <= 80000; ++k) {
    double x = k / 10000.0;
    double exact = 0.5 * std::erfc(-x / std::sqrt(2.0));
    worst = std::max(worst, std::fabs(NormalCdf(x) - exact));
  }
  EXPECT_LT(worst, 1e-7);
}

// Runs the QuantLib oracle script over the request lines; one line of numbers per request.
std::vector<std::vector<double>> QuantLib(const std::vector<std::string>& requests) {
  return testing::RunOracle("/usr/bin/python3 '" ZENTAR_INDICATOR_ORACLE "/quantlib_oracle.py'",
                            requests);
}

bool HaveQuantLib() {
  return std::system("/usr/bin/python3 -c 'import QuantLib' >/dev/null 2>&1") == 0;
}

class WarrantOracle : public testing::InTempDir {};

TEST_F(WarrantOracle, BlackScholesAgreesWithQuantLib) {
  if (!HaveQuantLib())
    GTEST_SKIP() << "QuantLib for the system's python3 is missing: the comparison is skipped "
                    "(tools/install-deps.sh installs the Debian package quantlib-python)";
  struct Request {
    bool put;
    double spot, strike, years, sigma, zins;
  };
  std::vector<Request> grid;
  std::vector<std::string> lines;
  for (int put : {0, 1})
    for (double spot : {40.0, 90.0, 100.0, 125.0, 400.0})
      for (double strike : {50.0, 100.0, 160.0})
        for (double years : {0.1, 0.5, 1.0, 3.0})
          for (double sigma : {0.1, 0.3, 0.8})
            for (double zins : {0.0, 5.0, 12.0}) {
              grid.push_back({put != 0, spot, strike, years, sigma, zins});
              std::ostringstream l;
              l.precision(17);
              l << "bs " << put << ' ' << spot << ' ' << strike << ' ' << years << ' ' << sigma
                << ' ' << zins;
              lines.push_back(l.str());
            }
  std::vector<std::vector<double>> values = QuantLib(lines);
  ASSERT_EQ(values.size(), grid.size());
  int compared = 0;
  for (std::size_t k = 0; k < grid.size(); ++k) {
    const Request& r = grid[k];
    ASSERT_EQ(values[k].size(), 2u);
    double years = values[k][0], expected = values[k][1];  // whole days of the oracle's calendar
    double ours = BlackScholesUnit(r.put, r.spot, r.strike, years, r.sigma, r.zins);
    // the distribution function carries an error of up to 7.5e-8 (of the spot and strike):
    // far out of the money, where the value is of that size, only that bound holds
    double bound = 1e-4 * std::fabs(expected) + 2e-7 * (r.spot + r.strike);
    EXPECT_NEAR(ours, expected, bound)
        << (r.put ? "put" : "call") << " spot " << r.spot << " strike " << r.strike << " years "
        << years << " sigma " << r.sigma << " zins " << r.zins;
    compared += expected > 1e-2;
  }
  EXPECT_GT(compared, 500);  // most of the grid is compared at 1e-4 relative
}

// A base share, a warrant on it and possibly a currency in a database.
class WarrantAnalysisTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    ResetConfig(ConfigSettings);
    ConfigSettings.number[kZins] = 5;
    ASSERT_TRUE(LoadDatabase(db, false));
  }
  void TearDown() override {
    ResetConfig(ConfigSettings);
    DbTest::TearDown();
  }
  // Trading days from 1.7.1996, one per price.
  static std::vector<PackedDate> Days(int count) {
    std::vector<PackedDate> out;
    DayNumber d = DayNumberFromPackedDate(PackDate(1, 7, 1996));
    while (static_cast<int>(out.size()) < count) {
      if (IsTradingDay(d)) out.push_back(PackedDateFromDayNumber(d));
      ++d;
    }
    return out;
  }
  // Securities are kept in the order of their names: "A..." the base, "B..." the warrant.
  void Make(int count, double strike, bool put = false, PackedDate expiry = PackDate(20, 6, 1998)) {
    days = Days(count);
    base = InsertSecurity(db, "A BASIS", kTypeShare);
    for (int k = 0; k < count; ++k)
      ASSERT_TRUE(StoreClose(db, base, days[k], BasePrice(k)).Stored());
    warrant = InsertSecurity(db, "B SCHEIN", kTypeOption);
    SecurityRecord& w = db.Record(warrant);
    w.option.base = db.Record(base).number;
    w.option.strike = static_cast<float>(strike);
    w.option.put = put;
    w.option.ratio_numerator = 1;
    w.option.ratio_denominator = 1;
    w.option.expiry = expiry;
    for (int k = 0; k < count; ++k)
      ASSERT_TRUE(StoreClose(db, warrant, days[k], WarrantPrice(k)).Stored());
  }
  static double BasePrice(int k) { return 100 + 10 * std::sin(k / 9.0) + (k % 3); }
  static double WarrantPrice(int k) { return 10 + 4 * std::sin(k / 9.0); }
  std::vector<PackedDate> days;
  int base = 0, warrant = 0;
};

TEST_F(WarrantAnalysisTest, LatestCommonDateAndQuietFigures) {
  Make(300, 95);
  // the base has no close on the warrant's last day: the day before is analysed
  SecurityRecord& b = db.Record(base);
  b.closes.pop_back();
  std::size_t pw, pb, pc;
  ASSERT_TRUE(FindAnalysisDate(db, warrant, base, 0, pw, pb, pc));
  EXPECT_EQ(db.Record(warrant).closes[pw].date, days[298]);
  EXPECT_EQ(b.closes[pb].date, days[298]);
  WarrantFigures f = WarrantAnalysis(db, nullptr, warrant, base, kAnalysisQuiet);
  double B = static_cast<float>(BasePrice(298)), O = static_cast<float>(WarrantPrice(298));
  B = std::round(B * 100) / 100;  // stored with two decimals
  O = std::round(O * 100) / 100;
  EXPECT_NEAR(f.premium, (O + 95 - B) / B * 100, 1e-3);
  EXPECT_NEAR(f.leverage, B / O, 1e-3);
  double years =
      (DayNumberFromPackedDate(PackDate(20, 6, 1998)) - DayNumberFromPackedDate(days[298])) /
      365.25;
  EXPECT_NEAR(f.premium_per_year, f.premium / years, 1e-3);
}

TEST_F(WarrantAnalysisTest, BlackScholesOfTheWarrantAndItsRatio) {
  Make(300, 95);
  std::size_t pw, pb, pc;
  ASSERT_TRUE(FindAnalysisDate(db, warrant, base, 0, pw, pb, pc));
  WarrantState a = StateAt(db, warrant, base, 0, pw, pb, pc);
  float one = BlackScholesValue(db, a);
  ASSERT_GT(one, 0);
  float volatility = 0;
  ASSERT_TRUE(ComputeIndicator(db, base, a.date, 250, kIndicatorVolatility, volatility, a.B));
  EXPECT_NEAR(one, BlackScholesUnit(false, a.B, 95, a.T, volatility / 100, 5), 1e-4);
  a.N = 10;  // ten warrants for one share: a tenth
  EXPECT_NEAR(BlackScholesValue(db, a), one / 10, 1e-5);
  a.N = 1;
  a.T = 0;  // expired
  EXPECT_EQ(BlackScholesValue(db, a), 0);
  a.T = 1;
  a.K = 0;
  EXPECT_EQ(BlackScholesValue(db, a), 0);
  a.K = 95;
  ConfigSettings.number[kZins] = -100;
  EXPECT_EQ(BlackScholesValue(db, a), 0);
}

TEST_F(WarrantAnalysisTest, TooFewPricesForTheVolatility) {
  Make(100, 95);  // fewer closes than the 250-day window
  std::size_t pw, pb, pc;
  ASSERT_TRUE(FindAnalysisDate(db, warrant, base, 0, pw, pb, pc));
  EXPECT_EQ(BlackScholesValue(db, StateAt(db, warrant, base, 0, pw, pb, pc)), 0);
}

TEST_F(WarrantAnalysisTest, ConstantBaseHasVolatilityZero) {
  Make(300, 80);
  for (PriceEntry& e : db.Record(base).closes) e.close = 10000;  // 100.00 every day
  std::size_t pw, pb, pc;
  ASSERT_TRUE(FindAnalysisDate(db, warrant, base, 0, pw, pb, pc));
  WarrantState a = StateAt(db, warrant, base, 0, pw, pb, pc);
  float v = BlackScholesValue(db, a);
  // no spread of prices: the value is the base price less the discounted strike
  EXPECT_NEAR(v, 100 - 80 / std::exp(std::log(1.05) * a.T), 1e-3);
  a.s = -1;
  EXPECT_NEAR(BlackScholesValue(db, a), 0, 1e-4);
}

TEST_F(WarrantAnalysisTest, BadMasterDataGiveZerosAndMessages) {
  Make(300, 95);
  struct Case {
    const char* what;
    std::function<void(SecurityRecord&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no base", [](SecurityRecord& w) { w.option.base = 0; },
       "Sie müssen zuerst Basiswert und Basispreis angeben"},
      {"strike 0", [](SecurityRecord& w) { w.option.strike = 0; },
       "Sie müssen zuerst Basiswert und Basispreis angeben"},
      {"numerator 0", [](SecurityRecord& w) { w.option.ratio_numerator = 0; },
       "Bezugsverhältnis muß angegeben werden"},
      {"denominator 0", [](SecurityRecord& w) { w.option.ratio_denominator = 0; },
       "Bezugsverhältnis muß angegeben werden"},
      {"no common date", [](SecurityRecord& w) { w.closes.resize(0); },
       "Keine gemeinsamen Kurse mit Basiswert/Währung vorhanden"},
  };
  for (const Case& c : cases) {
    SecurityRecord saved = db.Record(warrant);
    c.change(db.Record(warrant));
    int b = TableIndexOfNumber(db, db.Record(warrant).option.base);
    WarrantFigures f = WarrantAnalysis(db, nullptr, warrant, b, kAnalysisQuiet);
    EXPECT_EQ(f.premium, 0) << c.what;
    EXPECT_EQ(f.premium_per_year, 0) << c.what;
    EXPECT_EQ(f.leverage, 0) << c.what;
    testing::UiFixture ui;
    ui.display.keep_history = true;
    ui.keys.Add(InputEvent::Char(key::kEnter));
    WarrantAnalysis(db, &ui.ui, warrant, b, kAnalysisDisplay);
    EXPECT_TRUE(ui.WasShown(Utf8ToCp437(c.message))) << c.what;
    EXPECT_FALSE(ui.Find("OS-Analyse")) << c.what;
    db.Record(warrant) = saved;
  }
}

TEST_F(WarrantAnalysisTest, TheWindowOfAnExpiredWarrant) {
  Make(300, 95, false, PackDate(1, 7, 1996));  // expired long before the analysis date
  testing::UiFixture ui;
  ui.display.keep_history = true;
  WarrantAnalysis(db, &ui.ui, warrant, base, kAnalysisDisplay);
  EXPECT_TRUE(ui.Find("OS-Analyse vom " + DateText(days.back())));
  EXPECT_EQ(ui.Row(17, 13, 33), "Wert nach B&S  : nicht bestimmbar");
  EXPECT_EQ(ui.Row(15, 13, 17), "Kurs der Option: ");
  EXPECT_EQ(ui.Row(19, 52, 7), "Hebel: ");
  EXPECT_EQ(ui.Row(21, 13, 9), "Aufgeld: ");
  EXPECT_EQ(ui.Row(21, 30, 3), " % ");  // no premium per year
  for (int row = 12; row <= 23; ++row) {
    std::string text = ui.Row(row);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
  }
}

TEST_F(WarrantAnalysisTest, WhatIfInTheWindow) {
  Make(300, 95);
  testing::UiFixture ui;
  ui.display.keep_history = true;
  WarrantFigures before = WarrantAnalysis(db, nullptr, warrant, base, kAnalysisQuiet);
  // Alt+B: the base price typed; the premium stays, the warrant price follows
  ui.keys.Add(InputEvent::Ext(LetterScanCode('B')));
  ui.keys.AddText("120.00");  // over the preset, which has as many characters
  ui.keys.Add(InputEvent::Char(key::kEnter));
  ui.keys.Add(InputEvent::Char(key::kTab));
  WarrantFigures f = WarrantAnalysis(db, &ui.ui, warrant, base, kAnalysisInteractive);
  EXPECT_EQ(f.key.ch, key::kTab);
  EXPECT_NEAR(f.premium, before.premium, 1e-3);
  EXPECT_TRUE(ui.WasShown("  120.00"));
  // the warrant price that keeps the premium at a base price of 120
  double o = (before.premium * 120 / 100 + (120 - 95));
  char expected[32];
  std::snprintf(expected, sizeof expected, "%8.2f", o);
  EXPECT_TRUE(ui.WasShown(std::string("Kurs der Option: ") + expected)) << expected;
  EXPECT_FALSE(ui.Find("OS-Analyse"));  // the window is closed again
}

TEST_F(WarrantAnalysisTest, ChartSeriesOfPremiumsAndLeverage) {
  Make(5, 10);
  // with B = 20 and K = 10 the premium is (O - 10) / 20 * 100: 400 % at O = 90 (the largest),
  // below 0 under O = 10
  const double warrant_prices[] = {10, 90, 40, 0.5, 1};
  SecurityRecord& b = db.Record(base);
  for (PriceEntry& e : b.closes) e.close = static_cast<uint16_t>(20 * b.price_factor);
  SecurityRecord& w = db.Record(warrant);
  w.price_factor = 100;
  for (int k = 0; k < 5; ++k)
    w.closes[static_cast<std::size_t>(k)].close =
        static_cast<uint16_t>(warrant_prices[k] * w.price_factor);
  w.closes.erase(w.closes.begin() + 2);  // a day without warrant close
  b.closes.erase(b.closes.begin() + 3);  // a day without base close
  DerivedSeries p = WarrantChartSeries(db, warrant, base, true);
  EXPECT_EQ(p.divisor, 10);  // 400 * 100 does not fit, 400 * 10 does
  ASSERT_EQ(p.entries.size(), 3u);
  EXPECT_EQ(p.entries[0].date, days[0]);
  EXPECT_EQ(static_cast<int16_t>(p.entries[0].close), 0);
  EXPECT_EQ(static_cast<int16_t>(p.entries[1].close), 4000);  // 400 %
  EXPECT_EQ(p.entries[2].date, days[4]);
  EXPECT_EQ(static_cast<int16_t>(p.entries[2].close), -450);  // -45 %
  DerivedSeries l = WarrantChartSeries(db, warrant, base, false);
  EXPECT_EQ(l.divisor, 1000);  // a leverage of 20 does not fit under 10000
  ASSERT_EQ(l.entries.size(), 3u);
  EXPECT_EQ(l.entries[0].close, 2000);   // 20 / 10, stored as 20000 and divided on the way
  EXPECT_EQ(l.entries[1].close, 222);    // 20 / 90
  EXPECT_EQ(l.entries[2].close, 20000);  // 20 / 1
}

TEST(EditValueInPlace, DecimalsGiveWayToTheWidth) {
  EXPECT_EQ(ValueInWidth(12.345, 8, 2), "   12.35");
  EXPECT_EQ(ValueInWidth(123456.7, 8, 2), "123456.7");
  EXPECT_EQ(ValueInWidth(12345678.9, 8, 2), "12345679");
}

}  // namespace
}  // namespace zentar
