// The chart graphics on ten years of daily closes, timed by the wall clock:
//  - the drawing primitives: 2,500 line segments, grid and axis texts into the frame buffer, the
//    PNG file, and terminal output of that picture (symbols for 80 x 25, a sixel image);
//  - the chart screen: DrawChart with title, axes, grid, the closes and the three moving
//    averages (200, 100, 40 days) into the frame buffer and written as PNG, next to gnuplot
//    (pngcairo) drawing the same closes and averages into a PNG file of the same size, and the
//    ratio (goal: ours at least ten times faster); then the terminal output of that chart as a
//    sixel image and as symbols (goal: under 50 ms each).
// Usage: chart-bench [ROUNDS [GNUPLOT-ROUNDS [DIR]]]   (default 100 and 10)
// With DIR the pictures (ours and gnuplot's), the data and the gnuplot script stay there.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "chart/chart_screen.h"
#include "chart/graphics_surface.h"
#include "config/config.h"
#include "platform/terminal_image.h"
#include "ten_years.h"
#include "timing.h"

namespace {

using namespace zentar;
using Clock = std::chrono::steady_clock;

std::vector<int> Closes(int n, int top, int bottom) {
  std::vector<int> y(static_cast<std::size_t>(n));
  double v = 0.5;
  unsigned seed = 12345;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v += ((seed >> 16) % 1000 - 499.5) / 20000.0;
    v = std::fmin(std::fmax(v, 0.05), 0.95);
    y[static_cast<std::size_t>(i)] = bottom - static_cast<int>(v * (bottom - top));
  }
  return y;
}

void DrawChart(GraphicsSurface& s, const std::vector<int>& closes) {
  ClearScreen(s);
  const int right = MaxX(s) - 11 * TextWidth(s, "X"), top = TextHeight(s, "X") + 3;
  const int bottom = MaxY(s) - TextHeight(s, "X") - 5;
  SetColour(s, 15);
  DrawText(s, MaxX(s) / 2, 0, "DAX 1989-1998", HorizontalJustify::kCenter);
  SetLineStyle(s, LineStyle::kDotted);
  for (int i = 0; i <= 10; ++i) {
    int y = top + (bottom - top) * i / 10;
    SetColour(s, 8);
    Line(s, 0, y, right, y);
    SetColour(s, 7);
    DrawText(s, right + 4, y, std::to_string(5000 - 400 * i) + ",00", HorizontalJustify::kLeft,
             VerticalJustify::kCenter);
  }
  for (int year = 0; year < 10; ++year) {
    int x = right * year / 10;
    SetColour(s, 8);
    Line(s, x, top, x, bottom);
    SetColour(s, 7);
    DrawText(s, x, bottom + 3, "1.1." + std::to_string(89 + year), HorizontalJustify::kCenter);
  }
  SetLineStyle(s, LineStyle::kSolid);
  SetColour(s, 14);
  const int n = static_cast<int>(closes.size());
  MoveTo(s, 0, closes[0]);
  for (int i = 1; i < n; ++i)
    LineTo(s, static_cast<int>(static_cast<long>(i) * right / (n - 1)),
           closes[static_cast<std::size_t>(i)]);
  SetColour(s, 12);
  Circle(s, right, closes.back(), 2);
}

template <typename F>
double MillisecondsPerRound(int rounds, F&& f) {
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
}

// Mean and slowest round, in milliseconds.
struct Rounds {
  double mean = 0, slowest = 0;
};
template <typename F>
Rounds TimeRounds(int rounds, F&& f) {
  Rounds r;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    f();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    r.mean += ms / rounds;
    r.slowest = std::max(r.slowest, ms);
  }
  return r;
}

// The closes and their simple moving averages over `lengths` days as a gnuplot data file:
// date, close, one column per average (NaN until the average has its days).
void WriteGnuplotData(const SecurityRecord& r, const std::vector<int>& lengths,
                      const std::string& path) {
  std::ofstream out(path);
  std::vector<double> closes;
  for (const auto& c : r.closes) closes.push_back(c.close / static_cast<double>(r.price_factor));
  std::vector<double> sums(lengths.size(), 0);
  for (std::size_t i = 0; i < closes.size(); ++i) {
    CalendarDate d = UnpackDate(r.closes[i].date);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
    out << date << ' ' << closes[i];
    for (std::size_t k = 0; k < lengths.size(); ++k) {
      const std::size_t n = static_cast<std::size_t>(lengths[k]);
      sums[k] += closes[i] - (i >= n ? closes[i - n] : 0);
      if (i + 1 >= n)
        out << ' ' << sums[k] / static_cast<double>(n);
      else
        out << " NaN";
    }
    out << '\n';
  }
}

// The chart as gnuplot draws it: black ground, title, date and price axes, grid, the closes
// in white and the averages in the chart's colours, 640 x 480.
void WriteGnuplotScript(const std::string& data, const std::string& png, const std::string& path) {
  std::ofstream out(path);
  out << "set terminal pngcairo size 640,480 background rgb 'black'\n"
      << "set output '" << png << "'\n"
      << "set title 'DAX' textcolor rgb 'white'\n"
      << "set border lc rgb 'white'\n"
      << "set xdata time\nset timefmt '%Y-%m-%d'\nset format x '%d.%m.%y'\n"
      << "set xtics 2 * 365.25 * 86400 textcolor rgb 'white'\nset ytics textcolor rgb 'white'\n"
      << "set grid lc rgb 'gray'\nset key off\n"
      << "plot '" << data << "' using 1:2 with lines lc rgb 'white', "
      << "'' using 1:3 with lines lc rgb '#00aaaa', "
      << "'' using 1:4 with lines lc rgb '#55ffff', "
      << "'' using 1:5 with lines lc rgb '#ffff55'\n";
}

// Width and height from a PNG file's header; 0 x 0 when it is none.
std::pair<unsigned, unsigned> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  if (!in || h[1] != 'P' || h[12] != 'I') return {0, 0};
  auto be = [&](int i) { return (h[i] << 24u) | (h[i + 1] << 16u) | (h[i + 2] << 8u) | h[i + 3]; };
  return {be(16), be(20)};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const int gnuplot_rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const bool keep = argc > 3;
  char tmp_template[] = "/tmp/chart-bench-XXXXXX";
  if (!keep && !mkdtemp(tmp_template)) return 1;
  const std::string tmp = keep ? argv[3] : tmp_template;

  // the drawing primitives
  GraphicsSurface s;
  StartGraphics(s, kAutomaticDriver);
  const std::vector<int> closes = Closes(2501, 19, MaxY(s) - 21);
  const double draw = MillisecondsPerRound(rounds, [&] { DrawChart(s, closes); });
  const std::string png = tmp + "/primitives.png";
  const double write = MillisecondsPerRound(rounds, [&] { WriteSurfacePng(s, png); });
  std::size_t cells = 0;
  const double symbols =
      MillisecondsPerRound(rounds, [&] { cells += SymbolsOf(s.image, 80, 25, 16).cells.size(); });
  std::size_t bytes = 0;
  const double sixel = MillisecondsPerRound(std::max(1, rounds / 10), [&] {
    bytes = PixelImageBytes(s.image, ImageMode::kSixel, 80, 24, 8, 16).size();
  });
  std::printf("Drawing primitives: 640 x 480 x 16, 2,500 segments + grid + 22 texts, %d rounds\n",
              rounds);
  std::printf("  draw into the frame buffer           %8.3f ms\n", draw);
  std::printf("  write PNG                            %8.3f ms\n", write);
  std::printf("  symbols for 80 x 25                  %8.3f ms\n", symbols);
  std::printf("  sixel image (%zu bytes)          %8.3f ms\n", bytes, sixel);

  // the chart screen with the three averages, next to gnuplot
  InitTradingCalendar();
  ResetConfig(ConfigSettings);
  ConfigSettings.number[kGldc3] = 14;  // the third average in yellow (black would hide it)
  Database db;
  db.catalogue.securities = {TenYears("DAX", 1)};
  const SecurityRecord& dax = db.Record(1);
  GraphicsSurface& screen = Charts().surface;
  StartGraphics(screen, kAutomaticDriver);
  ChartRequest request;
  request.entries = {{1, 15}};
  request.start = dax.closes.front().date;
  request.end = dax.closes.back().date;
  request.name_title = true;
  request.title_word = "DAX";
  ChartView view;
  bool ok = true;
  const ChartSettings settings = ChartSettingsFromConfig();
  const double chart_draw = MillisecondsPerRound(
      rounds, [&] { ok = DrawChart(screen, db, request, settings, view) && ok; });
  const std::string chart_png = tmp + "/chart.png";
  const double chart_write =
      MillisecondsPerRound(rounds, [&] { ok = WriteSurfacePng(screen, chart_png) && ok; });
  const double ours = chart_draw + chart_write;
  std::printf("\nChart screen: %zu closes with moving averages of %d, %d and %d days, %d rounds\n",
              dax.closes.size(), ConfigSettings.Word(kGld1), ConfigSettings.Word(kGld2),
              ConfigSettings.Word(kGld3), rounds);
  std::printf("  DrawChart into the frame buffer      %8.3f ms\n", chart_draw);
  std::printf("  write PNG                            %8.3f ms\n", chart_write);
  std::printf("  together                             %8.3f ms\n", ours);

  const std::string data = tmp + "/closes.dat", script = tmp + "/chart.gp";
  const std::string gnuplot_png = tmp + "/gnuplot.png";
  WriteGnuplotData(
      dax, {ConfigSettings.Word(kGld1), ConfigSettings.Word(kGld2), ConfigSettings.Word(kGld3)},
      data);
  WriteGnuplotScript(data, gnuplot_png, script);
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) {
    std::printf("  gnuplot: not installed, no comparison (Debian: apt-get install gnuplot-nox)\n");
  } else {
    const std::string quiet = " >/dev/null 2>&1";
    double total = 0, start = 0;
    bool ran = true;
    for (int i = 0; i < gnuplot_rounds && ran; ++i) {
      double t = bench::TimeCommand("gnuplot " + script + quiet);
      double t0 = bench::TimeCommand("gnuplot /dev/null" + quiet);
      ran = t >= 0 && t0 >= 0;
      total += t;
      start += t0;
    }
    auto [w, h] = PngSize(gnuplot_png);
    if (!ran || w != 640 || h != 480) {
      std::printf("  gnuplot failed (PNG %u x %u); the script is %s\n", w, h, script.c_str());
      ok = false;
    } else {
      total = total * 1000 / gnuplot_rounds;
      start = start * 1000 / gnuplot_rounds;
      std::printf("  gnuplot, pngcairo 640 x 480          %8.3f ms   (%d runs)\n", total,
                  gnuplot_rounds);
      std::printf("    of which starting gnuplot         %8.3f ms\n", start);
      std::printf("  gnuplot / ours                       %8.1f x   (goal: at least 10 x)\n",
                  total / ours);
      std::printf("  without gnuplot's start             %8.1f x\n", (total - start) / ours);
    }
  }

  // The terminal output of that chart in every form, at 80 x 25 and at 200 x 60 cells: the
  // cells of the symbol forms in 256 colours, and the real images as large as the cells
  // above the last row take at 8 x 16 pixels a cell.
  struct Form {
    const char* name;
    ImageMode mode;
    SymbolSet set;
  };
  const Form forms[] = {{"braille", ImageMode::kSymbols, SymbolSet::kBraille},
                        {"half blocks", ImageMode::kSymbols, SymbolSet::kHalfBlocks},
                        {"ASCII", ImageMode::kSymbols, SymbolSet::kAscii},
                        {"sixel", ImageMode::kSixel, SymbolSet::kBraille},
                        {"kitty", ImageMode::kKitty, SymbolSet::kBraille},
                        {"iTerm2", ImageMode::kIterm2, SymbolSet::kBraille}};
  const int sizes[][2] = {{80, 25}, {200, 60}};
  std::size_t chart_cells = 0, chart_bytes = 0;
  std::printf("  terminal output (goal: under 20 ms)     mean     slowest\n");
  for (const Form& form : forms)
    for (const auto& size : sizes) {
      const int cols = size[0], rows = size[1];
      Rounds r;
      std::size_t out = 0;
      if (form.mode == ImageMode::kSymbols) {
        r = TimeRounds(
            rounds, [&] { out = SymbolsOf(screen.image, cols, rows, 256, form.set).cells.size(); });
        chart_cells += out;
      } else {
        r = TimeRounds(std::max(1, rounds / 10), [&] {
          out = PixelImageBytes(screen.image, form.mode, cols, rows - 1, 8, 16).size();
        });
        chart_bytes += out;
      }
      std::printf("    %-11s %3d x %-3d %9zu %s %8.3f ms %8.3f ms\n", form.name, cols, rows, out,
                  form.mode == ImageMode::kSymbols ? "cells" : "bytes", r.mean, r.slowest);
    }

  if (!keep) {
    for (const std::string& f : {png, chart_png, data, script, gnuplot_png}) std::remove(f.c_str());
    rmdir(tmp.c_str());
  }
  return cells && chart_cells && chart_bytes && ok ? 0 : 1;
}
