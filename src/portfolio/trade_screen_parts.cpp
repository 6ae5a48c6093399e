// What the trade screens share (trade_screen_parts.h).
#include "portfolio/trade_screen_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "calendar/fields.h"
#include "calendar/texts.h"
#include "chart/chart_screen.h"
#include "platform/cp437.h"
#include "portfolio/trades.h"
#include "portfolio/valuation_settings.h"
#include "ui/ui.h"

namespace zentar::trade_screens {

// A value that is not finite is shown as 0. The width is a minimum, so a longer number widens the
// text instead of losing digits: 3.14159 with width 8 and 2 decimals gives four blanks and "3.14".
std::string Fixed(double v, int width, int decimals) {
  char buf[64];
  if (!std::isfinite(v)) v = 0;
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

std::string Padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

KeyPress Ch(uint8_t c) {
  return {c, 0, false};
}
KeyPress Ext(uint8_t e) {
  return {0, e, false};
}

bool Switch(NumberKey k) {
  return ConfigSettings.Byte(k) != 0;
}
void Toggle(NumberKey k) {
  ConfigSettings.number[k] = Switch(k) ? 0 : 1;
}
std::string Star(NumberKey k) {
  return Switch(k) ? "*" : " ";
}

// A number asked in a message box; false after Esc or an empty entry.
bool AskNumber(Ui& ui, std::string_view label, double maximum, int decimals, double& value) {
  // The 3 covers a sign, the point and the first digit, which the logarithm does not count. A
  // maximum of 999.99 with 2 decimals gives 2 + 2 + 3 = 7 columns. Raising the maximum to at least
  // 1 keeps log10 away from zero and negative input.
  int width = decimals + static_cast<int>(std::floor(std::log10(std::max(maximum, 1.0)))) + 3;
  MessageBox(ui, label, false, width + 1);
  GotoCell(ui.screen, ui.screen.video.cursor_col + 1, ui.screen.video.cursor_row);
  double v = value;
  KeyPress k = NumberField(ui, v, width, maximum, decimals, ExitKeys{"\r\x1b", ""});
  CloseMessageBox(ui);
  // Esc leaves before value is written, so the caller keeps the number it passed in.
  if (k.ch == key::kEsc) return false;
  value = std::round(v * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
  return true;
}

// Waits for a key while a message box shows the text.
KeyPress ShowAndWait(Ui& ui, std::string_view text) {
  MessageBox(ui, text, false);
  KeyPress k = ReadKeyPress(ui);
  CloseMessageBox(ui);
  return k;
}

ValuationSettings Settings() {
  return ValuationSettingsFromConfig(ConfigSettings);
}

std::string HoldingName(const SecurityContext& c) {
  return c.index ? c.name : std::string("<Bezeichnung unbekannt>");
}

// The date a new entry proposes: DEPDAT trading days before Today; 0 for none.
PackedDate ProposedDate() {
  // 255 means no proposal. With 0 the loop does not run and Today is proposed even when it is not
  // a trading day.
  int back = ConfigSettings.Byte(kDepdat);
  if (back == 255) return 0;
  DayNumber d = Today;
  for (int i = 0; i < back; ++i) {
    --d;
    while (!IsTradingDay(d)) --d;
  }
  return PackedDateFromDayNumber(d);
}

void ShowChart(Database& db, Ui& ui, const SecurityContext& c) {
  if (c.index == 0) return;
  DirectChart(db, ui, c.index, 0, false, Ch(key::kCtrlC));
}

std::optional<KeyPress> FramelessList(Ui& ui, int menu, const std::vector<std::string>& lines,
                                      int& cursor, const ListMenuArgs& m,
                                      const std::vector<KeyLegend>& legend) {
  SelectMenu(ui, menu);
  // The frame style belongs to the screen, not to this list, so it has to be back at double before
  // the legend or another window is drawn.
  ui.screen.frame_style = kFrameNone;
  KeyPress k = ListMenu(ui, lines, cursor, m);
  ui.screen.frame_style = kFrameDouble;
  FreeMenu(ui, -menu);
  if (IsExtKey(k, key::kF1)) {
    k = KeyLegendMenu(ui, 0, 0, legend, 0);
    if (k.ch == key::kEsc) return std::nullopt;
  }
  return k;
}

}  // namespace zentar::trade_screens
