// The chart's settings read from the configuration: the only place the chart's drawing and
// printing take their settings from (the screens write the dialogs' choices back there).
#include "chart/chart_settings.h"

#include <algorithm>

#include "chart/chart_print.h"
#include "config/config.h"

namespace zentar {

ChartSettings ChartSettingsFromConfig() {
  const Config& c = ConfigSettings;
  ChartSettings s;
  s.background = c.Byte(kBackgr);
  s.foreground = c.Byte(kForegr);
  s.chart = c.Byte(kChart);
  s.draw = c.Byte(kDraw);
  s.highest_colour = HighestColourOf(c.Byte(kGrafik));
  // Values above 2 count as 2, so a stored 7 draws both price lines. The indicator panels below
  // know only plain or adjusted, and take 1 and 2 alike as adjusted.
  s.ex_cum = std::min<int>(c.Byte(kExCum), 2);
  s.stacked = c.Byte(kStapel) != 0;
  s.day_bars = c.Byte(kDaycha) != 0;
  s.horizontal_grid = c.Byte(kHoriz) != 0;
  s.vertical_grid = c.Byte(kVert) != 0;
  s.marks = c.Byte(kMarke);
  s.average_days = {c.Word(kGld1), c.Word(kGld2), c.Word(kGld3)};
  s.average_colours = {c.Byte(kGldc1), c.Byte(kGldc2), c.Byte(kGldc3)};
  s.average_labels = c.Byte(kGdbez);
  s.pf_box = c.Byte(kPfbox);
  s.scale = {c.Byte(kYZoom) != 0, c.Real(kMinfak), c.Byte(kLogcha) != 0};
  IndicatorPanelSettings& i = s.indicators;
  i.adjusted = c.Byte(kExCum) >= 1;
  // GLD1 and GLD2 are read twice: signed into average_days, where a value below 1 means not drawn,
  // and unsigned here for the panels.
  auto window = [&](NumberKey k) { return static_cast<uint16_t>(c.Word(k)); };
  i.momentum = window(kMoment);
  i.relative_strength = window(kRsi);
  i.volatility = window(kVolat);
  i.correlation = window(kKorrel);
  i.stochastic = window(kStocha);
  i.average1 = window(kGld1);
  i.average2 = window(kGld2);
  return s;
}

PrintSettings PrintSettingsFromConfig() {
  PrintSettings p;
  p.type = ConfigSettings.Byte(kPrntyp);
  p.name = ConfigSettings.text[kPrnnam];
  for (int k = 0; k < kPrinterKeyCount; ++k)
    p.sequences[static_cast<std::size_t>(k)] = ConfigSettings.printer[static_cast<std::size_t>(k)];
  p.background = ConfigSettings.Byte(kBackgr);
  return p;
}

int HighestColourOf(int grafik) {
  // The result is at least 1, which SetEntryColour needs because it divides by it.
  return grafik == 1 || grafik == 5 ? 1 : grafik >= 21 && grafik <= 24 ? 255 : 15;
}

uint8_t SetEntryColour(int k, const ChartSettings& settings) {
  int highest = settings.highest_colour;
  // With highest colour 15 and background 0, entry 1 gets colour 1; entry 15 gives 0, the
  // background, and moves on to 1. The second modulo uses highest + 1 so that the highest colour
  // can be reached: in a two-colour mode k % 1 is 0 for every k, and only this step gives 1.
  int colour = k % highest;
  if (colour == settings.background) colour = (colour + 1) % (highest + 1);
  return static_cast<uint8_t>(colour);
}

}  // namespace zentar
