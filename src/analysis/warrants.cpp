// The option-warrant analysis window (warrants.h).
#include "analysis/warrants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// Printed with two decimals this takes eight characters, the width of the fields edited in the
// window.
constexpr float kEditLimit = 99999.94f;

std::string Fixed(double v, int width, int decimals) {
  if (!std::isfinite(v))
    return std::string(static_cast<std::size_t>(std::max(width - 3, 0)), ' ') + "???";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

}  // namespace

// Supplies the configured interest to the calculation, which itself takes the rate as an argument
// and reads no settings.
float BlackScholesValue(Database& db, const WarrantState& a) {
  return BlackScholesValue(db, a, ConfigSettings.Real(kZins));
}

std::string ValueInWidth(double value, int width, int decimals) {
  for (int d = decimals; d >= 0; --d) {
    // For 123456.78 in width 8, two decimals need nine characters, so one is dropped and 123456.8
    // is returned. Without decimals the text is returned even when it is still too long.
    std::string t = Fixed(value, width, d);
    if (static_cast<int>(t.size()) <= width || d == 0) return t;
  }
  return {};
}

bool EditValueInPlace(Ui& ui, int col, int row, int width, int decimals, float& value, double upper,
                      bool negative_allowed) {
  Screen& s = ui.screen;
  // The field edits a copy, so value stays untouched on Esc or when a negative entry is refused.
  double v = value;
  GotoCell(s, col, row);
  KeyPress k = NumberField(ui, v, width, upper, decimals, ExitKeys{"\r\x1b", ""});
  bool taken = k.ch == key::kEnter && (negative_allowed || v >= 0);
  if (taken) value = static_cast<float>(v);
  // Done for a refused entry as well, so that the field shows the value that holds again.
  // FillCells takes the row first, GotoCell and WriteTextAttr the column.
  FillCells(s, row, col, width, MakeCell(' ', s.colours.window));
  WriteTextAttr(s, col, row, ValueInWidth(value, width, decimals), s.colours.window);
  return taken;
}

namespace {

// The figures of the analysis window.
struct AnalysisWindow {
  Database& db;
  Ui& ui;
  // A reference to the state in WarrantAnalysis: what the edits there change shows at the next
  // Draw.
  WarrantState& a;
  const SecurityRecord& base;
  double zins;  // the yearly interest of the Black-Scholes value, in percent

  void Text(int col, int row, const std::string& t) {
    WriteTextAttr(ui.screen, col, row, t, ui.screen.colours.window);
  }
  void Blank(int col, int row, int width) {
    FillCells(ui.screen, row, col, width, MakeCell(' ', ui.screen.colours.window));
  }
  // With a price factor of 1 the closes are whole numbers, so decimals would show nothing.
  int BaseDecimals() const { return base.price_factor == 1 ? 0 : 2; }

  // Draws everything and returns the premium.
  float Draw(float& leverage) {
    // Clears columns 11 to 71 within the frame, because texts such as the distance or the yearly
    // premium are not written in every pass and would otherwise remain.
    for (int row = 13; row <= 22; ++row) Blank(11, row, 61);
    Text(13, 15, "Kurs der Option: ");
    Text(30, 15, Fixed(a.O, 8, 2));
    Text(13, 17, "Wert nach B&S  : ");
    float v = BlackScholesValue(db, a, zins);
    // 0 is the answer for a value that cannot be determined; the test also protects the division
    // by v. A price of 12 against a value of 10 shows a distance of 20.00 %.
    if (v > 0) {
      Text(30, 17, Fixed(v, 8, 2));
      double distance = (static_cast<double>(a.O) - v) / v * 100;
      if (std::fabs(distance) < 10000) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.2f %%", distance);
        Text(42, 17, "Abstand: " + std::string(buf));
      }
    } else {
      Text(30, 17, "nicht bestimmbar");
    }
    Text(42, 15, "Kurs des Basiswerts: ");
    Text(63, 15, Fixed(a.B, 8, BaseDecimals()));
    Text(13, 19, "Innerer Wert der Option: ");
    Text(38, 19, Fixed(IntrinsicValue(a), 9, 2));
    leverage = Leverage(a);
    float premium = PremiumFromPrices(a);
    Text(52, 19, "Hebel: ");
    Text(59, 19, Fixed(leverage, 8, 2));
    Text(13, 21, "Aufgeld: ");
    std::string p = premium == kNoPremium ? "     ???" : Fixed(premium, 8, 2);
    p += " %";
    float per_year = PremiumPerYear(a, premium);
    // PremiumPerYear returns 0 where the figure is not defined, and the bracket is then left out.
    if (per_year != 0 && per_year < 9999.95f) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "  (%.2f %% p.a.)", static_cast<double>(per_year));
      p += buf;
    }
    Text(22, 21, p);
    if (a.currency) {
      const SecurityRecord& c = db.Record(a.currency);
      Text(51, 21, c.name.substr(0, 6) + ": ");
      // R is per single unit; multiplied by the unit it is the rate as quoted, 0.835 with unit 100
      // showing as 83.50.
      Text(59, 21, Fixed(a.R * CurrencyUnit(c), 8, 2));
    }
    return premium;
  }
};

}  // namespace

// Quiet mode only computes, display mode draws once and leaves the window standing, interactive
// mode repeats drawing and editing until a key other than Enter ends the selection. The edits
// change the local state a, not the database.
WarrantFigures WarrantAnalysis(Database& db, Ui* ui, int warrant, int base, int mode) {
  WarrantFigures out;
  // Modes that read no key, and runs stopped by a problem, report Esc.
  out.key = {key::kEsc, 0, false};
  bool quiet = mode == kAnalysisQuiet || ui == nullptr;
  WarrantState a;
  // Release depends on the mode, not on quiet: a null ui in another mode shows nothing but asks
  // for no release.
  WarrantProblem problem = PrepareWarrantAnalysis(db, warrant, base, mode == kAnalysisQuiet, a);
  if (problem != WarrantProblem::kNone) {
    const char* message = problem == WarrantProblem::kNoBaseOrStrike
                              ? "Sie müssen zuerst Basiswert und Basispreis angeben"
                          : problem == WarrantProblem::kNoRatio
                              ? "Bezugsverhältnis muß angegeben werden"
                              : "Keine gemeinsamen Kurse mit Basiswert/Währung vorhanden";
    if (!quiet) ErrorBox(*ui, Utf8ToCp437(message), kHelpGeneral);
    return out;
  }
  if (quiet) {
    static_cast<WarrantPremiums&>(out) = PremiumsAt(a);
    return out;
  }
  int currency = a.currency;
  Screen& s = ui->screen;
  Rect window{10, 12, 72, 23};
  SavedArea save;
  // Only interactive mode saves the background, since only it closes the window again.
  if (mode == kAnalysisInteractive)
    OpenWindow(s, window, "OS-Analyse vom " + DateText(a.date), &save, s.pointer_mode,
               s.pointer_mode);
  else
    OpenWindow(s, window, "OS-Analyse vom " + DateText(a.date), nullptr);
  AnalysisWindow aw{db, *ui, a, db.Record(base), ConfigSettings.Real(kZins)};
  // Static, so the window opens on the field used last; the clamp below is needed because that may
  // have been the rate, which a warrant without currency lacks.
  static int chosen = 1;
  for (;;) {
    a.T = YearsToExpiry(db.Record(warrant).option.expiry, a.date);
    // The premium before the edit. The cases below hold it fixed while another value follows, so
    // it must be taken from the state as drawn.
    float premium = aw.Draw(out.leverage);
    out.premium = premium;
    out.premium_per_year = PremiumPerYear(a, premium);
    if (mode != kAnalysisInteractive) break;
    std::vector<FieldItem> items;
    // The positions at which Draw writes the warrant price, base price, premium and rate; the two
    // places must change together.
    const int places[4][2] = {{30, 15}, {63, 15}, {22, 21}, {59, 21}};
    int count = currency ? 4 : 3;
    for (int k = 0; k < count; ++k) {
      FieldItem it;
      it.col = static_cast<uint8_t>(places[k][0]);
      it.row = static_cast<uint8_t>(places[k][1]);
      it.width = 8;
      // Links are numbered from 1 and form a ring: with three fields the first leads back to 3 and
      // the last on to 1.
      it.left = it.up = static_cast<uint8_t>(k == 0 ? count : k);
      it.right = it.down = static_cast<uint8_t>(k + 1 == count ? 1 : k + 2);
      items.push_back(it);
    }
    // Background of the window colour, foreground of the hotkey colour.
    uint8_t hot = static_cast<uint8_t>((s.colours.window & 0xF0) | (s.colours.hotkey & 0x0F));
    // The cells of the O in Option, the B in Basiswerts and the A in Aufgeld as Draw places them.
    // The rate has no hotkey.
    ColourCells(*ui, {{22, 15}, {51, 15}, {13, 21}}, hot);
    std::string hotkeys{static_cast<char>(LetterScanCode('O')),
                        static_cast<char>(LetterScanCode('B')),
                        static_cast<char>(LetterScanCode('A'))};
    // These keys end the analysis and go back to the caller in out.key; the detail screen moves to
    // another security on Tab and Shift-Tab.
    ExitKeys exits = ExitKeys::Exts({key::kF10, key::kShiftTab});
    exits.chars = std::string{static_cast<char>(key::kTab)};
    chosen = std::clamp(chosen, 1, count);
    KeyPress k = SelectField(*ui, items, chosen, nullptr, exits, hotkeys, kHelpWarrantAnalysis + 1);
    ColourCells(*ui, {{22, 15}, {51, 15}, {13, 21}}, s.colours.window);
    if (k.ch != key::kEnter) {
      out.key = k;
      break;
    }
    PushHelpTopic(*ui, kHelpWarrantAnalysis + chosen);
    const FieldItem& it = items[static_cast<std::size_t>(chosen - 1)];
    switch (chosen) {
      case 1:
        // A new warrant price keeps the premium and moves the base price; a new base price,
        // premium or rate moves the warrant price instead.
        if (EditValueInPlace(*ui, it.col, it.row, 8, 2, a.O, kEditLimit))
          BasePriceFromPremium(a, premium);
        break;
      case 2:
        if (EditValueInPlace(*ui, it.col, it.row, 8, aw.BaseDecimals(), a.B, kEditLimit))
          OptionPriceFromPremium(a, premium);
        break;
      case 3: {
        // Without a computable premium the field starts at 0, not at the marker -100.
        float p = premium == kNoPremium ? 0 : premium;
        if (EditValueInPlace(*ui, it.col, it.row, 8, 2, p, kEditLimit, true))
          OptionPriceFromPremium(a, p);
        break;
      }
      default: {
        float unit = CurrencyUnit(db.Record(currency));
        float shown = a.R * unit;  // the rate per unit of the currency
        if (EditValueInPlace(*ui, it.col, it.row, 8, 2, shown, kEditLimit)) {
          // Undoes the scaling for display, so that R is again per single unit before the warrant
          // price is derived from it.
          a.R = shown / unit;
          OptionPriceFromPremium(a, premium);
        }
        break;
      }
    }
    PopHelpTopic(*ui);
  }
  if (mode == kAnalysisInteractive) CloseWindow(s, window, save);
  return out;
}

}  // namespace zentar
