// Every indicator kind as a series over every trading day, for many securities held in
// memory, next to TA-Lib (talib-web in node) computing the like over as many random series
// when node and talib-web are there. Prints processor milliseconds (user and system, so that
// other work on the machine does not count) per kind for all securities.
// Usage: indicator-bench [SECURITIES [CLOSES [WINDOW]]]   (default 5000 2500 14)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "analysis/indicators.h"
#include "records/adjustments.h"

namespace {

using namespace zentar;

// Closes on consecutive trading days from 2.1.1980 as a random walk, with high and low, and a
// dividend a year on every tenth security.
void Fill(Database& db, int securities, int closes) {
  uint64_t seed = 12345;
  auto random = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  db.catalogue.securities.resize(static_cast<std::size_t>(securities));
  for (int i = 1; i <= securities; ++i) {
    SecurityRecord& r = db.Record(i);
    r.name = "S" + std::to_string(i);
    r.number = static_cast<uint16_t>(i);
    r.price_factor = 100;
    r.series_loaded = true;
    double p = 50 + 100 * random();
    DayNumber d = DayNumberFromDate(2, 1, 1980);
    for (int j = 0; j < closes; ++j, ++d) {
      while (!IsTradingDay(d)) ++d;
      p = std::max(1.0, p * (1 + (random() - 0.5) * 0.04));
      PackedDate date = PackedDateFromDayNumber(d);
      auto close = static_cast<uint16_t>(p * 100 + 0.5);
      r.closes.push_back({date, close});
      r.extended.push_back({date, 0, static_cast<uint16_t>(close * 1.01),
                            static_cast<uint16_t>(close * 0.99), 1000});
      if (i % 10 == 0 && j % 250 == 125) {
        AdjustmentEntry a;
        a.date = date;
        SetAdjustmentAmount(a, p * 0.02);
        r.adjustments.push_back(a);
      }
    }
  }
  db.catalogue.reference = 1;  // every security correlates with the first
}

double Milliseconds(std::clock_t since) {
  return static_cast<double>(std::clock() - since) * 1000.0 / CLOCKS_PER_SEC;
}

}  // namespace

int main(int argc, char** argv) {
  int securities = argc > 1 ? std::atoi(argv[1]) : 5000;
  int closes = argc > 2 ? std::atoi(argv[2]) : 2500;
  int window = argc > 3 ? std::atoi(argv[3]) : 14;
  InitTradingCalendar();
  Database db;
  Fill(db, securities, closes);
  AverageWindows = {static_cast<uint16_t>(window), static_cast<uint16_t>(window * 3), 0};
  std::printf(
      "%d securities x %d closes, window %d: processor milliseconds for every trading day\n",
      securities, closes, window);
  const char* names[] = {"averages",   "relative strength", "volatility", "correlation",
                         "stochastic", "distance",          "momentum"};
  double total = 0;
  long values = 0;
  for (int kind = kIndicatorAverages; kind <= kIndicatorMomentum; ++kind) {
    std::clock_t t0 = std::clock();
    for (int i = 1; i <= securities; ++i)
      values += static_cast<long>(ComputeIndicatorSeries(db, i, 0, 0, static_cast<uint16_t>(window),
                                                         static_cast<IndicatorKind>(kind))
                                      .size());
    double ms = Milliseconds(t0);
    total += ms;
    std::printf("  ZENTAR %-18s %9.1f\n", names[kind], ms);
  }
  std::printf("  ZENTAR %-18s %9.1f  (%ld values)\n", "all kinds", total, values);

  // the same by one ComputeIndicator per day, on a few securities, scaled up
  const int sample = std::min(securities, 5);
  std::clock_t t0 = std::clock();
  for (int i = 1; i <= sample; ++i) {
    for (const PriceEntry& e : db.Record(i).closes) {
      float result = 0;
      for (int kind = kIndicatorAverages; kind <= kIndicatorMomentum; ++kind)
        ComputeIndicator(db, i, e.date, static_cast<uint16_t>(window),
                         static_cast<IndicatorKind>(kind), result);
    }
  }
  double per_day = Milliseconds(t0) * securities / sample;
  std::printf("  ZENTAR %-18s %9.1f  (one call per day, from %d securities)\n", "all, day by day",
              per_day, sample);

  std::string node = std::string("node '") + ZENTAR_INDICATOR_ORACLE +
                     "/talib_oracle.cjs' --bench " + std::to_string(securities) + " " +
                     std::to_string(closes) + " " + std::to_string(window) + " 2>/dev/null";
  if (std::system("node --version >/dev/null 2>&1") != 0) {
    std::printf("TA-Lib: node is not installed\n");
    return 0;
  }
  std::printf("TA-Lib (talib-web under node, same sizes, random series):\n");
  FILE* in = popen(node.c_str(), "r");
  char line[256];
  bool any = false;
  while (in && std::fgets(line, sizeof line, in)) {
    std::printf("  TA-Lib %s", line);
    any = true;
  }
  if (in) pclose(in);
  if (!any) std::printf("  (talib-web missing: npm ci in tests/analysis/oracle)\n");
  return 0;
}
