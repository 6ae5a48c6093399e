// Drawing a chart: what one chart draws (securities, period, switches, panels), the chart as
// drawn for the key wait, and what the charts keep while the program runs. The chart screen
// (chart_screen.h) draws through it and waits for keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "chart/chart_scale.h"
#include "chart/chart_settings.h"
#include "chart/graphics_surface.h"
#include "db/database.h"

namespace zentar {

// One drawn price, kept for the cursor.
struct ChartPoint {
  float value = 0;
  PackedDate date = 0;
  int16_t x = 0, y = 0;
};

// A security of the chart (table index) with its colour.
struct ChartEntry {
  int security = 0;
  uint8_t colour = 15;
};

// What one chart draws. The securities' close entries must be loaded.
struct ChartRequest {
  std::vector<ChartEntry> entries;
  PackedDate start = 0, end = 0;
  bool relative = false;        // every series in percent of its first price in the period
  bool moving_averages = true;  // the switch "Gleit. Durchschnitte"
  bool name_title = false;      // the title is the security's name alone
  std::string title_word;       // the name, or "der Kurse"
  bool point_figure = false;    // columns of "x" and "o" instead of the line (one security)
  bool ad_line = false;         // the advance-decline line swapped into the security's record
  bool signed_series = false;   // the stored integers are signed (a derived series)
  std::vector<int> indicators;  // panels under the price panel (ChartIndicator, one security)
};

// The chart as drawn, for the key wait.
struct ChartView {
  ChartFrame frame;  // of the first (or only) panel
  ChartScale scale;
  int panel_bottom = 0;
  std::vector<ChartPoint> points;  // of the first security drawn
  ChartSettings settings;          // what it was drawn with (the key wait's colours)
};

// Draws the chart on the surface, which must be in graphics mode: the screen cleared to
// BACKGR, then title, axes and series. False (nothing drawn) for a period of fewer than two
// trading days or an upper bound of 0.
bool DrawChart(GraphicsSurface& s, Database& db, const ChartRequest& r,
               const ChartSettings& settings, ChartView& view);

// What the chart keeps while the program runs: the graphics screen, the last chosen period,
// the switches of list charts, the cursor position, the pull-down entry chosen last.
struct ChartSession {
  GraphicsSurface surface;
  PackedDate last_start = 0, last_end = 65535;
  bool relative = false;
  bool moving_averages = true;
  bool point_figure = false;
  std::array<bool, 7> indicators{};  // the indicator boxes of the option dialog
  PackedDate ad_end = 0;  // the end of the last advance-decline line; 0: the last trading day
  PackedDate drawn_start = 0, drawn_end = 0;  // the period of the chart drawn last
  int cursor = -1;                            // point index; -1: at the last point
  int pull_down = 1;
  int trading_days = 0;  // of the period below (the count is kept while it stays)
  PackedDate counted_start = 0, counted_end = 0;
};
ChartSession& Charts();
void ResetCharts();

}  // namespace zentar
