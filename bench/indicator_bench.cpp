// Every indicator kind as a series over every trading day, for many securities held in
// memory, next to TA-Lib (talib-web in node) computing the like over as many random series
// when node and talib-web are there. Prints processor milliseconds (user and system, so that
// other work on the machine does not count) per kind for all securities, the best of 15
// rounds on each side, the two sides taking turns (a shared machine's speed can vary by half
// from one second to the next), and how the two compare.
// Usage: indicator-bench [SECURITIES [CLOSES [WINDOW]]]   (default 5000 2500 14)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "analysis/indicators.h"
#include "db/adjustments.h"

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
  // every security has the same trading days
  std::vector<PackedDate> dates;
  for (DayNumber d = DayNumberFromDate(2, 1, 1980); static_cast<int>(dates.size()) < closes; ++d)
    if (IsTradingDay(d)) dates.push_back(PackedDateFromDayNumber(d));
  db.catalogue.securities.resize(static_cast<std::size_t>(securities));
  for (int i = 1; i <= securities; ++i) {
    SecurityRecord& r = db.Record(i);
    r.name = "S" + std::to_string(i);
    r.number = static_cast<uint16_t>(i);
    r.price_factor = 100;
    r.series_loaded = true;
    double p = 50 + 100 * random();
    for (int j = 0; j < closes; ++j) {
      p = std::max(1.0, p * (1 + (random() - 0.5) * 0.04));
      PackedDate date = dates[static_cast<std::size_t>(j)];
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

const char* const kNames[] = {"averages",   "relative strength", "volatility", "correlation",
                              "stochastic", "distance",          "momentum"};
// TA-Lib's function for the same kind, where it has one
const char* const kTaLibNames[] = {"SMA",    "RSI", "STDDEV(ROCP)", "CORREL(ROCP)",
                                   "STOCHF", "",    "ROC"};

// The averages of the distance: the window and three times as long.
MovingAverages DistanceWindows(int window) {
  return {{static_cast<uint16_t>(window), static_cast<uint16_t>(window * 3), 0}};
}

// One round of every kind over every security: the lowest times so far in best, the number
// of values given in values.
void ZentarRound(Database& db, int securities, int window, double (&best)[7], long& values) {
  values = 0;
  for (int kind = kIndicatorAverages; kind <= kIndicatorMomentum; ++kind) {
    std::clock_t t0 = std::clock();
    // a caller holds the values it got while it asks for the next
    std::vector<IndicatorValue> series;
    for (int i = 1; i <= securities; ++i) {
      series =
          ComputeIndicatorSeries(db, i, 0, 0, static_cast<uint16_t>(window),
                                 static_cast<IndicatorKind>(kind), DistanceWindows(window).windows);
      values += static_cast<long>(series.size());
    }
    best[kind] = std::min(best[kind], Milliseconds(t0));
  }
}

// One run of the TA-Lib side (itself the best of three rounds): lowest times so far per
// function in best; false when node or talib-web cannot run it.
bool TaLibRound(const std::string& command, std::map<std::string, double>& best) {
  FILE* in = popen(command.c_str(), "r");
  if (!in) return false;
  char line[256];
  bool any = false;
  while (std::fgets(line, sizeof line, in)) {
    std::string text(line);
    std::size_t space = text.rfind(' ');
    if (space == std::string::npos) continue;
    double ms = std::atof(text.c_str() + space);
    auto [it, added] = best.emplace(text.substr(0, space), ms);
    if (!added) it->second = std::min(it->second, ms);
    any = true;
  }
  return pclose(in) == 0 && any;
}

}  // namespace

int main(int argc, char** argv) {
  int securities = argc > 1 ? std::atoi(argv[1]) : 5000;
  int closes = argc > 2 ? std::atoi(argv[2]) : 2500;
  int window = argc > 3 ? std::atoi(argv[3]) : 14;
  InitTradingCalendar();
  Database db;
  Fill(db, securities, closes);
  std::printf(
      "%d securities x %d closes, window %d: processor milliseconds for every trading day\n",
      securities, closes, window);

  // The rounds of the two sides take turns, so that a slow spell of the machine does not
  // fall on one side only.
  std::string node = std::string("node '") + ZENTAR_INDICATOR_ORACLE +
                     "/talib_oracle.cjs' --bench " + std::to_string(securities) + " " +
                     std::to_string(closes) + " " + std::to_string(window) + " 2>/dev/null";
  bool has_node = std::system("node --version >/dev/null 2>&1") == 0;
  bool talib_runs = has_node;  // until a run fails
  const int kRounds = 5;
  double ms[7];
  std::fill(std::begin(ms), std::end(ms), 1e300);
  std::map<std::string, double> talib;
  long values = 0;
  for (int round = 0; round < kRounds; ++round) {
    // as many timed rounds as the TA-Lib side has (it takes the best of three in each run)
    for (int inner = 0; inner < 3; ++inner) ZentarRound(db, securities, window, ms, values);
    if (talib_runs) talib_runs = TaLibRound(node, talib);
  }
  double total = 0;
  for (int kind = kIndicatorAverages; kind <= kIndicatorMomentum; ++kind) {
    total += ms[kind];
    std::printf("  ZENTAR %-18s %9.1f\n", kNames[kind], ms[kind]);
  }
  std::printf("  ZENTAR %-18s %9.1f  (%ld values)\n", "all kinds", total, values);

  // the same by one ComputeIndicator per day, on a few securities, scaled up
  const int sample = std::min(securities, 5);
  std::clock_t t0 = std::clock();
  for (int i = 1; i <= sample; ++i) {
    for (const PriceEntry& e : db.Record(i).closes) {
      float result = 0;
      MovingAverages averages = DistanceWindows(window);
      for (int kind = kIndicatorAverages; kind <= kIndicatorMomentum; ++kind)
        ComputeIndicator(db, i, e.date, static_cast<uint16_t>(window),
                         static_cast<IndicatorKind>(kind), result, 0, averages);
    }
  }
  double per_day = Milliseconds(t0) * securities / sample;
  std::printf("  ZENTAR %-18s %9.1f  (one call per day, from %d securities)\n", "all, day by day",
              per_day, sample);

  if (!has_node) {
    std::printf("TA-Lib: node is not installed\n");
    return 0;
  }
  if (talib.empty()) {
    std::printf("TA-Lib: talib-web missing (npm ci in tests/analysis/oracle)\n");
    return 0;
  }
  std::printf("TA-Lib (talib-web under node, same sizes, random series):\n");
  for (const auto& [name, time] : talib) std::printf("  TA-Lib %-18s %9.1f\n", name.c_str(), time);
  std::printf("ZENTAR against TA-Lib (time ZENTAR / time TA-Lib; below 1: ZENTAR is faster):\n");
  double ours = 0, theirs = 0;
  bool every_kind = true;
  for (int kind = kIndicatorAverages; kind <= kIndicatorMomentum; ++kind) {
    auto it = talib.find(kTaLibNames[kind]);
    if (it == talib.end() || it->second <= 0) continue;
    ours += ms[kind];
    theirs += it->second;
    every_kind = every_kind && ms[kind] <= it->second;
    std::printf("  %-18s / %-13s %5.2f\n", kNames[kind], kTaLibNames[kind], ms[kind] / it->second);
  }
  std::printf("  %-34s %5.2f\n", "the six kinds together", ours / theirs);
  const char* verdict = "not met";
  if (every_kind)
    verdict = "met for every kind";
  else if (ours <= theirs)
    verdict = "met together, not for every kind";
  std::printf("goal (not slower than TA-Lib): %s\n", verdict);
  return 0;
}
