// What a chart takes from the configuration, in one struct: the colours, what is drawn (the
// prices adjusted or plain, grids, daily bars, marks, the moving averages and their labels),
// the price axis, point and figure, and the indicator panels' windows. The chart's entry points
// (the chart screens and the key wait) build it once with ChartSettingsFromConfig; the drawing
// code reads it and nothing else of the configuration. A print (Ctrl-D, a print run) builds
// its PrintSettings (chart/chart_print.h) here as well.
#pragma once

#include <array>
#include <cstdint>

#include "chart/chart_print.h"
#include "chart/chart_scale.h"
#include "chart/indicator_panels.h"

namespace zentar {

struct ChartSettings {
  // colours
  uint8_t background = 0;   // BACKGR: the screen, and what no curve may be drawn in
  uint8_t foreground = 15;  // FOREGR: title, axes, grids and the labels at the right edge
  uint8_t chart = 15;       // CHART: the line of a single security
  uint8_t draw = 15;        // DRAW: the cursor, its information box and the trend lines
  int highest_colour = 15;  // of the graphics mode GRAFIK (HighestColourOf)
  // what is drawn
  int ex_cum = 0;         // EXCUM up to 2: 0 plain prices, 1 adjusted ones, 2 both
  bool stacked = false;   // STAPEL: a panel for every security
  bool day_bars = false;  // DAYCHA: the day's high and low as bars
  bool horizontal_grid = false, vertical_grid = false;  // HORIZ, VERT
  uint8_t marks = 0;                         // MARKE: 1 an "x" at every price, 2 a circle
  std::array<int16_t, 3> average_days{};     // GLD1..GLD3 (below 1: not drawn)
  std::array<uint8_t, 3> average_colours{};  // GLDC1..GLDC3 (BACKGR: not drawn)
  uint8_t average_labels = 0;  // GDBEZ: 0, 1 "GD" and the days; 2 "GD1".."GD3"; else the days
  uint8_t pf_box = 0;          // PFBOX: the reversal of point and figure, in boxes
  ScaleSettings scale;         // YZOOM, MINFAK, LOGCHA
  IndicatorPanelSettings indicators;
};

// The settings as the configuration has them now.
ChartSettings ChartSettingsFromConfig();
PrintSettings PrintSettingsFromConfig();

// The highest colour a chart can use in a graphics mode GRAFIK: 1 for 1 and 5, 255 for 21..24,
// else 15.
int HighestColourOf(int grafik);

// The colour of entry k (1-based) of a set of securities: k modulo the highest colour, the
// next one when that is the background.
uint8_t SetEntryColour(int k, const ChartSettings& settings);

}  // namespace zentar
