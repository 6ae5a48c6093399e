// The chart screen between the menus and the drawing: graphics on and off, the period and
// option dialogs, the key wait with cursor mode, trend-line tool and PNG output, Tab stepping,
// and the chart pull-down.
#include "chart/chart_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calendar/calendar.h"
#include "calendar/fields.h"
#include "calendar/texts.h"
#include "chart/chart_print.h"
#include "chart/indicator_panels.h"
#include "chart/point_figure.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "records/selection.h"
#include "records/set_selection.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr uint8_t kCtrlUp = 141;
constexpr uint8_t kCtrlDown = 145;
// Drawing goes to the surface first and becomes visible here. Without a display the surface still
// holds the finished chart, so printing and PNG output do not depend on this call.
void Show(Ui& ui) {
  if (ui.display) ShowSurface(Charts().surface, *ui.display);
}

// Graphics on for a chart: the first start with the GRAFIK setting and its retry (the mode
// it found is stored, and its highest colour goes to the settings), later charts only switch
// the mode on again. False after the message when graphics cannot start.
bool GraphicsForChart(Ui& ui, ChartSettings& settings) {
  GraphicsSurface& s = Charts().surface;
  if (s.on) return true;
  if (s.driver >= 0 && GraphicsOn(s)) return true;
  uint8_t grafik = ConfigSettings.Byte(kGrafik);
  int code = StartChartGraphics(s, grafik);
  ConfigSettings.number[kGrafik] = grafik;
  settings.highest_colour = HighestColourOf(grafik);
  if (code != kGraphicsOk) {
    ErrorBox(ui, GraphicsStartErrorText(code), kHelpChart);
    return false;
  }
  return true;
}

// Back to the text screen as it was.
void TextAgain(Ui& ui) {
  // Works from any state: OneChart may have failed before graphics came on, or DrawChart may have
  // refused and the mode is off already.
  GraphicsSurface& s = Charts().surface;
  if (s.on) GraphicsOff(s);
  if (ui.display) ui.display->EndImage();
  PresentScreen(ui);
}

// The cursor's information box: at the plot's top right, 9 cells by two lines and 6 pixels.
struct InfoBox {
  int left, top, right, bottom;
};
InfoBox InfoBoxOf(const ChartView& v) {
  int w = 9 * v.frame.cell_width, h = 2 * v.frame.cell_height + 6;
  return {v.frame.right - w, v.frame.top, v.frame.right, v.frame.top + h};
}

void DrawInfoBox(GraphicsSurface& s, const ChartView& v, int point) {
  InfoBox b = InfoBoxOf(v);
  const ChartPoint& p = v.points[static_cast<std::size_t>(point)];
  WriteMode mode = s.write_mode;
  SetWriteMode(s, WriteMode::kNormal);
  SetFillColour(s, v.settings.background);
  Bar(s, b.left, b.top, b.right, b.bottom);
  SetColour(s, v.settings.draw);
  Line(s, b.left, b.top, b.right, b.top);
  Line(s, b.right, b.top, b.right, b.bottom);
  Line(s, b.right, b.bottom, b.left, b.bottom);
  Line(s, b.left, b.bottom, b.left, b.top);
  int cx = (b.left + b.right) / 2;
  DrawText(s, cx, b.top + 3, DateText(p.date), HorizontalJustify::kCenter);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*f", std::max(v.scale.decimals, 2),
                static_cast<double>(p.value));
  std::string value(buf);
  std::replace(value.begin(), value.end(), '.', ',');
  DrawText(s, cx, b.top + 3 + v.frame.cell_height, value, HorizontalJustify::kCenter);
  SetWriteMode(s, mode);
}

// Cursor mode: Left/Right by one point, Ctrl-Left/Right by five; Esc leaves with the screen as
// it was before.
void CursorMode(Ui& ui, ChartView& v, KeyPress first) {
  GraphicsSurface& s = Charts().surface;
  if (v.points.empty()) return;
  InfoBox b = InfoBoxOf(v);
  SavedImage saved = SaveImage(s, b.left, b.top, b.right, b.bottom);
  int last = static_cast<int>(v.points.size()) - 1;
  int& at = Charts().cursor;
  if (at < 0 || at > last) at = last;
  SetColour(s, v.settings.draw);
  SetWriteMode(s, WriteMode::kXor);
  KeyPress k = first;
  bool shown = false;
  for (;;) {
    int step = 0;
    if (IsExtKey(k, key::kRight)) step = 1;
    if (IsExtKey(k, key::kLeft)) step = -1;
    if (IsExtKey(k, key::kCtrlRight)) step = 5;
    if (IsExtKey(k, key::kCtrlLeft)) step = -5;
    if (k.ch == key::kEsc || k.ch == key::kEnter) break;
    if (step || !shown) {
      if (shown) DrawCursorLine(s, v, at);
      if (shown) at = std::clamp(at + step, 0, last);
      DrawCursorLine(s, v, at);
      DrawInfoBox(s, v, at);
      shown = true;
      Show(ui);
    }
    k = ReadKeyPress(ui);
  }
  DrawCursorLine(s, v, at);
  SetWriteMode(s, WriteMode::kNormal);
  RestoreImage(s, b.left, b.top, saved);
  Show(ui);
}

// The cross's move for a key: arrows a pixel (3 with Shift held), Ctrl-arrows 10.
void CrossStep(KeyPress k, bool shift_held, int& dx, int& dy) {
  dx = 0, dy = 0;
  if (k.ch != 0) return;
  int step = shift_held ? 3 : 1;
  switch (k.ext) {
    case key::kLeft:
      dx = -step;
      break;
    case key::kRight:
      dx = step;
      break;
    case key::kUp:
      dy = -step;
      break;
    case key::kDown:
      dy = step;
      break;
    case key::kCtrlLeft:
      dx = -10;
      break;
    case key::kCtrlRight:
      dx = 10;
      break;
    case kCtrlUp:
      dy = -10;
      break;
    case kCtrlDown:
      dy = 10;
      break;
    default:
      break;
  }
}

// The state of the trend-line tool: the cross, the start point, the provisional line and the
// last line drawn for good, in screen pixels; the viewport is the plot and its margin.
struct TrendLines {
  GraphicsSurface& s;
  const ChartView& v;
  int left, top, right, bottom;
  int cx, cy;
  bool start_set = false, provisional = false, after_final = false;
  int sx = 0, sy = 0, px = 0, py = 0;      // start point; end of the provisional line
  int fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;  // the last line drawn for good
  SavedImage under;

  TrendLines(GraphicsSurface& surface, const ChartView& view)
      : s(surface),
        v(view),
        left(view.frame.plot_start - 4),
        top(view.frame.top - 4),
        right(view.frame.right),
        bottom(view.frame.axis_y),
        cx((view.frame.plot_start + view.frame.right) / 2),
        cy((view.frame.top + view.frame.axis_y) / 2) {}

  void DrawLine(int x1, int y1, int x2, int y2) {
    Line(s, x1 - left, y1 - top, x2 - left, y2 - top);
  }
  void PutCross() {
    under = SaveImage(s, cx - 4 - left, cy - 4 - top, cx + 4 - left, cy + 4 - top);
    SetColour(s, v.settings.draw);
    DrawLine(cx - 4, cy, cx + 4, cy);
    DrawLine(cx, cy - 4, cx, cy + 4);
  }
  void TakeCross() { RestoreImage(s, cx - 4 - left, cy - 4 - top, under); }
  void EraseProvisional() {
    if (!provisional) return;
    SetColour(s, v.settings.background);
    DrawLine(sx, sy, px, py);
    provisional = false;
  }
  void MoveCross(int dx, int dy) {
    cx = std::clamp(cx + dx, left + 4, right);
    cy = std::clamp(cy + dy, top + 4, bottom);
  }
  // A key other than a move, with the cross taken away.
  void Key(Ui& ui, KeyPress k) {
    if (k.ch == key::kEnter && !start_set) {
      start_set = true;
      after_final = false;
      sx = cx;
      sy = cy;
      Beep(ui, 880, 200);
    } else if (k.ch == key::kEnter) {
      EraseProvisional();
      SetColour(s, v.settings.draw);
      DrawLine(sx, sy, cx, cy);
      px = cx;
      py = cy;
      provisional = true;
    } else if (k.ch == key::kCtrlEnterChar && start_set) {
      int ddx = cx - sx, ddy = cy - sy;
      SetColour(s, v.settings.draw);
      fx1 = sx - ddx;
      fy1 = sy - ddy;
      fx2 = cx + ddx;
      fy2 = cy + ddy;
      DrawLine(fx1, fy1, fx2, fy2);
      provisional = false;  // it lies under the final line
      start_set = false;
      after_final = true;
    } else if (IsExtKey(k, key::kShiftEnter) || IsExtKey(k, key::kDel)) {
      start_set = false;
      after_final = false;
      Beep(ui, 200, 200);
    } else if (IsExtKey(k, key::kAltEnter) || k.ch == key::kBackspace) {
      EraseProvisional();
      start_set = false;
      after_final = false;
    } else if (k.ch == key::kCtrlP && after_final) {
      int ddx = (fx2 - fx1) / 3, ddy = (fy2 - fy1) / 3;  // the start-to-cross distance
      SetColour(s, v.settings.draw);
      DrawLine(cx - 2 * ddx, cy - 2 * ddy, cx + 2 * ddx, cy + 2 * ddy);
    }
  }
};

// The trend-line tool. Enter sets the start point, Enter again draws a provisional line to
// the cross, Ctrl-Enter draws the extended line for good, Shift-Enter forgets the start point,
// Alt-Enter erases the provisional line, Ctrl-P a parallel. Terminals without modified-key
// reporting send the modified Enters plain; Ctrl-J, Del and Backspace stand in for them.
void TrendLineTool(Ui& ui, const ChartView& v) {
  GraphicsSurface& s = Charts().surface;
  TrendLines t(s, v);
  SetViewport(s, t.left, t.top, t.right, t.bottom, true);
  t.PutCross();
  Show(ui);
  for (;;) {
    KeyPress k = ReadKeyPress(ui);
    if (k.ch == key::kEsc) break;
    int dx, dy;
    CrossStep(k, ui.keys.shift_held, dx, dy);
    t.TakeCross();
    if (dx || dy)
      t.MoveCross(dx, dy);
    else
      t.Key(ui, k);
    t.PutCross();
    Show(ui);
  }
  t.TakeCross();
  SetViewport(s, 0, 0, MaxX(s), MaxY(s), true);
  Show(ui);
}

// The chart as a PNG file, named through the output-file prompt on the text screen.
void SavePng(Ui& ui) {
  if (ui.display) ui.display->EndImage();
  PresentScreen(ui);
  OutputFile out;
  std::string name, ext = ".PNG";  // proposed: CHART.PNG; a PNG file is always written anew
  if (OutputFilePrompt(ui, out, "CHART", name, ext, false, true)) {
    std::string path = out.path.empty() ? name : out.path;
    out.Abandon();  // the picture is written to the name in one piece
    if (!WriteSurfacePng(Charts().surface, path))
      ErrorBox(ui, "Fehler beim Schreiben von " + name, kHelpChart);
  }
  Show(ui);
}

}  // namespace

// Reaches 30 pixels above and below the point, cut at the panel: y 100 with the plot top at 90
// gives 90 to 130. Colour and write mode are those in force, so the caller must have set
// exclusive-or. The index is not checked.
void DrawCursorLine(GraphicsSurface& s, const ChartView& v, int point) {
  const ChartPoint& p = v.points[static_cast<std::size_t>(point)];
  int top = std::max(static_cast<int>(p.y) - 30, v.frame.top);
  int bottom = std::min(static_cast<int>(p.y) + 30, v.panel_bottom);
  Line(s, p.x, top, p.x, bottom);
}

KeyPress ChartKeys(Ui& ui, ChartView& view) {
  PushHelpTopic(ui, kHelpChart);
  // F1 (also in the cursor and the trend-line tool) shows the help on the text screen, which
  // the chart covers, and the chart again after it
  auto text_help = ui.keys.show_help;
  if (text_help)
    ui.keys.show_help = [text_help](Ui& u) {
      if (u.display) u.display->EndImage();
      PresentScreen(u);
      uint8_t key = text_help(u);
      Show(u);
      return key;
    };
  KeyPress k;
  for (;;) {
    k = ReadKeyPress(ui);
    if (k.ch == key::kEnter || k.ch == key::kEsc || k.ch == key::kTab ||
        IsExtKey(k, key::kShiftTab))
      break;
    if (IsExtKey(k, key::kLeft) || IsExtKey(k, key::kRight) || IsExtKey(k, key::kCtrlLeft) ||
        IsExtKey(k, key::kCtrlRight))
      CursorMode(ui, view, k);
    else if (k.ch == key::kCtrlL)
      TrendLineTool(ui, view);
    else if (IsExtKey(k, key::kF2))
      SavePng(ui);
    else if (k.ch == key::kCtrlD)  // the chart stays, printed or not; the tones told how it went
      PrintChart(ui, Charts().surface, PrintSettingsFromConfig());
    else if (k.ch == 255) {  // a scripted run ran dry
      k = {key::kEsc, 0, false};
      break;
    }
  }
  ui.keys.show_help = text_help;
  PopHelpTopic(ui);
  return k;
}

namespace {

// The switches of the dialog "Chartdarstellung" as its check marks.
enum OptionRow {
  // The values index both the check marks and the texts in OptionDialog, so the two lists must
  // keep the same order. The entries from kOptMomentum to kOptVolume must stay together, because
  // indicator i is reached as kOptMomentum + i.
  kOptAdjusted,
  kOptPlain,
  kOptRelative,
  kOptPointFigure,
  kOptLog,
  kOptMomentum,
  kOptRsi,
  kOptVolatility,
  kOptCorrelation,
  kOptStochastics,
  kOptTbi,
  kOptVolume,
  kOptAverages,
  kOptStacked,
  kOptYZoom,
  kOptDayBars,
  kOptHoriz,
  kOptVert,
  kOptCount
};

// The switches of one chart that are not configuration settings. derived_title is borrowed: the
// string must outlive the OneChart call that uses it.
struct ChartChoice {
  bool relative = false;
  bool moving_averages = true;
  bool point_figure = false;
  const std::string* derived_title = nullptr;  // a derived series: its title word
  bool signed_series = false;
  std::array<bool, kPanelCount> indicators{};  // "Momentum" .. "Umsatz"
};

// The choices of the last chart, kept for the next one in this run.
ChartChoice RememberedChoice() {
  const ChartSession& cs = Charts();
  ChartChoice c{cs.relative, cs.moving_averages, cs.point_figure};
  c.indicators = cs.indicators;
  return c;
}
// Stores only the switches that RememberedChoice reads back. The derived title and the sign flag
// belong to a single chart and are left out.
void Remember(const ChartChoice& choice) {
  ChartSession& cs = Charts();
  cs.relative = choice.relative;
  cs.moving_averages = choice.moving_averages;
  cs.point_figure = choice.point_figure;
  cs.indicators = choice.indicators;
}

// The indicator panels of the choice, in the order of the boxes.
std::vector<int> IndicatorPanels(const ChartChoice& c) {
  // Box i stands for panel kPanelMomentum + i, so boxes 0 and 2 give kPanelMomentum and
  // kPanelMomentum + 2.
  std::vector<int> panels;
  for (int i = 0; i < kPanelCount; ++i)
    if (c.indicators[static_cast<std::size_t>(i)]) panels.push_back(kPanelMomentum + i);
  return panels;
}

// The option dialog, its switches from the settings; false after Esc or when nothing is to be
// drawn. Enter stores the switches of the configuration in it, and the settings are read from
// it again. Indicators are for a chart of one security alone, without reference and outside a
// print run.
bool OptionDialog(Ui& ui, ChartChoice& c, ChartSettings& settings, bool single, bool with_reference,
                  bool print) {
  bool indicators_allowed = single && !with_reference && !print;
  if (!single || with_reference) c.indicators.fill(false);
  std::vector<std::string> entries;
  for (const char* t :
       {"bereinigt", "unbereinigt", "relativ Anfangskurs", "Point and Figure", "logarithmisch",
        "Momentum", "Relative Stärke", "Volatilität", "Korrelation", "Stochastik", "TBI", "Umsatz",
        "Gleit. Durchschnitte", "übereinander", "Y-Zoomen", "Tagesschwankungen", "horiz.  Linien",
        "vertik. Linien"})
    entries.push_back(Utf8ToCp437(t));
  std::vector<bool> flags(kOptCount, false);
  int ex = settings.ex_cum;
  flags[kOptAdjusted] = ex >= 1;
  flags[kOptPlain] = ex != 1;
  flags[kOptRelative] = c.relative;
  flags[kOptPointFigure] = c.point_figure && !c.relative;
  flags[kOptLog] = settings.scale.logarithmic;
  for (int i = 0; i < kPanelCount; ++i)
    flags[static_cast<std::size_t>(kOptMomentum + i)] = c.indicators[static_cast<std::size_t>(i)];
  flags[kOptAverages] = c.moving_averages && !c.relative;
  flags[kOptStacked] = settings.stacked;
  flags[kOptYZoom] = settings.scale.y_zoom;
  flags[kOptDayBars] = settings.day_bars;
  flags[kOptHoriz] = settings.horizontal_grid;
  flags[kOptVert] = settings.vertical_grid;
  ListMenuArgs m;
  m.title = "Chartdarstellung";
  int chosen = 1;
  SelectMenu(ui, kMenuChartOptions);
  PushHelpTopic(ui, kHelpChartOptions);
  KeyPress k = CheckList(ui, entries, 1, flags, chosen, m);
  PopHelpTopic(ui);
  FreeMenu(ui, -kMenuChartOptions);
  if (k.ch != key::kEnter) return false;
  Config& w = ConfigSettings;
  if (!flags[kOptAdjusted] && !flags[kOptPlain]) return false;
  w.number[kExCum] = flags[kOptAdjusted] && flags[kOptPlain] ? 2 : flags[kOptAdjusted] ? 1 : 0;
  c.relative = flags[kOptRelative];
  c.moving_averages = flags[kOptAverages];
  w.number[kLogcha] = flags[kOptLog];
  w.number[kStapel] = flags[kOptStacked];
  w.number[kYZoom] = flags[kOptYZoom];
  w.number[kDaycha] = flags[kOptDayBars];
  w.number[kHoriz] = flags[kOptHoriz];
  w.number[kVert] = flags[kOptVert];
  bool indicators = false;
  for (int i = 0; i < kPanelCount; ++i) {
    bool on = flags[static_cast<std::size_t>(kOptMomentum + i)];
    c.indicators[static_cast<std::size_t>(i)] = on;
    indicators = indicators || on;
  }
  if (indicators) {
    if (!indicators_allowed) {
      ErrorBox(ui, "Indikatoren können nur einzeln dargestellt werden"_cp, kHelpChart);
      c.indicators.fill(false);
    } else {
      w.number[kStapel] = 1;  // the price panel and one panel per indicator under it
    }
  }
  settings = ChartSettingsFromConfig();
  c.point_figure = flags[kOptPointFigure];
  if (c.point_figure && !single) {
    ErrorBox(ui, "P&F-Charts nur in Einzeldarstellung möglich"_cp, kHelpChart);
    return false;
  }
  return true;
}

// The period to propose for securities with prices from data_start to data_end.
void ProposePeriod(PackedDate data_start, PackedDate data_end, bool direct, PackedDate& start,
                   PackedDate& end) {
  // def_start and def_end refer to the configuration itself, so setting them to 0 clears MINDAT or
  // MAXDAT. That happens only for list charts, when the prices reach further than the setting.
  // With prices from 1000 to 2000, a MINDAT of 1200 is proposed as it is, while a MAXDAT of 1900
  // gives 2000 and is cleared.
  ChartSession& cs = Charts();
  PackedDate& def_start = ConfigSettings.date[kMindat];
  PackedDate& def_end = ConfigSettings.date[kMaxdat];
  start = def_start && def_start >= data_start ? def_start : data_start;
  if (def_start && def_start < data_start && !direct) def_start = 0;
  end = def_end && def_end >= data_end ? def_end : data_end;
  if (def_end && def_end < data_end && !direct) def_end = 0;
  // Narrows the proposal to the period chosen last. A proposal of 1000 to 2000 and a last period
  // of 1500 to 3000 give 1500 to 2000; a last period of 2500 to 3000 does not overlap and is
  // ignored. The initial 0 and 65535 narrow nothing.
  PackedDate s = std::max(start, cs.last_start), e = std::min(end, cs.last_end);
  if (s < e) {  // a period chosen earlier that misses these prices altogether is not kept
    start = s;
    end = e;
  }
}

// For a relative chart of several series: the first date on or after start at which every
// series has a price.
PackedDate CommonStart(Database& db, const std::vector<ChartEntry>& entries, PackedDate start) {
  // Repeats until a whole pass moves nothing, since a date moved for one series may be missing in
  // an earlier one. From 10, with prices at 10 and 12 in one series and 11 and 12 in the other,
  // the passes give 11, 12 and again 12. The closes must be sorted by date.
  for (;;) {
    PackedDate moved = start;
    for (const ChartEntry& e : entries) {
      const auto& c = db.Record(e.security).closes;
      auto at = std::lower_bound(c.begin(), c.end(), moved,
                                 [](const PriceEntry& p, PackedDate d) { return p.date < d; });
      // A series that ends before the date cannot move it and is passed over, which also keeps the
      // search finite.
      if (at != c.end()) moved = std::max(moved, at->date);
    }
    if (moved == start) return start;
    start = moved;
  }
}

// Loads price series for one chart and gives them back when OneChart returns, by whichever return.
// Series that were loaded before are not noted and so stay loaded.
struct Loaded {
  Database& db;
  std::vector<int> loaded_here;
  bool Load(int i) {
    if (!db.Record(i).series_loaded) {
      if (!LoadPrices(db, i)) return false;
      loaded_here.push_back(i);
    }
    return true;
  }
  // Records that have been modified since keep their series, and indexes outside the table are
  // skipped.
  ~Loaded() {
    for (int i : loaded_here)
      if (i >= 1 && i <= db.Count() && !db.Record(i).modified) UnloadPrices(db, i);
  }
};

// A list chart may change MINDAT and MAXDAT to fit the chosen period; a direct chart only reads
// them for its proposal.
enum class ChartKind { kDirect, kList };

// One chart of the securities: period, options, drawing and the key wait. stepping: drawn
// without dialogs (Tab). Returns the key that ended it; Esc also when nothing was drawn.
KeyPress OneChart(Database& db, Ui& ui, const std::vector<ChartEntry>& wanted, ChartKind kind,
                  KeyPress asked, bool stepping, bool first_of_list, ChartChoice& choice,
                  bool* nothing = nullptr, bool print = false) {
  ChartSession& cs = Charts();
  ChartSettings settings = ChartSettingsFromConfig();
  Loaded loaded{db, {}};
  std::vector<ChartEntry> entries;
  PackedDate data_start = 0xFFFF, data_end = 0;
  for (const ChartEntry& e : wanted) {
    if (!loaded.Load(e.security) || db.Record(e.security).closes.empty()) continue;
    entries.push_back(e);
    data_start = std::min(data_start, db.Record(e.security).closes.front().date);
    data_end = std::max(data_end, db.Record(e.security).closes.back().date);
  }
  if (nothing) *nothing = entries.empty();
  if (entries.empty()) {
    if (!stepping) ErrorBox(ui, "Keine Kurse vorhanden", kHelpChart);
    return {key::kEsc, 0, false};
  }
  bool at_once = asked.ch == key::kCtrlC || IsExtKey(asked, key::kF9);
  bool direct = kind == ChartKind::kDirect;
  bool with_reference = direct && wanted.size() > 1;
  PackedDate start = cs.last_start, end = cs.last_end;
  if (stepping) {  // Tab: the period of the chart before
    start = cs.drawn_start;
    end = cs.drawn_end;
  } else if (first_of_list || at_once || direct || start == 0 || end == 65535) {
    ProposePeriod(data_start, data_end, direct, start, end);
  }
  if (!at_once && !stepping) {
    uint8_t fkey = asked.ch == 0 ? asked.ext : 0;
    if (!DateRangeDialog(ui, fkey, 0, 0, start, end, "Darstellungszeitraum:"))
      return {key::kEsc, 0, false};
    cs.last_start = start;
    cs.last_end = end;
    if (kind == ChartKind::kList) {
      PackedDate& def_start = ConfigSettings.date[kMindat];
      PackedDate& def_end = ConfigSettings.date[kMaxdat];
      if (def_start > start) def_start = start;
      if (!def_end || def_end < end) def_end = end;
    }
    ChartChoice c = choice;
    if (!OptionDialog(ui, c, settings, entries.size() == 1, with_reference, print))
      return {key::kEsc, 0, false};
    choice = c;
  }
  ChartRequest r;
  r.entries = entries;
  r.relative = choice.relative;
  r.moving_averages = choice.moving_averages;
  r.point_figure = choice.point_figure && entries.size() == 1;
  if (r.relative && entries.size() > 1) start = CommonStart(db, entries, start);
  r.start = start;
  r.end = end;
  r.name_title = entries.size() == 1 && !choice.derived_title;
  r.title_word = choice.derived_title ? *choice.derived_title
                 : r.name_title       ? db.Record(entries[0].security).name
                                      : std::string("der Kurse");
  r.signed_series = choice.signed_series;
  if (entries.size() == 1 && !with_reference && !print && !choice.derived_title)
    r.indicators = IndicatorPanels(choice);
  if (!GraphicsForChart(ui, settings)) return {key::kEsc, 0, false};
  cs.drawn_start = start;
  cs.drawn_end = end;
  ChartView view;
  if (!DrawChart(cs.surface, db, r, settings, view)) {
    GraphicsOff(cs.surface);
    if (nothing) *nothing = true;
    if (!stepping) ShowNote(ui, "Keine Kurse im Zeitraum");  // else nothing would be seen
    return {key::kEsc, 0, false};
  }
  Show(ui);
  if (print)
    return PrintChart(ui, cs.surface, PrintSettingsFromConfig()) ? KeyPress{key::kEnter, 0, false}
                                                                 : KeyPress{key::kEsc, 0, false};
  if (ui.display) ui.display->ReportModifiedKeys(true);
  KeyPress k = ChartKeys(ui, view);
  if (ui.display) ui.display->ReportModifiedKeys(false);
  return k;
}

}  // namespace

KeyPress DirectChart(Database& db, Ui& ui, int security, int reference, bool relative,
                     KeyPress key) {
  const ChartSettings settings = ChartSettingsFromConfig();
  std::vector<ChartEntry> entries{{security, settings.chart}};
  if (reference) {
    entries.push_back({reference, SetEntryColour(2, settings)});
    entries[0].colour = SetEntryColour(1, settings);
    relative = true;
  }
  ChartChoice choice{relative, Charts().moving_averages, Charts().point_figure};
  choice.indicators = Charts().indicators;
  KeyPress k = OneChart(db, ui, entries, ChartKind::kDirect, key, false, false, choice);
  if (!reference) Charts().indicators = choice.indicators;
  TextAgain(ui);
  return k;
}

KeyPress DerivedSeriesChart(Database& db, Ui& ui, int security, const std::string& title_word,
                            bool signed_series) {
  std::vector<ChartEntry> entries{{security, ChartSettingsFromConfig().chart}};
  ChartChoice choice{false, Charts().moving_averages, false, &title_word, signed_series};
  KeyPress k =
      OneChart(db, ui, entries, ChartKind::kDirect, {0, key::kF9, false}, false, false, choice);
  TextAgain(ui);
  return k;
}

KeyPress GeneralChart(Database& db, Ui& ui, std::vector<int> list, KeyPress key) {
  const ChartSettings settings = ChartSettingsFromConfig();
  std::vector<ChartEntry> entries;
  for (std::size_t k = 0; k < list.size(); ++k)
    entries.push_back({list[k], SetEntryColour(static_cast<int>(k) + 1, settings)});
  return ListChart(db, ui, entries, key);
}

KeyPress ListChart(Database& db, Ui& ui, std::vector<ChartEntry> entries, KeyPress key,
                   bool propose) {
  ChartChoice choice = RememberedChoice();
  bool stepping = false;
  int step = 0, misses = 0;
  KeyPress k;
  for (;;) {
    bool nothing = false;
    k = OneChart(db, ui, entries, ChartKind::kList, key, stepping, propose && !stepping, choice,
                 &nothing);
    if (stepping && nothing) {
      // The step is left as it was after a miss, so the search goes on in the same direction. One
      // chart that has something to draw sets the count back to 0; a full round of misses ends the
      // loop.
      if (++misses >= db.Count()) break;  // no security of the table has prices
    } else {
      misses = 0;
      // Added to every entry below, with wrapping: in a table of 50, a step of 1 leads from 50 to
      // 1 and a step of -1 from 1 to 50.
      step = k.ch == key::kTab ? 1 : IsExtKey(k, key::kShiftTab) ? -1 : 0;
      if (!step) break;
    }
    // every entry to the next (previous) security of the table, wrapping
    for (ChartEntry& e : entries)
      e.security = (e.security - 1 + step + db.Count()) % db.Count() + 1;
    stepping = true;
    key = {0, key::kF9, false};
  }
  Remember(choice);
  TextAgain(ui);
  return k;
}

bool PrintRun(Database& db, Ui& ui, const std::vector<ChartEntry>& entries) {
  ChartChoice choice = RememberedChoice();
  uint8_t stacked = ConfigSettings.Byte(kStapel);
  ConfigSettings.number[kStapel] = 0;
  bool whole = true, first = true;
  for (const ChartEntry& e : entries) {
    bool nothing = false;
    KeyPress k = OneChart(db, ui, {e}, ChartKind::kList, {0, key::kF5, false}, !first, first,
                          choice, &nothing, true);
    if (first && nothing && k.ch == key::kEsc) continue;  // no prices: the next one asks
    if (first && k.ch == key::kEsc) {                     // the dialogs were left with Esc
      whole = false;
      break;
    }
    first = false;
    if (nothing) continue;
    if (k.ch == key::kEsc || EscapeTyped(ui)) {
      whole = false;
      break;
    }
  }
  ConfigSettings.number[kStapel] = stacked;
  Remember(choice);
  TextAgain(ui);
  return whole;
}

KeyPress AdvanceDeclineChart(Database& db, Ui& ui, const std::vector<int>& securities) {
  ChartSession& cs = Charts();
  PackedDate end = cs.ad_end ? cs.ad_end : LastTradingDayPacked;
  PackedDate start = ConfigSettings.date[kAdline];
  if (!start && end)  // no start set yet: a year back
    start = PackedDateFromDayNumber(DayNumberFromPackedDate(end) - 365);
  if (!DateRangeDialog(ui, 0, 0, 0, start, end, "Darstellungszeitraum:"))
    return {key::kEsc, 0, false};
  ConfigSettings.date[kAdline] = start;
  ConfigSettings.text[kAdline] = start ? DateText(start) : std::string();
  cs.ad_end = end;
  if (db.Count() == 0) return {key::kEsc, 0, false};
  MessageBox(ui, "Bitte warten", false);
  PresentScreen(ui);
  std::vector<PriceEntry> series;
  AdLineResult result = AdvanceDeclineLine(db, securities, start, end, series);
  CloseMessageBox(ui);
  if (result == AdLineResult::kTooLong) ErrorBox(ui, "Zu großer Zeitraum"_cp, kHelpChart);
  if (result != AdLineResult::kOk) return {key::kEsc, 0, false};
  SwappedSeries saved = SwapInSeries(db, 1, std::move(series), 1);
  ChartSettings settings = ChartSettingsFromConfig();
  ChartRequest r;
  r.entries = {{1, settings.chart}};
  r.start = db.Record(1).closes.front().date;
  r.end = db.Record(1).closes.back().date;
  r.moving_averages = cs.moving_averages;
  r.title_word = "der Advance-Decline-Line";
  r.ad_line = true;
  KeyPress k{key::kEsc, 0, false};
  if (GraphicsForChart(ui, settings)) {
    ChartView view;
    if (DrawChart(cs.surface, db, r, settings, view)) {
      Show(ui);
      if (ui.display) ui.display->ReportModifiedKeys(true);
      k = ChartKeys(ui, view);
      if (ui.display) ui.display->ReportModifiedKeys(false);
    }
  }
  RestoreSeries(db, saved);
  TextAgain(ui);
  return k;
}

}  // namespace zentar
