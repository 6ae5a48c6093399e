// The indicators against TA-Lib over the real demo series, where both define the same thing:
// simple moving average, momentum as rate of change, the stochastic's %K and the correlation
// of daily returns. TA-Lib runs in node (talib-web, installed by tools/install-deps.sh).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "analysis/indicators.h"
#include "db/db_test_support.h"
#include "oracle_support.h"
#include "test_paths.h"

namespace zentar {
namespace {

class IndicatorOracle : public testing::DbTest {
 protected:
  struct Prices {
    std::vector<PackedDate> dates;
    std::vector<double> close, high, low;
    std::vector<int> gap_before;  // trading days without a close before each close
  };
  Prices Read(int i) {
    EXPECT_TRUE(LoadPrices(db, i));
    const SecurityRecord& r = db.Record(i);
    Prices p;
    std::size_t x = 0;
    for (std::size_t j = 0; j < r.closes.size(); ++j) {
      double c = static_cast<double>(r.closes[j].close) / r.price_factor;
      double h = c, l = c;
      while (x < r.extended.size() && r.extended[x].date < r.closes[j].date) ++x;
      if (x < r.extended.size() && r.extended[x].date == r.closes[j].date) {
        if (r.extended[x].high) h = std::max(c, double(r.extended[x].high) / r.price_factor);
        if (r.extended[x].low) l = std::min(c, double(r.extended[x].low) / r.price_factor);
      }
      int gap = 0;
      if (j > 0) {
        for (DayNumber d = DayNumberFromPackedDate(r.closes[j - 1].date) + 1;
             d < DayNumberFromPackedDate(r.closes[j].date); ++d)
          gap += IsTradingDay(d);
      }
      p.dates.push_back(r.closes[j].date);
      p.close.push_back(c);
      p.high.push_back(h);
      p.low.push_back(l);
      p.gap_before.push_back(gap);
    }
    return p;
  }
  // The n closes up to j are the n days of a window: no trading day without a close among them.
  static bool Clean(const Prices& p, std::size_t j, std::size_t n) {
    if (j + 1 < n) return false;
    for (std::size_t i = j + 2 - n; i <= j; ++i)
      if (p.gap_before[i]) return false;
    return true;
  }
  static std::string Line(const std::vector<double>& v) {
    std::ostringstream out;
    out.precision(17);
    for (double x : v) out << ' ' << x;
    return out.str();
  }
  static std::vector<double> Returns(const std::vector<double>& c) {
    std::vector<double> r;
    for (std::size_t t = 1; t < c.size(); ++t) r.push_back((c[t] - c[t - 1]) / c[t - 1]);
    return r;
  }
  // Runs the requests through TA-Lib; one vector per output line.
  std::vector<std::vector<double>> TaLib(const std::vector<std::string>& requests) {
    return testing::RunOracle("node '" ZENTAR_INDICATOR_ORACLE "/talib_oracle.cjs'", requests);
  }
  // Compares ours (by date) with TA-Lib's (by index) where `where` holds; counts comparisons.
  template <class Where>
  int Compare(const char* what, const Prices& p, const std::vector<IndicatorValue>& ours,
              const std::vector<double>& theirs, std::size_t offset, Where where) {
    std::map<PackedDate, float> by_date;
    for (const IndicatorValue& v : ours) by_date[v.date] = v.value;
    int compared = 0;
    for (std::size_t j = 0; j < p.dates.size(); ++j) {
      if (j < offset || std::isnan(theirs[j - offset]) || !where(j)) continue;
      auto it = by_date.find(p.dates[j]);
      if (it == by_date.end()) continue;  // a close on a holiday: no day of the series
      double expected = theirs[j - offset];
      EXPECT_NEAR(it->second, expected, 1e-6 * std::abs(expected) + 1e-9)
          << what << " on " << DayNumberFromPackedDate(p.dates[j]);
      ++compared;
    }
    return compared;
  }
};

TEST_F(IndicatorOracle, AgreesWithTaLibOnTheDemoSeries) {
  if (std::system("node --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "node is not installed: the comparison with TA-Lib is skipped "
                    "(tools/install-deps.sh installs node, npm and talib-web)";
  if (!std::filesystem::exists(ZENTAR_INDICATOR_ORACLE "/node_modules/talib-web"))
    GTEST_SKIP() << "talib-web is not installed: the comparison with TA-Lib is skipped "
                    "(run npm ci in tests/analysis/oracle, or tools/install-deps.sh)";
  InitTradingCalendar();
  std::string command = ZENTAR_DEMO_TOOL " . " ZENTAR_DEMO_PRICES "/*.csv";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(LoadDatabase(db, false));
  const int dax = 1, ftse = 2, msft = 4;
  ASSERT_EQ(db.Record(msft).name, "MICROSOFT");
  db.Record(dax).share.correlation = db.Record(ftse).number;

  for (int s : {dax, msft}) {
    Prices p = Read(s);
    const std::size_t average = 38, momentum = 12, stochastic = 14, correlation = 20;
    std::vector<std::string> requests = {
        "SMA " + std::to_string(average) + " |" + Line(p.close),
        "ROC " + std::to_string(momentum) + " |" + Line(p.close),
        "STOCHF " + std::to_string(stochastic) + " 1 0 |" + Line(p.high) + " |" + Line(p.low) +
            " |" + Line(p.close),
    };
    // the correlation over the closes of the dates both series have
    std::vector<double> common_s, common_r;
    std::vector<long> at_common(p.dates.size(), -1);  // common index of each close
    std::vector<std::size_t> s_index, r_index;
    if (s == dax) {
      Prices r = Read(ftse);
      for (std::size_t j = 0, m = 0; j < p.dates.size(); ++j) {
        while (m < r.dates.size() && r.dates[m] < p.dates[j]) ++m;
        if (m == r.dates.size() || r.dates[m] != p.dates[j]) continue;
        at_common[j] = static_cast<long>(common_s.size());
        common_s.push_back(p.close[j]);
        common_r.push_back(r.close[m]);
        s_index.push_back(j);
        r_index.push_back(m);
      }
      requests.push_back("CORREL " + std::to_string(correlation - 1) + " |" +
                         Line(Returns(common_s)) + " |" + Line(Returns(common_r)));
    }
    auto ta = TaLib(requests);
    ASSERT_EQ(ta.size(), requests.size() + 1);         // STOCHF gives %K and %D
    const std::size_t minimum = s == dax ? 1500 : 25;  // Microsoft: 300 closes, US holidays
    auto series = [&](IndicatorKind kind, std::size_t window) {
      return ComputeIndicatorSeries(db, s, 0, 0, static_cast<uint16_t>(window), kind);
    };
    EXPECT_GT(Compare("average", p, series(kIndicatorAverages, average), ta[0], 0,
                      [&](std::size_t j) { return Clean(p, j, average); }),
              minimum);
    // momentum looks back over trading days: closes on holidays must not lie between
    EXPECT_GT(Compare("momentum", p, series(kIndicatorMomentum, momentum), ta[1], 0,
                      [&](std::size_t j) {
                        if (!Clean(p, j, momentum + 1)) return false;
                        for (std::size_t i = j - momentum; i <= j; ++i)
                          if (!IsTradingDay(DayNumberFromPackedDate(p.dates[i]))) return false;
                        return true;
                      }),
              minimum / 2);
    // where high and low of the window coincide TA-Lib says 0 and we keep the value before
    EXPECT_GT(Compare("stochastic", p, series(kIndicatorStochastic, stochastic), ta[2], 0,
                      [&](std::size_t j) {
                        if (!Clean(p, j, stochastic)) return false;
                        double hi = 0, lo = 1e300;
                        for (std::size_t i = j + 1 - stochastic; i <= j; ++i) {
                          hi = std::max(hi, p.high[i]);
                          lo = std::min(lo, p.low[i]);
                        }
                        return hi != lo;
                      }),
              minimum);
    if (s == dax) {
      // Ours pairs the returns into each close of the window but the first: TA-Lib's
      // correlation of n - 1 returns. Compared where the window's closes are the same dates
      // in both series (where they differ, a return of one series spans two days).
      const std::size_t n = correlation;
      std::vector<double> expected(p.dates.size(), NAN);
      for (std::size_t j = 0; j < p.dates.size(); ++j) {
        long c = at_common[j];
        if (c < static_cast<long>(n) - 1) continue;
        std::size_t first = static_cast<std::size_t>(c) + 1 - n;
        if (s_index[first] + n - 1 == j &&
            r_index[first] + n - 1 == r_index[static_cast<std::size_t>(c)])
          expected[j] = ta[4][static_cast<std::size_t>(c) - 1];
      }
      EXPECT_GT(Compare("correlation", p, series(kIndicatorCorrelation, n), expected, 0,
                        [&](std::size_t j) { return Clean(p, j, n); }),
                300);
    }
  }
}

}  // namespace
}  // namespace zentar
