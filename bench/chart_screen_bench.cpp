// The chart screen on ten years of daily closes: DrawChart with title, axes, grid, the close
// line and the three moving averages (200, 100, 40 days) into the frame buffer, once as one
// chart and once as two stacked panels, and the picture written as PNG. Prints the wall time
// of each.
// Usage: chart-screen-bench [ROUNDS]   (default 50)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chart/chart_screen.h"
#include "config/config.h"
#include "ten_years.h"

namespace {

using namespace zentar;
using Clock = std::chrono::steady_clock;

template <typename F>
double MillisecondsPerRound(int rounds, F&& f) {
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  InitTradingCalendar();
  ResetConfig(ConfigSettings);
  ConfigSettings.number[kGldc3] = 14;  // all three averages
  Database db;
  db.catalogue.securities = {TenYears("DAX", 1), TenYears("FTSE 100", 2)};
  GraphicsSurface& s = Charts().surface;
  StartGraphics(s, kAutomaticDriver);
  ChartRequest one;
  one.entries = {{1, 15}};
  one.start = db.Record(1).closes.front().date;
  one.end = db.Record(1).closes.back().date;
  one.name_title = true;
  one.title_word = "DAX";
  ChartView view;
  bool ok = true;
  ChartSettings settings = ChartSettingsFromConfig();
  const double single =
      MillisecondsPerRound(rounds, [&] { ok = DrawChart(s, db, one, settings, view) && ok; });
  ChartRequest two = one;
  two.entries = {{1, 1}, {2, 2}};
  two.name_title = false;
  two.title_word = "der Kurse";
  ConfigSettings.number[kStapel] = 1;
  settings = ChartSettingsFromConfig();
  const double stacked =
      MillisecondsPerRound(rounds, [&] { ok = DrawChart(s, db, two, settings, view) && ok; });
  const std::string png = "/tmp/chart-screen-bench.png";
  const double write = MillisecondsPerRound(rounds, [&] { ok = WriteSurfacePng(s, png) && ok; });
  std::remove(png.c_str());
  std::printf("640 x 480 x 16, %zu closes with three moving averages, %d rounds\n",
              db.Record(1).closes.size(), rounds);
  std::printf("  one chart into the frame buffer      %8.3f ms\n", single);
  std::printf("  two stacked panels                   %8.3f ms\n", stacked);
  std::printf("  write PNG                            %8.3f ms\n", write);
  return ok ? 0 : 1;
}
