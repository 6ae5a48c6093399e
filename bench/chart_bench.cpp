// The chart graphics: a chart of ten years of daily closes (2,500 line segments, grid, axis
// texts) drawn into the frame buffer, written as PNG, and made into terminal output (symbols
// for 80 x 25 and a sixel image). Prints the wall time of each.
// Usage: chart-bench [ROUNDS]   (default 100)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chart/graphics_surface.h"
#include "platform/terminal_image.h"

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
  for (int i = 1; i < n; ++i) LineTo(s, static_cast<int>(static_cast<long>(i) * right / (n - 1)),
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

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  GraphicsSurface s;
  StartGraphics(s, kAutomaticDriver);
  const std::vector<int> closes = Closes(2501, 19, MaxY(s) - 21);
  const double draw = MillisecondsPerRound(rounds, [&] { DrawChart(s, closes); });
  const std::string png = "/tmp/chart-bench.png";
  const double write = MillisecondsPerRound(rounds, [&] { WriteSurfacePng(s, png); });
  std::size_t cells = 0;
  const double symbols =
      MillisecondsPerRound(rounds, [&] { cells += SymbolsOf(s.image, 80, 25, 16).cells.size(); });
  std::size_t bytes = 0;
  const double sixel = MillisecondsPerRound(std::max(1, rounds / 10), [&] {
    bytes = PixelImageBytes(s.image, ImageMode::kSixel, 80, 24, 8, 16).size();
  });
  std::remove(png.c_str());
  std::printf("640 x 480 x 16, 2,500 segments + grid + 22 texts, %d rounds\n", rounds);
  std::printf("  draw into the frame buffer  %8.3f ms\n", draw);
  std::printf("  write PNG                   %8.3f ms\n", write);
  std::printf("  symbols for 80 x 25         %8.3f ms\n", symbols);
  std::printf("  sixel image (%zu bytes)  %8.3f ms\n", bytes, sixel);
  return cells ? 0 : 1;
}
