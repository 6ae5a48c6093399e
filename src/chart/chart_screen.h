// The chart screen: the prices of one or several securities over a period in graphics mode
// (drawn by chart_draw.h: title, price and date axes, moving averages, daily bars, marks and
// right-edge labels); the key wait with cursor mode, the trend-line tool and Tab stepping;
// the direct and derived charts.
#pragma once

#include <string>

#include "chart/chart_draw.h"
#include "db/database.h"
#include "ui/keys.h"

namespace zentar {

struct Ui;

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
