/*
 * Turns a price range into axis bounds, decimals and a grid step, and prices into pixel rows.
 * ComputeChartScale settles the bounds first and derives range, step and logarithmic ratio from
 * the rounded values. ValueToY joins such a scale with a frame whose vertical fields PanelFrame
 * has set, so both must belong to the same panel.
 */
#include "chart/chart_scale.h"

#include <cmath>

#include "chart/graphics_surface.h"

namespace zentar {

int ChartDecimals(double range) {
  if (range < 1) return 3;
  if (range < 5) return 2;
  if (range < 20) return 1;
  return 0;
}

// For a range of 130 the tenth is 13 and its power 10, so digits is 13, the factor 2 and the step
// 20.
double GridStep(double range) {
  if (!(range > 0)) return 1;
  double tenth = range / 10;
  double e = std::floor(std::log10(tenth));
  double power = std::pow(10.0, e);
  // the first two significant digits, 10..99; a little slack against 1.3 becoming 12.999..
  int digits = static_cast<int>(std::floor(tenth / power * 10 + 1e-6));
  if (digits >= 100) {  // the logarithm rounded down a power too little
    digits /= 10;
    power *= 10;
  }
  int factor = digits <= 12 ? 1 : digits <= 25 ? 2 : digits <= 60 ? 5 : 10;
  return factor * power;
}

ChartScale ComputeChartScale(double lower, double upper, const ScaleSettings& settings) {
  ChartScale c;
  c.decimals = ChartDecimals(upper - lower);
  if (upper == lower) upper = lower + 1;
  // The sum of the bounds is kept: 100 and 110 with MINFAK 1.5 become 210 / 2.5 = 84 and 126.
  if (!settings.y_zoom && settings.minfak != 0 && upper != 0 && upper < settings.minfak * lower) {
    lower = (lower + upper) / (settings.minfak + 1);
    upper = settings.minfak * lower;
  }
  if (upper != 0) {
    // The unit follows the decimals of the range as passed in: with one decimal it is 1, so 84 and
    // 126 become 83 and 127.
    double unit = std::pow(10.0, 1 - c.decimals);
    lower = std::round(lower / unit - 1) * unit;
    upper = std::round(upper / unit + 1) * unit;
  }
  c.lower = lower;
  c.upper = upper;
  c.range = upper > lower ? upper - lower : 0;
  c.step = GridStep(c.range);
  c.logarithmic = settings.logarithmic && lower > 0.01 && upper > 0.01;
  if (c.logarithmic) c.log_ratio = std::log(upper / lower);
  return c;
}

ChartFrame PanelFrame(const GraphicsSurface& s, int top_edge, int bottom) {
  ChartFrame f;
  f.cell_width = TextWidth(s, "X");
  f.cell_height = TextHeight(s, "X");
  f.top = top_edge + f.cell_height + 3;
  f.bottom = bottom;
  f.axis_y = bottom - f.cell_height - 5;
  f.plot_height = f.axis_y - f.top;
  f.right = MaxX(s) - 11 * f.cell_width;
  return f;
}

int ValueToY(const ChartFrame& f, const ChartScale& scale, double v) {
  double fraction = 0;
  if (scale.logarithmic) {
    if (v > 0 && scale.log_ratio != 0) fraction = std::log(v / scale.lower) / scale.log_ratio;
  } else if (scale.range > 0) {
    fraction = (v - scale.lower) / scale.range;
  }
  // far outside the axis (a bad price): kept within reach of the clipping
  fraction = std::fmax(-4.0, std::fmin(4.0, fraction));
  return f.axis_y - static_cast<int>(std::lround(fraction * f.plot_height));
}

}  // namespace zentar
