// The price axis of a chart and the pixel geometry of a chart panel: bounds, decimals, grid
// step, logarithmic axis, and the mapping of a price to a y coordinate.
#pragma once

namespace zentar {

struct GraphicsSurface;

struct ChartScale {
  double lower = 0;
  double upper = 0;
  double range = 0;  // upper - lower, never negative
  int decimals = 0;  // 0..3
  double step = 1;   // grid step
  bool logarithmic = false;
  double log_ratio = 0;  // ln(upper / lower) on a logarithmic axis
};

// The settings the axis follows: Y-ZOOM, MINFAK, LOGCHA.
struct ScaleSettings {
  bool y_zoom = false;
  double minfak = 1.5;
  bool logarithmic = false;
};

// Decimals of the axis texts for a range of prices: below 1 three, below 5 two, below 20 one.
int ChartDecimals(double range);
// The grid step for a range: a tenth of it rounded to 1, 2, 5 or 10 times a power of ten.
double GridStep(double range);
// The axis for the least and greatest value drawn: an empty range gets one unit and three
// decimals; without Y-ZOOM the axis spans at least MINFAK; the bounds are rounded outward.
ChartScale ComputeChartScale(double lower, double upper, const ScaleSettings& settings);

// Pixel geometry of the panel being drawn.
struct ChartFrame {
  int left = 0;
  int top = 0;           // below the title line
  int bottom = 0;        // last y of the screen or the panel
  int axis_y = 0;        // the date axis
  int plot_height = 0;   // axis_y - top
  int axis_x = 0;        // the price axis
  int right = 0;         // right edge of the plot
  int plot_start = 0;    // x of the first trading day
  double day_width = 0;  // pixels per trading day
  int cell_width = 8, cell_height = 16;
};

// The frame of a panel from y top_edge to bottom (title line included) on the surface.
ChartFrame PanelFrame(const GraphicsSurface& s, int top_edge, int bottom);

// The y of a price in the frame; on a logarithmic axis values of 0 or less lie on the axis.
int ValueToY(const ChartFrame& f, const ChartScale& scale, double v);

}  // namespace zentar
