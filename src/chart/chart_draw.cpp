// Drawing a chart: the series with their adjustments, the axis, title and grids, the lines,
// moving averages, daily bars, marks and the labels at the right edge.
#include "chart/chart_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/moving_average.h"
#include "calendar/texts.h"
#include "chart/indicator_panels.h"
#include "chart/point_figure.h"
#include "db/adjustments.h"
#include "platform/cp437.h"

namespace zentar {

namespace {

// One close of a security: its value with the adjustments up to the period end taken off
// (adjusted) and as stored (plain), both relative when the chart is.
struct SeriesPoint {
  PackedDate date = 0;
  DayNumber day = 0;
  double adjusted = 0;
  double plain = 0;
  double offset = 0;  // adjustments still ahead of this price
};

// Points before first lie ahead of the period. They are not drawn, but the moving averages are fed
// from them.
struct Series {
  std::vector<SeriesPoint> points;  // from the first price to the period end
  std::size_t first = 0;            // the first point in the period
  double scale = 1;                 // stored integer -> value (price factor, bond percent)
  double base = 1;                  // relative display
};

// ex_cum: the EXCUM setting (ChartSettings).
Series SeriesOf(const SecurityRecord& r, PackedDate start, PackedDate end, bool relative,
                int ex_cum, bool signed_series = false) {
  Series s;
  s.scale = r.price_factor ? 1.0 / r.price_factor : 1.0;
  if (r.type == kTypeBond) s.scale *= 100;  // percent of par
  double offset = ex_cum >= 1 ? AdjustmentSum(r, end) : 0;
  std::size_t cursor = 0;
  for (const PriceEntry& e : r.closes) {
    if (e.date > end) break;
    if (ex_cum >= 1) offset = SubtractAdjustments(offset, cursor, e.date, r);
    double value = (signed_series ? static_cast<int16_t>(e.close) : e.close) * s.scale;
    s.points.push_back({e.date, DayNumberFromPackedDate(e.date), value - offset, value, offset});
  }
  while (s.first < s.points.size() && s.points[s.first].date < start) ++s.first;
  if (relative && s.first < s.points.size()) {
    double first = s.points[s.first].adjusted / 100;
    s.base = first != 0 ? first : 1;
    for (SeriesPoint& p : s.points) {
      p.adjusted /= s.base;
      p.plain /= s.base;
      p.offset /= s.base;
    }
  }
  return s;
}

// Least and greatest value of the curves drawn.
void Bounds(const Series& s, int ex_cum, double& lower, double& upper) {
  for (std::size_t i = s.first; i < s.points.size(); ++i) {
    const SeriesPoint& p = s.points[i];
    lower = std::min(lower, p.adjusted);
    upper = std::max(upper, p.adjusted);
    if (ex_cum == 2) {
      lower = std::min(lower, p.plain);
      upper = std::max(upper, p.plain);
    }
  }
}

std::string NumberText(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string t(buf);
  std::replace(t.begin(), t.end(), '.', ',');
  return t;
}

std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

// The labels at the right ends of the lines, ten characters at most: the beginning of each
// name. Where that reads like the beginning of another line's name (blanks at the end aside)
// or, for a warrant, like its base's, the end of the name instead: "MICROSOFT CALL 60" beside
// "MICROSOFT" is "FT CALL 60". A label that still reads like an earlier line's or like the
// base's is the beginning of the name with the line's number.
std::vector<std::string> LineLabels(Database& db, const std::vector<ChartEntry>& entries) {
  constexpr std::size_t kWidth = 10;
  auto trimmed = [](std::string t) {
    t.erase(t.find_last_not_of(' ') + 1);
    t.erase(0, t.find_first_not_of(' '));
    return t;
  };
  auto head = [&](const std::string& name, std::size_t n) { return trimmed(name.substr(0, n)); };
  auto tail = [&](const std::string& name) {
    std::string t = trimmed(name);
    return trimmed(t.substr(t.size() - std::min(t.size(), kWidth)));
  };
  std::vector<std::string> names, bases;  // bases: the beginning of a warrant's base
  for (const ChartEntry& e : entries) {
    const SecurityRecord& rec = db.Record(e.security);
    names.push_back(rec.name);
    int base = rec.type == kTypeOption ? TableIndexOfNumber(db, rec.option.base) : 0;
    bases.push_back(base > 0 && base != e.security ? head(db.Record(base).name, kWidth) : "");
  }
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string label = head(names[i], kWidth);
    bool alike = !bases[i].empty() && label == bases[i];
    for (std::size_t j = 0; j < names.size(); ++j)
      alike = alike || (j != i && label == head(names[j], kWidth));
    labels.push_back(alike ? tail(names[i]) : label);
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    auto earlier = labels.begin() + static_cast<std::ptrdiff_t>(i);
    auto taken = [&](const std::string& t) {
      return (!bases[i].empty() && t == bases[i]) ||
             std::find(labels.begin(), earlier, t) != earlier;
    };
    for (std::size_t n = i + 1; taken(labels[i]); n += labels.size()) {
      std::string number = " " + std::to_string(n);
      labels[i] = head(names[i], kWidth - std::min(kWidth, number.size())) + number;
    }
  }
  return labels;
}

// The trading days from start to end.
std::vector<DayNumber> TradingDays(PackedDate start, PackedDate end) {
  std::vector<DayNumber> days;
  // A missing or reversed period gives an empty list, which DrawChart turns down because it needs
  // two days.
  if (!start || !end || start > end) return days;
  for (DayNumber d = DayNumberFromPackedDate(start); d <= DayNumberFromPackedDate(end); ++d)
    if (IsTradingDay(d)) days.push_back(d);
  return days;
}

struct Painter {
  GraphicsSurface& s;
  Database& db;
  const ChartRequest& r;
  const ChartSettings& settings;
  const std::vector<DayNumber>& days;
  ChartFrame f;
  ChartScale scale;
  bool keep_points = false;
  ChartView* view = nullptr;
  double hoch = 0, tief = 0;       // bounds of the panel before widening, for the labels
  IndicatorSeries* tbi = nullptr;  // collects the distance of the first two averages

  int X(DayNumber d) const {
    // The position counts trading days, so weekends take no room. A day that is not in the list
    // falls on the next trading day; with plot_start 50 and day_width 2.5, index 4 lands at 60.
    auto at = std::lower_bound(days.begin(), days.end(), d) - days.begin();
    return f.plot_start + static_cast<int>(std::lround(static_cast<double>(at) * f.day_width));
  }
  int Y(double v) const { return ValueToY(f, scale, v); }

  bool Free(int left, int top, int right, int bottom) const {
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x)
        if (GetPixel(s, x, y) != settings.background) return false;
    return true;
  }

  // Whether a remembered text lies in the rectangle (a text drawn over it would make the
  // screen forget it).
  bool TextIn(int left, int top, int right, int bottom) const {
    for (const ImageText& t : s.image.texts) {
      int tl = t.x - s.viewport.left, tt = t.y - s.viewport.top;
      if (tl <= right && tl + t.width - 1 >= left && tt <= bottom && tt + t.height - 1 >= top)
        return true;
    }
    return false;
  }

  // The nearest height to y for text at the right edge: w pixels from x, one line high and
  // `above` and `below` pixels more, within the screen and with a free row of pixels under
  // it; clear of the texts drawn: no other text in it either. Tried two pixels at a time up
  // to reach away, above before below. False when there is none.
  bool FreeHeight(int x, int w, int above, int below, int reach, bool clear_of_texts,
                  int& y) const {
    for (int step = 0; step <= reach; step += 2) {
      for (int sign : {-1, 1}) {
        if (step == 0 && sign > 0) continue;
        int yy = y + sign * step;
        int top = yy - f.cell_height / 2 - above, bottom = yy + f.cell_height / 2 + below;
        if (top < 0 || bottom > MaxY(s) || !Free(x, top, x + w - 1, bottom) ||
            (clear_of_texts && TextIn(x, top, x + w - 1, bottom - 1)))
          continue;
        y = yy;
        return true;
      }
    }
    return false;
  }

  // A value (and a text) at the right edge, at the nearest free height near the value's y.
  void RightLabel(double value, std::string_view text, std::string_view beside = {},
                  std::string_view below = {}) {
    std::string number = NumberText(value, std::max(scale.decimals, 2));
    if (number.size() > 7) number.resize(number.size() - 3);
    int y = Y(value);
    if (y > f.axis_y) return;
    int x = f.right + 1;
    int w = (r.point_figure ? 5 : 10) * f.cell_width;
    int top_extra = text.empty() ? 0 : f.cell_height;
    int bottom_extra = below.empty() ? 0 : f.cell_height;
    if (!FreeHeight(x, w, top_extra, bottom_extra, 3 * f.cell_height, false, y)) return;
    BeginTextGroup(s);
    DrawText(s, x, y, number, HorizontalJustify::kLeft, VerticalJustify::kCenter);
    if (!beside.empty())
      DrawText(s, x + 7 * f.cell_width + f.cell_width / 2, y, beside, HorizontalJustify::kLeft,
               VerticalJustify::kCenter);
    if (!text.empty())
      DrawText(s, x, y - f.cell_height, text, HorizontalJustify::kLeft, VerticalJustify::kCenter);
    if (!below.empty())
      DrawText(s, x + 7 * f.cell_width + f.cell_width / 2, y + f.cell_height, below,
               HorizontalJustify::kLeft, VerticalJustify::kCenter);
    EndTextGroup(s);
  }

  // A dotted grid line.
  void GridLine(int x1, int y1, int x2, int y2) {
    SetLineStyle(s, LineStyle::kDotted);
    SetPixelKind(s, kPixelGrid);
    Line(s, x1, y1, x2, y2);
    SetPixelKind(s, kPixelAxis);
    SetLineStyle(s, LineStyle::kSolid);
  }

  void TitleAndAxes(const std::string& title, bool date_labels, bool stacked) {
    SetColour(s, settings.foreground);
    SetLineStyle(s, LineStyle::kSolid);
    SetPixelKind(s, kPixelAxis);
    DrawText(s, MaxX(s) / 2, f.top - f.cell_height - 3, title, HorizontalJustify::kCenter);
    std::string widest = stacked ? "000.000" : NumberText(scale.upper, scale.decimals);
    if (r.signed_series) widest += "-";  // room for a minus sign
    f.axis_x = TextWidth(s, widest) + 8;
    Line(s, 0, f.axis_y, f.right, f.axis_y);
    Line(s, f.axis_x, f.top, f.axis_x, f.bottom);
    // price grid
    if (scale.step > 0 && scale.range > 0) {
      double p = 1 - (scale.lower / scale.step - std::floor(scale.lower / scale.step));
      if (p < 0.2) p += 1;
      for (; p * scale.step < scale.range; p += 1) {
        double value = scale.lower + p * scale.step;
        int y = Y(value);
        Line(s, f.axis_x - 5, y, f.axis_x, y);
        if (settings.horizontal_grid) GridLine(f.axis_x, y, f.right, y);
        std::string label = NumberText(value, scale.decimals);
        int w = TextWidth(s, label), h = f.cell_height;
        int right = f.axis_x - 6;
        if (y - h / 2 >= f.top - h / 2 && Free(right - w + 1, y - h / 2, right, y + h / 2 - 1))
          DrawText(s, right, y, label, HorizontalJustify::kRight, VerticalJustify::kCenter);
      }
    }
    // date axis: trading days
    f.plot_start = f.axis_x + 3 * f.cell_width;
    f.day_width = static_cast<double>(f.right - (f.axis_x + 4 * f.cell_width + 2)) /
                  static_cast<double>(days.size() - 1);
    // a label every so many trading days that ten characters fit between two
    int every = static_cast<int>(days.size());
    if (f.day_width > 0 && 10 * f.cell_width / f.day_width < every)
      every = static_cast<int>(10 * f.cell_width / f.day_width) + 1;
    int last_year = -1;
    if (r.point_figure) {  // its columns carry their own dates
      SetPixelKind(s, kPixelLine);
      return;
    }
    for (std::size_t count = 0; count < days.size(); count += static_cast<std::size_t>(every)) {
      int x =
          f.plot_start + static_cast<int>(std::lround(static_cast<double>(count) * f.day_width));
      Line(s, x, f.axis_y, x, f.axis_y + 3);
      if (settings.vertical_grid) GridLine(x, f.axis_y, x, f.top);
      if (!date_labels) continue;
      CalendarDate d = DateFromDayNumber(days[count]);
      std::string label = TwoDigits(d.day) + "." + TwoDigits(d.month) + ".";
      if (d.year != last_year) label += TwoDigits(d.year);
      last_year = d.year;
      DrawText(s, x, f.axis_y + 4, label, HorizontalJustify::kCenter);
    }
    SetPixelKind(s, kPixelLine);
  }

  // Columns of "x" and "o" in place of the price line.
  void DrawPointFigure(const SecurityRecord& rec, const Series& ser) {
    PfChart pf = PointFigureOf(rec, ser);
    uint8_t colour = settings.chart;
    int n = static_cast<int>(pf.columns.size());
    if (n == 0) return;
    double step = static_cast<double>(f.right - f.plot_start) / n;
    long boxes = std::lround(scale.range / pf.box.Size());
    int size = boxes <= 4 ? 5 : boxes <= 9 ? 4 : boxes <= 19 ? 3 : boxes <= 29 ? 2 : 1;
    if ((size + 1) * f.cell_width < step) step = (size + 1) * f.cell_width;
    int last_year = -1;
    for (int i = 0; i < n; ++i) {
      const PfColumn& c = pf.columns[static_cast<std::size_t>(i)];
      int x = static_cast<int>(std::lround(f.plot_start + i * step));
      SetColour(s, settings.foreground);
      SetPixelKind(s, kPixelAxis);
      CalendarDate d = DateFromDayNumber(DayNumberFromPackedDate(c.date));
      std::string label = TwoDigits(d.day) + "." + TwoDigits(d.month) + ".";
      bool with_year = d.year != last_year;
      if (with_year) label += TwoDigits(d.year);
      int left = x - static_cast<int>((with_year ? 3.5 : 2.5) * f.cell_width);
      int top = f.axis_y + 4;
      if (left >= 0 && Free(left, top, left + TextWidth(s, label) - 1, top + f.cell_height - 1)) {
        DrawText(s, left, top, label);
        last_year = d.year;
      }
      Line(s, x, f.axis_y, x, f.axis_y + 3);
      if (settings.vertical_grid) GridLine(x, f.axis_y, x, f.top);
      SetColour(s, colour);
      SetPixelKind(s, kPixelPrice);
      int sign = c.count > 0 ? 1 : -1;
      for (int j = 1; j <= std::abs(c.count); ++j) {
        double level = (c.base + sign * j * static_cast<double>(pf.box.box)) / pf.box.units;
        DrawSymbol(s, x, Y(level), sign > 0 ? 'x' : 'o', size);
      }
    }
    SetColour(s, settings.foreground);
    SetPixelKind(s, kPixelLine);
    DrawText(s, MaxX(s), 0, std::to_string(settings.pf_box) + "-box-", HorizontalJustify::kRight);
    DrawText(s, MaxX(s), f.cell_height, "Umkehr", HorizontalJustify::kRight);
    DrawText(s, MaxX(s), f.top + 3 * f.cell_height / 2, "x=" + NumberText(pf.box.Size(), 2),
             HorizontalJustify::kRight);
    RightLabel(pf.last, {});
  }

  // The point-and-figure columns of the values drawn, with the box of the average stored
  // price from the first price of the period to the last one there is.
  PfChart PointFigureOf(const SecurityRecord& rec, const Series& ser) const {
    double sum = 0;
    std::size_t n = 0;
    double factor = rec.price_factor ? rec.price_factor : 1;
    for (std::size_t i = ser.first; i < rec.closes.size(); ++i, ++n)
      sum += rec.closes[i].close / factor;
    std::vector<PfPrice> values;
    bool adjusted = settings.ex_cum >= 1;
    for (std::size_t i = ser.first; i < ser.points.size(); ++i)
      values.push_back(
          {ser.points[i].date, adjusted ? ser.points[i].adjusted : ser.points[i].plain});
    return PointFigureColumns(values, PointFigureBox(n ? sum / static_cast<double>(n) : 0),
                              settings.pf_box);
  }

  // A moving average of the first curve: its values after the points of the series, and where
  // its line has got to.
  struct AverageLine {
    int length = 0;  // 0: not drawn
    uint8_t colour = 0;
    std::vector<std::optional<double>> at;  // by point of the series
    bool have_prev = false;
    int px = 0, py = 0;
    double last = 0;
    bool drawn = false;
  };

  // Where a curve has got to while it is drawn.
  struct CurveState {
    int steps = 0;  // points drawn
    bool have_prev = false;
    int px = 0, py = 0;
    long prev_index = 0;  // trading day of the point before
    const SeriesPoint* last_point = nullptr;
    std::size_t ext_pos = 0;  // where the daily bars' search goes on
  };

  // The three moving averages over the curve's values from the first price on, in their own
  // colours (own_colours) or in the security's. An average of fewer than one day or in the
  // background colour is not drawn.
  std::vector<AverageLine> MovingAveragesOf(const Series& ser, bool adjusted, uint8_t colour,
                                            bool own_colours) const {
    std::vector<AverageLine> avgs(3);
    std::vector<LinePoint> line;
    for (std::size_t k = 0; k < avgs.size(); ++k) {
      AverageLine& a = avgs[k];
      a.length = settings.average_days[k];
      a.colour = own_colours ? settings.average_colours[k] : colour;
      if (a.length < 1 || settings.average_colours[k] == settings.background) {
        a.length = 0;
        continue;
      }
      if (line.empty())
        for (const SeriesPoint& p : ser.points)
          line.push_back({p.day, adjusted ? p.adjusted : p.plain});
      a.at = LineMovingAverage(line, a.length);
    }
    return avgs;
  }

  // The averages' lines from the point before to point i at x, solid at every fourth point
  // and else solid, dashed and dotted; the distance of the first two goes to the TBI.
  void DrawAveragesAt(std::size_t i, PackedDate date, int x, int steps,
                      std::vector<AverageLine>& avgs) {
    double at[2] = {0, 0};
    bool both = true;
    for (std::size_t k = 0; k < avgs.size(); ++k) {
      AverageLine& a = avgs[k];
      if (!a.length || !a.at[i]) {
        if (k < 2) both = false;
        continue;
      }
      double avg = *a.at[i];
      if (k < 2) at[k] = avg;
      int ay = Y(avg);
      if (a.have_prev && a.px >= f.plot_start) {
        SetColour(s, a.colour);
        LineStyle style = steps % 4 == 0 ? LineStyle::kSolid
                          : k == 0       ? LineStyle::kSolid
                          : k == 1       ? LineStyle::kDashed
                                         : LineStyle::kDotted;
        SetLineStyle(s, style);
        Line(s, a.px, a.py, x, ay);
        SetLineStyle(s, LineStyle::kSolid);
      }
      a.have_prev = true;
      a.px = x;
      a.py = ay;
      a.last = avg;
      a.drawn = true;
    }
    if (tbi && both && at[0] != 0) AppendIndicatorValue((at[1] - at[0]) / at[0] * 100, date, *tbi);
  }

  // The day's high and low at point p as a bar with ticks, when the record has them.
  void DayBar(const SecurityRecord& rec, const Series& ser, const SeriesPoint& p, bool adjusted,
              int x, std::size_t& ext_pos) {
    if (!FindExtendedEntry(rec, p.date, ext_pos)) return;
    const ExtendedPriceEntry& x_e = rec.extended[ext_pos];
    if (!x_e.high || !x_e.low) return;
    double off = adjusted ? p.offset : 0;
    int yh = Y(x_e.high * ser.scale - off), yl = Y(x_e.low * ser.scale - off);
    Line(s, x, yl, x, yh);
    Line(s, x - 1, yl, x + 1, yl);
    Line(s, x - 1, yh, x + 1, yh);
  }

  // One curve of a security, point by point: the averages' lines, the price line (dotted
  // across trading days without a price), the daily bar and the mark; the first curve's
  // points go to the cursor buffer when they are kept.
  CurveState DrawCurve(const SecurityRecord& rec, const Series& ser, bool adjusted,
                       bool first_curve, uint8_t colour, std::vector<AverageLine>& avgs) {
    bool any_average = std::any_of(avgs.begin(), avgs.end(), [](auto& a) { return a.length; });
    bool day_bars = first_curve && settings.day_bars && !r.relative && !r.signed_series;
    CurveState c;
    for (std::size_t i = ser.first; i < ser.points.size(); ++i) {
      const SeriesPoint& p = ser.points[i];
      double v = adjusted ? p.adjusted : p.plain;
      int x = X(p.day), y = Y(v);
      long index = std::lower_bound(days.begin(), days.end(), p.day) - days.begin();
      if (any_average) DrawAveragesAt(i, p.date, x, c.steps, avgs);
      SetColour(s, colour);
      if (c.have_prev) {
        SetLineStyle(s, index - c.prev_index <= 1 ? LineStyle::kSolid : LineStyle::kDotted);
        SetPixelKind(s, kPixelPrice);
        Line(s, c.px, c.py, x, y);
        SetPixelKind(s, kPixelLine);
        SetLineStyle(s, LineStyle::kSolid);
      }
      if (day_bars) DayBar(rec, ser, p, adjusted, x, c.ext_pos);
      if (settings.marks == 1)
        DrawText(s, x, y, "x", HorizontalJustify::kCenter, VerticalJustify::kCenter);
      if (settings.marks == 2) Circle(s, x, y, 2);
      if (keep_points && first_curve && view->points.size() < 16250)
        view->points.push_back(
            {static_cast<float>(v), p.date, static_cast<int16_t>(x), static_cast<int16_t>(y)});
      c.have_prev = true;
      c.px = x;
      c.py = y;
      c.prev_index = index;
      ++c.steps;
      c.last_point = &p;
    }
    return c;
  }

  // The labels of a panel with values at the right edge: high, low, the last value and the
  // averages' last values with "GD" and their days (GDBEZ 0 and 1), "GD1".."GD3" (2) or their
  // days alone.
  void ValueLabels(double last, const std::vector<AverageLine>& avgs) {
    SetColour(s, settings.foreground);
    RightLabel(hoch, "Hoch");
    RightLabel(tief, "Tief");
    if (last != hoch && last != tief) RightLabel(last, {});
    for (std::size_t k = 0; k < avgs.size(); ++k) {
      const AverageLine& a = avgs[k];
      if (!a.length || !a.drawn) continue;
      SetColour(s, a.colour);
      std::string days_text = std::to_string(a.length);
      if (settings.average_labels <= 1)
        RightLabel(a.last, {}, "GD", days_text);
      else if (settings.average_labels == 2)
        RightLabel(a.last, {}, "GD" + std::to_string(k + 1));
      else
        RightLabel(a.last, {}, days_text);
    }
  }

  // A line's label at the right edge: at the height y of its last point, else as near to it
  // as the margin has room.
  void LineLabel(std::string_view label, uint8_t colour, int y) {
    int x = f.right + f.cell_width;
    if (y <= f.axis_y && FreeHeight(x, TextWidth(s, label), 0, 0, MaxY(s), true, y)) {
      SetColour(s, colour);
      DrawText(s, x, y, label, HorizontalJustify::kLeft, VerticalJustify::kCenter);
    }
  }

  // The curves of one security (adjusted, plain or both, EXCUM), the first one with its
  // moving averages, the line ending in its label where the chart shows no values at the right
  // edge; keep_points: the points go to the cursor buffer.
  void DrawSecurity(const ChartEntry& e, bool single, bool stacked, std::string_view label = {}) {
    const SecurityRecord& rec = db.Record(e.security);
    Series ser = SeriesOf(rec, r.start, r.end, r.relative, settings.ex_cum, r.signed_series);
    if (ser.first >= ser.points.size()) return;
    if (r.point_figure) {
      DrawPointFigure(rec, ser);
      return;
    }
    int ex_cum = settings.ex_cum;
    uint8_t colour = single ? settings.chart : e.colour;
    bool averages = r.moving_averages && !r.relative && ex_cum != 2;
    std::vector<bool> curves = ex_cum == 0   ? std::vector<bool>{false}
                               : ex_cum == 1 ? std::vector<bool>{true}
                                             : std::vector<bool>{true, false};
    for (std::size_t c = 0; c < curves.size(); ++c) {
      bool adjusted = curves[c];
      bool first_curve = c == 0;
      std::vector<AverageLine> avgs;
      if (averages && first_curve)
        avgs = MovingAveragesOf(ser, adjusted, e.colour, single || stacked);
      CurveState drawn = DrawCurve(rec, ser, adjusted, first_curve, colour, avgs);
      keep_points = false;
      if (!first_curve || !drawn.last_point) continue;
      if (r.name_title || stacked)
        ValueLabels(adjusted ? drawn.last_point->adjusted : drawn.last_point->plain, avgs);
      else
        LineLabel(label, colour, drawn.py);
    }
  }
};

// An indicator's panel: its series swapped into the security's record while it is drawn like
// a single price series with the divisor as price factor; an indicator without values in the
// period gets its title and axes only.
void DrawIndicatorPanel(GraphicsSurface& s, Database& db, const ChartRequest& r,
                        const ChartSettings& settings, const std::vector<DayNumber>& days,
                        int indicator, int top, int bottom, bool lowest,
                        const IndicatorSeries& tbi) {
  int security = r.entries[0].security;
  IndicatorSeries series =
      BuildIndicatorSeries(db, security, indicator, r.start, r.end, &tbi, settings.indicators);
  ChartRequest ir;
  ir.entries = r.entries;
  ir.start = r.start;
  ir.end = r.end;
  ir.relative = false;
  ir.moving_averages = false;
  ir.name_title = true;
  ir.title_word = IndicatorTitle(db, security, indicator, settings.indicators);
  ir.signed_series = series.is_signed;
  SwappedSeries saved = SwapInSeries(db, security, std::move(series.entries), series.divisor);
  double lower = 1e10, upper = 0;
  Bounds(SeriesOf(db.Record(security), r.start, r.end, false, settings.ex_cum, ir.signed_series),
         settings.ex_cum, lower, upper);
  bool empty = lower > upper;  // no value in the period
  ChartScale scale;
  if (empty) {
    scale.upper = scale.range = 1;
    scale.step = 0;  // no grid
  } else {
    scale = ComputeChartScale(lower, upper, settings.scale);
  }
  Painter p{s, db, ir, settings, days, PanelFrame(s, top, bottom), scale};
  p.hoch = upper;
  p.tief = lower;
  p.TitleAndAxes(ir.title_word, lowest, true);
  if (!empty) p.DrawSecurity(ir.entries[0], true, true);
  RestoreSeries(db, saved);
}

}  // namespace

ChartSession& Charts() {
  static ChartSession session;
  return session;
}

void ResetCharts() {
  Charts() = ChartSession{};
}

bool DrawChart(GraphicsSurface& s, Database& db, const ChartRequest& r,
               const ChartSettings& settings, ChartView& view) {
  ChartSession& cs = Charts();
  std::vector<DayNumber> days = TradingDays(r.start, r.end);
  if (cs.counted_start != r.start || cs.counted_end != r.end) {
    cs.counted_start = r.start;
    cs.counted_end = r.end;
    cs.trading_days = static_cast<int>(days.size());
  }
  if (days.size() < 2 || r.entries.empty()) return false;
  if (r.point_figure && r.entries.size() != 1) return false;
  bool single = r.entries.size() == 1;
  bool with_indicators = single && !r.indicators.empty();
  bool stacked = (settings.stacked && r.entries.size() > 1) || with_indicators;
  // the panels: one for all, or one per security, or the price and one per indicator
  std::vector<std::vector<ChartEntry>> panels;
  std::vector<int> indicator_of;  // 0: a panel of prices
  if (stacked && !with_indicators)
    for (const ChartEntry& e : r.entries) panels.push_back({e});
  else
    panels.push_back(r.entries);
  indicator_of.assign(panels.size(), 0);
  if (with_indicators)
    for (int ind : r.indicators) {
      panels.push_back(r.entries);
      indicator_of.push_back(ind);
    }
  IndicatorSeries tbi;
  tbi.is_signed = true;
  tbi.room = IndicatorRoom(r.start, r.end);
  bool collect_tbi =
      with_indicators && std::find(r.indicators.begin(), r.indicators.end(),
                                   static_cast<int>(kPanelTbi)) != r.indicators.end();
  double h = static_cast<double>(MaxY(s)) / static_cast<double>(panels.size());
  if (h < 50) h = static_cast<double>(MaxY(s)) / std::floor(MaxY(s) / 50.0);
  view = ChartView{};
  view.settings = settings;
  SetColour(s, settings.background);
  Bar(s, 0, 0, MaxX(s), MaxY(s));
  s.image.panel_tops.clear();
  SetPixelKind(s, kPixelLine);
  bool drawn = false;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    int top = static_cast<int>(std::lround(static_cast<double>(i) * h));
    int bottom = static_cast<int>(std::lround(h)) + top - 1;
    if (i + 1 == panels.size() || bottom > MaxY(s)) bottom = std::min(bottom, MaxY(s));
    if (bottom - top < 40 || (i > 0 && bottom > MaxY(s))) break;  // no room for this panel
    if (i > 0) MarkPanelTop(s, top);
    if (indicator_of[i]) {
      DrawIndicatorPanel(s, db, r, settings, days, indicator_of[i], top, bottom,
                         i + 1 == panels.size(), tbi);
      continue;
    }
    double lower = 1e10, upper = 0;
    for (const ChartEntry& e : panels[i])
      Bounds(SeriesOf(db.Record(e.security), r.start, r.end, r.relative, settings.ex_cum,
                      r.signed_series),
             settings.ex_cum, lower, upper);
    if (upper == 0 && !(r.signed_series && lower < 0)) {  // a signed series may lie below 0
      if (i == 0) return false;
      continue;
    }
    ChartScale scale = ComputeChartScale(lower, upper, settings.scale);
    Painter p{s, db, r, settings, days, PanelFrame(s, top, bottom), scale};
    if (r.point_figure) p.f.right = MaxX(s) - 6 * p.f.cell_width;
    p.hoch = upper;
    p.tief = lower;
    std::string title;
    if (stacked || r.name_title)
      title = stacked ? db.Record(panels[i][0].security).name : r.title_word;
    else
      title =
          "Darstellung " + r.title_word + " vom " + DateText(r.start) + " bis " + DateText(r.end);
    p.TitleAndAxes(title, i + 1 == panels.size(), stacked);
    p.keep_points = i == 0;
    p.view = &view;
    if (collect_tbi) p.tbi = &tbi;
    std::vector<std::string> labels = r.ad_line
                                          ? std::vector<std::string>(panels[i].size(), "AD-Line")
                                          : LineLabels(db, panels[i]);
    for (std::size_t k = 0; k < panels[i].size(); ++k) {
      p.DrawSecurity(panels[i][k], single, stacked, labels[k]);
      p.keep_points = false;
    }
    if (i == 0) {
      view.frame = p.f;
      view.scale = p.scale;
      view.panel_bottom = bottom;
    }
    drawn = true;
  }
  SetColour(s, settings.foreground);
  return drawn;
}

}  // namespace zentar
