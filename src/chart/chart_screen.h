// The chart screen: the prices of one or several securities over a period in graphics mode,
// with title, price and date axes, moving averages, daily bars, marks and right-edge labels;
// the key wait with cursor mode, the trend-line tool and Tab stepping; the chart pull-down.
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
#include "ui/keys.h"

namespace zentar {

struct Ui;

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

// The cursor line at a point, drawn exclusive-or (drawing it twice leaves the screen as it was).
void DrawCursorLine(GraphicsSurface& s, const ChartView& v, int point);

// The key wait of a drawn chart (the surface shown on ui.display): cursor mode, trend-line
// tool, PNG output. Returns Enter, Esc, Tab or Shift-Tab.
KeyPress ChartKeys(Ui& ui, ChartView& view);

// The direct chart of one security, optionally with a reference security (both relative then).
// Ctrl-C and F9 draw at once; other keys ask for the period and the options first. Returns the
// key that ended the chart (Enter, Esc, Tab, Shift-Tab); the caller steps on Tab.
KeyPress DirectChart(Database& db, Ui& ui, int security, int reference, bool relative,
                     KeyPress key);

// The chart of a derived series swapped into the record of `security` (closes, price factor;
// no adjustments): the direct chart at once, titled "Darstellung " + title_word + " vom ...".
// signed_series: the stored integers are 16-bit signed values. Returns the key that ended it.
KeyPress DerivedSeriesChart(Database& db, Ui& ui, int security, const std::string& title_word,
                            bool signed_series);

// The general chart of securities (table indexes) after the key that asked for it: F9 at once,
// F2 and F5 through the period and option dialogs. Tab steps every entry to the next security
// of the table and draws again. Returns the key that ended the chart.
KeyPress GeneralChart(Database& db, Ui& ui, std::vector<int> list, KeyPress key);

// The same for securities with their colours (a display list).
// propose: the period is proposed afresh (the first chart after the list was opened).
KeyPress ListChart(Database& db, Ui& ui, std::vector<ChartEntry> entries, KeyPress key,
                   bool propose = true);

// The print run of a list: the chart of every entry alone, each printed; the period and the
// options are asked for the first one only, stacked display is off for the run. It stops at
// a print that failed or was stopped, and at Esc. True when every chart was printed.
bool PrintRun(Database& db, Ui& ui, const std::vector<ChartEntry>& entries);

// The advance-decline line of the securities: the period dialog (from ADLINE to the end of
// the line before), the line computed, swapped into the first security's record and charted.
// Returns the key that ended the chart; Esc when nothing was drawn.
KeyPress AdvanceDeclineChart(Database& db, Ui& ui, const std::vector<int>& securities);

// The "Chart" entry of the menu bar: the chart pull-down until Esc, Left, Right or a hotkey of
// the bar, which is returned.
uint8_t ChartMenu(Database& db, Ui& ui);

}  // namespace zentar
