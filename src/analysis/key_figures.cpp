// The key figures window (key_figures.h).
#include "analysis/key_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/key_figure_math.h"
#include "analysis/warrants.h"
#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "records/selection.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// Shows a security's key figures at its latest close and lets the user change the inputs.
// KeyFigures fills a Figures object, then alternates between Draw, which recalculates and writes
// the values, and a field selection that edits one input, so each edit shows on the next pass.
// Edited price, earnings and dividend live in Figures alone; indicator windows also go into
// ConfigSettings, and a chosen reference security goes into the record, which is then marked
// modified.
constexpr int kHelpKeyFigures = 371;  // + item
constexpr float kPriceLimit = 9999.94f;

std::string Num(double v, int width = 9, int decimals = 2) {
  // A value that is not finite, such as a quotient with a zero divisor, becomes blanks of the same
  // width, so it still overwrites what stood in the field.
  if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(width), ' ');
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

std::string Int(int v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*d", width, v);
  return buf;
}

// The windows and the tax credit of the settings, as the window shows and uses them.
KeyFigureSettings SettingsFromConfig(const Config& cfg) {
  KeyFigureSettings s;
  s.correlation = cfg.Word(kKorrel);
  s.averages = {cfg.Word(kGld1), cfg.Word(kGld2), cfg.Word(kGld3)};
  s.momentum = cfg.Word(kMoment);
  s.rsi = cfg.Word(kRsi);
  s.volatility = cfg.Word(kVolat);
  s.stochastic = cfg.Word(kStocha);
  s.steuer = cfg.Real(kSteuer);
  return s;
}

struct Figures {
  Database& db;
  Ui& ui;
  int i;
  bool share;
  float P = 0, E = 0, Q = 0, Div = 0;
  PackedDate H = 0;
  PackedDate last = 0;
  std::array<int, 3> averages_used{};  // windows of the averages shown; 0 at first
  int momentum_used = 0;
  float start_price = 0;

  void Text(int col, int row, const std::string& t) {
    WriteTextAttr(ui.screen, col, row, t, ui.screen.colours.window);
  }

  void Draw(bool first, const KeyFigureSettings& settings) {
    Text(12, 12, std::string("Kurs ") + (share ? "der Aktie:" : "         :"));
    Text(27, 12, Num(P));
    if (share) {
      Text(12, 14, "Gewinn/Aktie  :");
      Text(27, 14, E != 0 ? Num(E) : std::string(9, ' '));
      Text(12, 15, "KGV" + std::string(11, ' ') + ":");
      // Q is derived anew on each pass, so a typed Q lasts only through the E calculated from it.
      // With P 100 and E 5 it is 20; typing 25 sets E to 4, and this line gives 25 again.
      Q = E != 0 ? P / E : 0;
      Text(27, 15, E != 0 ? Num(Q) : std::string(9, ' '));
      Text(12, 17, "HV-Termin     :");
      std::string h = H ? DateText(H).substr(0, 6) : "";
      // The cut to six characters above keeps 10 - h.size() from going below zero. The padding
      // also blanks the field when there is no date.
      Text(27, 17, std::string(10 - h.size(), ' ') + h);
      Text(12, 18, "Dividende     :");
      // A dividend of 0 is still printed if a meeting date is known; the field is blank only when
      // both are 0.
      Text(27, 18, H == 0 && Div == 0 ? std::string(9, ' ') : Num(Div));
      bool yields = Div != 0 && P != 0;
      Text(12, 19, "Netto-Rendite :");
      Text(27, 19, (yields ? Num(NetDividendYield(Div, P)) : std::string(9, ' ')) + " %");
      Text(12, 20, "Brutto-Rendite:");
      Text(
          27, 20,
          (yields ? Num(GrossDividendYield(Div, P, settings.steuer)) : std::string(9, ' ')) + " %");
    }
    // correlation
    Text(12, 22, "Korrelat.");
    Text(22, 22, Int(settings.correlation, 4));
    Text(26, 22, ":");
    float c = 0;
    // P stands in for the latest close, so an edited price changes the correlation at once. A P of
    // 0 makes ComputeIndicator use the stored close.
    bool ok = IndicatorAtLatest(db, i, settings.correlation, kIndicatorCorrelation, P, c);
    Text(27, 22, ok ? Num(c) : std::string(9, ' '));
    // Wipes the previous name, which may be longer than the new one or have no successor.
    // FillCells takes the row before the column, the reverse of Text.
    FillCells(ui.screen, 22, 38, 33, MakeCell(' ', ui.screen.colours.window));
    if (int ref = KeyFigureReference(db, i))
      Text(38, 22, "zu " + db.Record(ref).name.substr(0, 20));
    // moving averages, when their windows changed
    const std::array<int, 3>& windows = settings.averages;
    bool any = windows[0] || windows[1] || windows[2];
    // averages_used starts as zeros, so with no windows set the first pass leaves this area empty.
    // Setting the windows back to 0 later still differs from averages_used and comes through here,
    // which clears the old lines.
    if (windows != averages_used && (any || !first)) {
      averages_used = windows;
      std::array<float, 3> a = AveragesAtLatest(db, i, windows, P);
      for (int k = 0; k < 3; ++k) {
        int row = 12 + k;
        FillCells(ui.screen, row, 41, 30, MakeCell(' ', ui.screen.colours.window));
        Text(41, row, "GD" + std::to_string(k + 1) + " " + Int(windows[k], 4));
        Text(49, row, ":");
        // An average of 0 means no value; skipping it also keeps PercentFrom from dividing by
        // zero.
        if (windows[k] == 0 || a[k] == 0) continue;
        std::string t = Num(a[k]) + " (";
        if (P != 0) {
          double d = PercentFrom(a[k], P);
          // The sign is written apart from the padded amount, and decimals are dropped above 99.94
          // to hold the width of five. An average of 80 with P 100 gives "+25.00 %)"; an average
          // of 100 with P 350 gives "+  250 %)".
          t += (d >= 0 ? "+" : "-") + Num(std::fabs(d), 5, std::fabs(d) > 99.94 ? 0 : 2) + " %)";
        } else {
          // Eight blanks match sign, five digits and " %", so the closing bracket keeps its
          // column.
          t += std::string(8, ' ') + ")";
        }
        Text(50, row, t);
      }
      for (int k = 1; k < 3; ++k) {
        int row = 14 + k;
        FillCells(ui.screen, row, 41, 30, MakeCell(' ', ui.screen.colours.window));
        Text(41, row, "TBI " + Int(windows[k], 4) + " /" + Int(windows[k - 1], 4));
        Text(57, row, ":");
        // Distance of each average from the one before it: 100 followed by 95 gives -5.00 %. Both
        // must have a value, since the earlier one is the divisor.
        if (a[k] != 0 && a[k - 1] != 0) Text(58, row, Num(PercentFrom(a[k - 1], a[k])) + " %");
      }
    }
    // momentum: the start price when the window changed, the percentage from the current P
    int moment = settings.momentum;
    if (moment != momentum_used && moment != 0) {
      momentum_used = moment;
      start_price = MomentumStartPrice(db, i, moment, last);
    }
    Text(41, 17, "Momentum    " + Int(moment, 4));
    Text(57, 17, ":");
    // The eleven blanks cover the nine-character number and " %", so an earlier percentage does
    // not stay on screen.
    Text(58, 17, start_price != 0 ? Num(PercentFrom(start_price, P)) + " %" : std::string(11, ' '));
    const struct {
      const char* label;
      int window;
      IndicatorKind kind;
      int row;
    } lines[] = {{"RSI         ", settings.rsi, kIndicatorRelativeStrength, 18},
                 {"Volatilität ", settings.volatility, kIndicatorVolatility, 19},
                 {"Stochastik  ", settings.stochastic, kIndicatorStochastic, 20}};
    for (const auto& l : lines) {
      // The conversion gives the umlaut a single byte, so each label fills 12 cells and, with the
      // four-digit window, ends just before the colon in column 57.
      Text(41, l.row, Utf8ToCp437(l.label) + Int(l.window, 4));
      Text(57, l.row, ":");
      float v = 0;
      ok = IndicatorAtLatest(db, i, l.window, l.kind, P, v);
      Text(58, l.row, (ok ? Num(v) : std::string(9, ' ')) + " %");
    }
  }
};

}  // namespace

// With display_only the figures are drawn once, the window stays open and an empty key is
// returned. Otherwise the result is the key that ended the field selection, or Esc when there is
// no usable price.
KeyPress KeyFigures(Database& db, Ui& ui, int security, bool display_only) {
  KeyPress out{0, 0, false};
  if (!display_only) out = {key::kEsc, 0, false};
  SecurityRecord& r = db.Record(security);
  if (!r.series_loaded) LoadPrices(db, security);
  // The empty check must come first because back() needs an element; price_factor is the divisor
  // for P below.
  bool priced = !r.closes.empty() && r.closes.back().close != 0 && r.price_factor != 0;
  Screen& s = ui.screen;
  Rect window{10, 10, 71, 23};
  SavedArea save;
  std::string title = priced ? "Kennzahlen am " + DateText(r.closes.back().date) : "";
  OpenWindow(s, window, title, display_only ? nullptr : &save, !display_only && s.pointer_mode,
             !display_only && s.pointer_mode);
  if (!priced) {
    if (!display_only) {
      ErrorBox(ui, "Keine Kurse", kHelpGeneral);
      CloseWindow(s, window, save);
    }
    return out;
  }
  Figures f{db, ui, security, r.type == kTypeShare};
  f.last = r.closes.back().date;
  f.P = static_cast<float>(r.closes.back().close) / r.price_factor;
  f.E = r.eps;
  DividendFigures dividend = LastDividendOf(r);
  f.Div = dividend.amount;
  f.H = dividend.meeting;
  // the windows as this run's settings hold them; an edited window goes back into them
  KeyFigureSettings settings = SettingsFromConfig(ConfigSettings);
  int chosen = 1;
  bool first = true;
  for (;;) {
    f.Draw(first, settings);
    first = false;
    if (display_only) break;
    struct Place {
      int col, row, width;
      char hotkey;
    };
    // The order is fixed by the branches below, which go by the 1-based chosen: 1 is the price, 2
    // to 4 the share inputs, 5 to 12 the indicator windows, 13 the reference security. A new place
    // also changes the counts in the loop and its wrap-around.
    const Place places[13] = {
        {28, 12, 8, 'K'}, {28, 14, 8, 'G'}, {28, 15, 8, 'V'}, {28, 18, 8, 'D'}, {22, 22, 4, 'R'},
        {45, 12, 4, '1'}, {45, 13, 4, '2'}, {45, 14, 4, '3'}, {53, 17, 4, 'M'}, {53, 18, 4, 'I'},
        {53, 19, 4, 'O'}, {53, 20, 4, 'S'}, {41, 22, 20, 'Z'}};
    std::vector<FieldItem> items;
    std::string hotkeys;
    for (int k = 0; k < 13; ++k) {
      FieldItem it;
      it.col = static_cast<uint8_t>(places[k].col);
      it.row = static_cast<uint8_t>(places[k].row);
      it.width = static_cast<uint8_t>(places[k].width);
      // Neighbours are 1-based and form a ring: the first place has 13 and 2, the last has 12 and
      // 1.
      it.left = it.up = static_cast<uint8_t>(k == 0 ? 13 : k);
      it.right = it.down = static_cast<uint8_t>(k == 12 ? 1 : k + 2);
      items.push_back(it);
      hotkeys += static_cast<char>(ScanCodeOfChar(static_cast<uint8_t>(places[k].hotkey)));
    }
    ExitKeys exits = ExitKeys::Exts({key::kF10, key::kShiftTab});
    exits.chars = std::string{static_cast<char>(key::kTab)};
    KeyPress k = SelectField(ui, items, chosen, nullptr, exits, hotkeys, kHelpKeyFigures + 1);
    // Enter edits the chosen field; other keys that end the selection close the window and go back
    // to the caller.
    if (k.ch != key::kEnter) {
      out = k;
      break;
    }
    // The branches below must all reach PopHelpTopic; leaving the loop or continuing from inside
    // one would keep this topic on the stack.
    PushHelpTopic(ui, kHelpKeyFigures + chosen);
    const Place& p = places[chosen - 1];
    if (chosen == 1) {
      EditValueInPlace(ui, p.col, p.row, p.width, 2, f.P, kPriceLimit);
    } else if (chosen <= 4) {
      // Draw shows these three fields for shares alone, so for other types Enter does nothing
      // here.
      if (f.share) {
        if (chosen == 2) EditValueInPlace(ui, p.col, p.row, p.width, 2, f.E, 99999.94, true);
        if (chosen == 3 && EditValueInPlace(ui, p.col, p.row, p.width, 2, f.Q, 99999.94, true))
          f.E = f.Q != 0 ? f.P / f.Q : 0;
        if (chosen == 4) EditValueInPlace(ui, p.col, p.row, p.width, 2, f.Div, kPriceLimit);
      }
    } else if (chosen <= 12) {
      // keys and windows run in parallel with places 5 to 12, so chosen - 5 must pick the same
      // setting in both.
      const NumberKey keys[] = {kKorrel, kGld1, kGld2, kGld3, kMoment, kRsi, kVolat, kStocha};
      int* const windows[] = {&settings.correlation, &settings.averages[0], &settings.averages[1],
                              &settings.averages[2], &settings.momentum,    &settings.rsi,
                              &settings.volatility,  &settings.stochastic};
      int& window = *windows[chosen - 5];
      double v = window;
      GotoCell(s, p.col, p.row);
      KeyPress e = NumberField(ui, v, 4, 9999, 0, ExitKeys{"\r\x1b", ""});
      if (e.ch == key::kEnter && v >= 0) {
        window = static_cast<int>(std::lround(v));
        // settings feeds the next Draw, while ConfigSettings keeps the window for the next time
        // the figures are opened.
        ConfigSettings.number[keys[chosen - 5]] = window;
      }
      // Rewrites the cell from the stored window, so an entry abandoned with Esc disappears too.
      FillCells(s, p.row, p.col, 4, MakeCell(' ', s.colours.window));
      WriteTextAttr(s, p.col, p.row, Int(window, 4), s.colours.window);
    } else if (r.type == kTypeShare || r.type == kTypeCurrency) {
      // Without a reference the index is 0, which is no table entry, so the chooser starts at the
      // first security.
      int current = std::max(KeyFigureReference(db, security), 1);
      ChooserArgs c;
      KeyPress e = ChooseSecurity(db, ui, current, c);
      SecurityRecord& rec = db.Record(security);
      if (e.ch == key::kEnter && current >= 1 && current <= db.Count() && current != security) {
        if (!RefuseReadOnly(db)) {
          // The security's number is stored rather than its table index; KeyFigureReference turns
          // it back with TableIndexOfNumber.
          rec.share.correlation = db.Record(current).number;
          rec.modified = true;
        }
      } else if (e.ch == key::kEsc && rec.share.correlation != 0 &&
                 AskYesNo(ui, "Zuordnung löschen?"_cp, kHelpConfirm, false) &&
                 !RefuseReadOnly(db)) {
        rec.share.correlation = 0;
        rec.modified = true;
      }
    }
    PopHelpTopic(ui);
  }
  if (!display_only) CloseWindow(s, window, save);
  return out;
}

}  // namespace zentar
