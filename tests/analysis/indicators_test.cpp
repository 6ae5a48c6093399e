// Indicator computations: values worked by hand on a short series, the window over the
// trading calendar, adjustments, bad input, and the sliding series against the single values.
#include "analysis/indicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "db/adjustments.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "test_paths.h"

namespace zentar {
namespace {

struct Close {
  PackedDate date;
  double price;
};

class Indicators : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
  }
  void Open() { ASSERT_TRUE(LoadDatabase(db, false)); }
  MovingAverages averages;  // the windows of kinds 0 and 5 and their results
  // Securities are kept in the order of their names: add them in that order, so that the
  // table indexes returned stay valid.
  int Add(const char* name, const std::vector<Close>& closes) {
    int i = InsertSecurity(db, name, kTypeShare);
    for (const Close& c : closes) EXPECT_TRUE(StoreClose(db, i, c.date, c.price).Stored());
    return i;
  }
  // Consecutive trading days from the day, one per price.
  static std::vector<Close> TradingDays(PackedDate from, const std::vector<double>& prices) {
    std::vector<Close> out;
    DayNumber d = DayNumberFromPackedDate(from);
    for (double p : prices) {
      while (!IsTradingDay(d)) ++d;
      out.push_back({PackedDateFromDayNumber(d++), p});
    }
    return out;
  }
  void Dividend(int i, PackedDate date, double amount) {
    AdjustmentEntry a;
    a.date = date;
    SetAdjustmentAmount(a, amount);
    db.Record(i).adjustments.push_back(a);
  }
  void SetReference(int i, int r) { db.Record(i).share.correlation = db.Record(r).number; }
};

// 2.6.1997 .. 10.6.1997, seven trading days
const std::vector<double> kWeek = {100, 102, 101, 105, 104, 104, 108};
const std::vector<double> kReference = {50, 51, 50, 52, 53, 52, 54};

TEST_F(Indicators, ValuesWorkedByHand) {
  Open();
  int s = Add("S", TradingDays(PackDate(2, 6, 1997), kWeek));
  int r = Add("T", TradingDays(PackDate(2, 6, 1997), kReference));
  SetReference(s, r);
  struct Case {
    const char* what;
    IndicatorKind kind;
    uint16_t window;
    PackedDate end;
    float override_price;
    std::array<uint16_t, 3> averages;
    double expected;
  };
  const PackedDate k9June = PackDate(9, 6, 1997), k6June = PackDate(6, 6, 1997);
  const Case cases[] = {
      // rises 4 + 4, falls 1: 8 / 9
      {"relative strength", kIndicatorRelativeStrength, 5, 0, 0, {}, 88.888889},
      // 101 105 104 104 100: rises 4, falls 1 + 4
      {"hypothetical price", kIndicatorRelativeStrength, 5, 0, 100, {}, 44.444444},
      // returns ln(104/105), 0, ln(108/104); m = 2: sqrt(S2/2 - (S/2)^2) * sqrt(250) * 100
      {"volatility", kIndicatorVolatility, 4, 0, 0, {}, 37.401664},
      // 101 105 104 to 6.6.: m = 1, variance -2 r1 r2
      {"volatility of three prices", kIndicatorVolatility, 3, k6June, 0, {}, 43.108925},
      // 102 101 105 104 104 to 9.6.: (104 - 101) / (105 - 101)
      {"stochastic", kIndicatorStochastic, 5, k9June, 0, {}, 75},
      // four pairs of returns, the latest close only gives the later prices
      {"correlation", kIndicatorCorrelation, 5, 0, 0, {}, 0.72735835},
      // 108 against 105 three trading days before
      {"momentum", kIndicatorMomentum, 3, 0, 0, {}, 2.8571429},
      // (104.4 - 105.3333) / 105.3333
      {"distance", kIndicatorDistance, 0, 0, 0, {3, 5, 0}, -0.88607595},
  };
  for (const Case& c : cases) {
    averages.windows = c.averages;
    float result = -1;
    ASSERT_TRUE(
        ComputeIndicator(db, s, c.end, c.window, c.kind, result, c.override_price, averages))
        << c.what;
    EXPECT_NEAR(result, c.expected, 1e-5 * std::max(1.0, std::abs(c.expected))) << c.what;
  }
}

TEST_F(Indicators, AveragesOfSeveralWindows) {
  Open();
  int s = Add("S", TradingDays(PackDate(2, 6, 1997), kWeek));
  float unused = 0;
  averages.windows = {3, 5, 7};
  ASSERT_TRUE(ComputeIndicator(db, s, 0, 0, kIndicatorAverages, unused, 0, averages));
  EXPECT_FLOAT_EQ(averages.results[0], 316.0f / 3);
  EXPECT_FLOAT_EQ(averages.results[1], 104.4f);
  EXPECT_FLOAT_EQ(averages.results[2], 724.0f / 7);  // the window ends with the first close

  // 200, 100 and 40 on 150 prices: the two shorter ones are set, the call fails
  int t = Add("T", TradingDays(PackDate(2, 1, 1997), std::vector<double>(150, 20)));
  averages.windows = {200, 100, 40};
  EXPECT_FALSE(ComputeIndicator(db, t, 0, 0, kIndicatorAverages, unused, 0, averages));
  EXPECT_EQ(averages.results[0], 0);
  EXPECT_FLOAT_EQ(averages.results[1], 20);
  EXPECT_FLOAT_EQ(averages.results[2], 20);
}

TEST_F(Indicators, WindowCountsTradingDaysOfTheCalendar) {
  Open();
  // 20 trading days from 3.3.1997 with the closes of five of them missing
  std::vector<Close> closes = TradingDays(PackDate(3, 3, 1997), std::vector<double>(20, 0));
  std::vector<Close> stored;
  for (std::size_t j = 0; j < closes.size(); ++j) {
    if (j >= 5 && j < 10) continue;
    stored.push_back({closes[j].date, 10.0 + static_cast<double>(j)});
  }
  int s = Add("S", stored);
  float unused = 0;
  averages.windows = {20, 0, 0};
  ASSERT_TRUE(ComputeIndicator(db, s, 0, 0, kIndicatorAverages, unused, 0, averages));
  EXPECT_FLOAT_EQ(
      averages.results[0],
      (10 + 11 + 12 + 13 + 14 + 20 + 21 + 22 + 23 + 24 + 25 + 26 + 27 + 28 + 29) / 15.0f);
  averages.windows = {21, 0, 0};  // reaches back before the first close
  EXPECT_FALSE(ComputeIndicator(db, s, 0, 0, kIndicatorAverages, unused, 0, averages));

  // an end date on Saturday starts with Friday's close
  int w = Add("U", TradingDays(PackDate(2, 6, 1997), kWeek));
  float on_saturday = 0, on_friday = 0;
  ASSERT_TRUE(ComputeIndicator(db, w, PackDate(7, 6, 1997), 4, kIndicatorStochastic, on_saturday, 0,
                               averages));
  ASSERT_TRUE(ComputeIndicator(db, w, PackDate(6, 6, 1997), 4, kIndicatorStochastic, on_friday, 0,
                               averages));
  EXPECT_FLOAT_EQ(on_friday, 75);  // 102 101 105 104
  EXPECT_EQ(on_saturday, on_friday);
  // Wednesday after the last close has none: it uses up one day of four
  averages.windows = {4, 0, 0};
  ASSERT_TRUE(
      ComputeIndicator(db, w, PackDate(11, 6, 1997), 0, kIndicatorAverages, unused, 0, averages));
  EXPECT_FLOAT_EQ(averages.results[0], 316.0f / 3);

  // a holiday of the calendar (Whit Monday) between two closes uses up no day
  ASSERT_FALSE(IsTradingDay(DayNumberFromDate(19, 5, 1997)));
  int h = Add(
      "V", {{PackDate(15, 5, 1997), 10}, {PackDate(16, 5, 1997), 20}, {PackDate(20, 5, 1997), 30}});
  averages.windows = {3, 0, 0};
  ASSERT_TRUE(ComputeIndicator(db, h, 0, 0, kIndicatorAverages, unused, 0, averages));
  EXPECT_FLOAT_EQ(averages.results[0], 20);
}

TEST_F(Indicators, DividendsLowerEarlierPrices) {
  Open();
  int s = Add("S", TradingDays(PackDate(2, 6, 1997), kWeek));
  Dividend(s, PackDate(6, 6, 1997), 2.0);
  float unused = 0;
  averages.windows = {5, 0, 0};  // 101 - 2, 105 - 2, 104, 104, 108
  ASSERT_TRUE(ComputeIndicator(db, s, 0, 0, kIndicatorAverages, unused, 0, averages));
  EXPECT_FLOAT_EQ(averages.results[0], 103.6f);
  averages.windows = {3, 0, 0};  // paid after the latest price used: no effect
  ASSERT_TRUE(
      ComputeIndicator(db, s, PackDate(5, 6, 1997), 0, kIndicatorAverages, unused, 0, averages));
  EXPECT_FLOAT_EQ(averages.results[0], 308.0f / 3);
  float momentum = 0;  // 108 against 105 - 2
  ASSERT_TRUE(ComputeIndicator(db, s, 0, 3, kIndicatorMomentum, momentum, 0, averages));
  EXPECT_NEAR(momentum, 108.0 / 103 * 100 - 100, 1e-4);
}

TEST_F(Indicators, BadInputGivesDefinedResults) {
  Open();
  int flat = Add("A FLAT", TradingDays(PackDate(3, 3, 1997), std::vector<double>(30, 50)));
  std::vector<double> one_to_thirty;
  for (int v = 1; v <= 30; ++v) one_to_thirty.push_back(v);
  int rising = Add("B RISING", TradingDays(PackDate(3, 3, 1997), one_to_thirty));
  int two = Add("C TWO", TradingDays(PackDate(3, 3, 1997), {10, 11}));
  int empty = InsertSecurity(db, "D EMPTY", kTypeShare);
  SetReference(flat, rising);
  SetReference(rising, flat);
  constexpr float kUntouched = -7;
  struct Case {
    const char* what;
    int security;
    IndicatorKind kind;
    uint16_t window;
    float override_price;
    bool ok;
    float expected;
  };
  const Case cases[] = {
      {"flat relative strength", flat, kIndicatorRelativeStrength, 10, 0, true, 0},
      {"rising relative strength", rising, kIndicatorRelativeStrength, 8, 0, true, 100},
      {"flat volatility", flat, kIndicatorVolatility, 10, 0, true, 0},
      {"flat correlation", flat, kIndicatorCorrelation, 8, 0, true, 0},
      {"flat reference", rising, kIndicatorCorrelation, 8, 0, true, 0},
      {"flat stochastic leaves the result", flat, kIndicatorStochastic, 10, 0, true, kUntouched},
      {"flat momentum", flat, kIndicatorMomentum, 10, 0, true, 0},
      {"hypothetical price 0 is none", rising, kIndicatorRelativeStrength, 8, 0, true, 100},
      {"hypothetical price to the lowest", rising, kIndicatorStochastic, 8, 0.5f, true, 0},
      {"two prices give one return", two, kIndicatorVolatility, 2, 0, false, kUntouched},
      {"one price", two, kIndicatorRelativeStrength, 1, 0, false, kUntouched},
      {"window 0", rising, kIndicatorStochastic, 0, 0, false, kUntouched},
      {"window 0 momentum", rising, kIndicatorMomentum, 0, 0, false, kUntouched},
      {"window longer than the series", flat, kIndicatorRelativeStrength, 31, 0, false, kUntouched},
      {"window 10000", flat, kIndicatorVolatility, 10000, 0, false, kUntouched},
      {"momentum 10000", flat, kIndicatorMomentum, 10000, 0, false, kUntouched},
      {"no prices", empty, kIndicatorStochastic, 5, 0, false, kUntouched},
      {"no reference", two, kIndicatorCorrelation, 2, 0, false, kUntouched},
  };
  for (const Case& c : cases) {
    float result = kUntouched;
    EXPECT_EQ(
        ComputeIndicator(db, c.security, 0, c.window, c.kind, result, c.override_price, averages),
        c.ok)
        << c.what;
    EXPECT_EQ(result, c.expected) << c.what;
    auto series = ComputeIndicatorSeries(db, c.security, 0, 0, c.window, c.kind, averages.windows);
    // the series of the same days has the value exactly when the single computation does
    EXPECT_EQ(!series.empty() && series.back().date == db.Record(c.security).closes.back().date,
              c.ok)
        << c.what;
  }
  averages.windows = {0, 0, 0};  // every window 0: the averages are 0 and no distance
  float result = kUntouched;
  EXPECT_FALSE(ComputeIndicator(db, flat, 0, 0, kIndicatorDistance, result, 0, averages));
  averages.windows = {10000, 10, 5};
  EXPECT_FALSE(ComputeIndicator(db, flat, 0, 0, kIndicatorDistance, result, 0, averages));
  EXPECT_EQ(result, kUntouched);
}

// The sliding series gives, day by day, what a single computation gives: on the demo series,
// with dividends, closes taken out, foreign calendars and a correlation reference.
TEST_F(Indicators, SeriesEqualsSingleValues) {
  std::string command = ZENTAR_DEMO_TOOL " . " ZENTAR_DEMO_PRICES "/*.csv";
  ASSERT_EQ(std::system(command.c_str()), 0);
  Open();
  const int dax = 1, ftse = 2, msft = 4, usdchf = 6;
  ASSERT_EQ(db.Record(dax).name, "DAX");
  ASSERT_EQ(db.Record(msft).name, "MICROSOFT");
  for (int i : {dax, ftse, msft, usdchf}) ASSERT_TRUE(LoadPrices(db, i));
  SetReference(dax, ftse);
  db.catalogue.reference = usdchf;  // Microsoft has none of its own
  Dividend(dax, PackDate(14, 3, 1997), 30);
  Dividend(dax, PackDate(15, 5, 1997), 12.5);
  Dividend(ftse, PackDate(2, 4, 1997), 20);
  Dividend(msft, PackDate(1, 12, 2000), 1.5);
  auto& c = db.Record(dax).closes;  // a hole of eight closes
  c.erase(c.begin() + 1450, c.begin() + 1458);
  struct Range {
    int security;
    PackedDate from, to;
  };
  for (Range range : {Range{dax, PackDate(1, 1, 1997), PackDate(30, 9, 1997)},
                      Range{msft, PackDate(1, 10, 2000), PackDate(31, 8, 2001)}}) {
    for (uint16_t window : {1, 2, 14, 60}) {
      averages.windows = {window, static_cast<uint16_t>(window * 2), 3};
      for (int kind = kIndicatorAverages; kind <= kIndicatorMomentum; ++kind) {
        auto k = static_cast<IndicatorKind>(kind);
        auto series = ComputeIndicatorSeries(db, range.security, range.from, range.to, window, k,
                                             averages.windows);
        std::size_t next = 0;
        float single = 0;  // one variable, day by day, as a panel passes it
        int values = 0;
        for (DayNumber d = DayNumberFromPackedDate(range.from);
             d <= DayNumberFromPackedDate(range.to); ++d) {
          if (!IsTradingDay(d)) continue;
          PackedDate day = PackedDateFromDayNumber(d);
          if (k == kIndicatorAverages) averages.windows = {window, 0, 0};
          bool ok = ComputeIndicator(db, range.security, day, window, k, single, 0, averages);
          if (k == kIndicatorAverages) {
            single = averages.results[0];
            averages.windows = {window, static_cast<uint16_t>(window * 2), 3};
          }
          bool in_series = next < series.size() && series[next].date == day;
          ASSERT_EQ(ok, in_series) << "kind " << kind << " window " << window << " day " << d;
          if (!ok) continue;
          ASSERT_TRUE(std::isfinite(series[next].value));
          ASSERT_NEAR(series[next].value, single, 1e-5 * std::max(1.0f, std::abs(single)))
              << "kind " << kind << " window " << window << " day " << d;
          ++next;
          ++values;
        }
        EXPECT_EQ(next, series.size());
        if (window > 2 || k == kIndicatorMomentum || k == kIndicatorAverages) {
          EXPECT_GT(values, 100) << "kind " << kind << " window " << window;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zentar
