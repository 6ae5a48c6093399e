// The window "Renditeberechnung" and the accrued interest dialog (bonds.h).
#include "analysis/bonds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/warrants.h"
#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr float kEditLimit = 999.94f;

std::string Fixed(double v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

}  // namespace

BondRates BondRatesFromSettings() {
  // The values fill BondRates by position, in the order zins, ekst, anlgeb; swapped ones would
  // still compile.
  return {ConfigSettings.Real(kZins), ConfigSettings.Real(kEkst), ConfigSettings.Real(kAnlgeb)};
}

bool BondYield(Database& db, int bond, float& yield, float& price, PackedDate date, int direction) {
  return BondYield(db, bond, BondRatesFromSettings(), yield, price, date, direction);
}

// Each pass of the loop redraws the fields, computes the yield and waits for a choice, so an edit
// shows its effect on the next pass. Price and rates are kept between passes; the yield is derived
// anew. The key that ends the loop is returned, or Esc when the window was only displayed or could
// not open.
KeyPress BondYieldWindow(Database& db, Ui& ui, int bond, bool display_only) {
  KeyPress out{key::kEsc, 0, false};
  SecurityRecord& r = db.Record(bond);
  if (!r.series_loaded) LoadPrices(db, bond);
  if (r.closes.empty() || r.price_factor == 0) {
    if (!display_only) ErrorBox(ui, "Keine Kurse", kHelpGeneral);
    return out;
  }
  if (r.bond.maturity == 0) {
    if (!display_only) ErrorBox(ui, "Fälligkeitsdatum muß angegeben werden"_cp, kHelpGeneral);
    return out;
  }
  Screen& s = ui.screen;
  PackedDate date = r.closes.back().date;
  // Scaled to a price per 100 nominal, the basis on which BondYieldOf counts 100 at maturity.
  float price = static_cast<float>(r.closes.back().close) / r.price_factor * 100;
  Rect window{26, 12, 55, 23};
  SavedArea save;
  // Nothing is saved for a window that is only displayed, and CloseWindow below is skipped under
  // the same condition; the two must stay in step.
  OpenWindow(s, window, "Renditeberechnung", display_only ? nullptr : &save,
             !display_only && s.pointer_mode, !display_only && s.pointer_mode);
  const char* labels[5] = {"Kurs der Anleihe:", "Gebühren        :", "Steuersatz      :",
                           "Weiterverzinsung:", "Rendite         :"};
  // the rates of this run's settings; an edited rate goes back into them
  BondRates rates = BondRatesFromSettings();
  const NumberKey settings[3] = {kAnlgeb, kEkst, kZins};
  // Both arrays follow the labels on the screen, not the order in BondRates: fields 2 to 4 use
  // index chosen - 2, so field 3 is the tax rate, kEkst and rates.ekst.
  double* const rate_fields[3] = {&rates.anlgeb, &rates.ekst, &rates.zins};
  static int chosen = 1;
  uint8_t a = s.colours.window;
  for (;;) {
    for (int k = 0; k < 5; ++k) {
      int row = 14 + 2 * k;
      // Blanks the row first, so a yield from the last pass does not stay when none can be
      // computed.
      FillCells(s, row, 27, 28, MakeCell(' ', a));
      WriteTextAttr(s, 28, row, Utf8ToCp437(labels[k]), a);
    }
    WriteTextAttr(s, 45, 14, Fixed(price, 7, 2), a);
    for (int k = 0; k < 3; ++k)
      WriteTextAttr(s, 45, 16 + 2 * k, Fixed(*rate_fields[k], 7, 2) + " %", a);
    float yield = 0, p = price;
    if (BondYield(db, bond, rates, yield, p, date, kYieldFromPrice))
      WriteTextAttr(s, 45, 22, Fixed(yield, 7, 2) + " %", a);
    if (display_only) break;
    std::vector<FieldItem> items;
    for (int k = 0; k < 5; ++k) {
      FieldItem it;
      it.col = 46;
      it.row = static_cast<uint8_t>(14 + 2 * k);
      it.width = 6;
      // Neighbours count from 1 and form a ring: field 1 (k = 0) leads back to 5, and field 5
      // leads on to 1.
      it.left = it.up = static_cast<uint8_t>(k == 0 ? 5 : k);
      it.right = it.down = static_cast<uint8_t>(k == 4 ? 1 : k + 2);
      items.push_back(it);
    }
    std::vector<std::pair<int, int>> letters;
    for (int k = 0; k < 5; ++k) letters.push_back({28, 14 + 2 * k});
    ColourCells(ui, letters, static_cast<uint8_t>((a & 0xF0) | (s.colours.hotkey & 0x0F)));
    std::string hotkeys;
    for (char c : std::string("KGSWR")) hotkeys += static_cast<char>(LetterScanCode(c));
    ExitKeys exits = ExitKeys::Exts({key::kF10, key::kShiftTab});
    exits.chars = std::string{static_cast<char>(key::kTab)};
    KeyPress k = SelectField(ui, items, chosen, nullptr, exits, hotkeys, kHelpBondYield + 1);
    ColourCells(ui, letters, a);
    if (k.ch != key::kEnter) {
      out = k;
      break;
    }
    PushHelpTopic(ui, kHelpBondYield + chosen);
    int row = 14 + 2 * (chosen - 1);
    if (chosen == 1) {
      EditValueInPlace(ui, 45, row, 7, 2, price, kEditLimit);
    } else if (chosen <= 4) {
      float v = static_cast<float>(*rate_fields[chosen - 2]);
      if (EditValueInPlace(ui, 45, row, 7, 2, v, kEditLimit)) {
        *rate_fields[chosen - 2] = v;
        ConfigSettings.number[settings[chosen - 2]] = v;  // for this run; the file stays
      }
    } else {
      // The wanted yield itself is not kept: it becomes a price, from which the next pass computes
      // the yield shown.
      float wanted = yield;
      if (EditValueInPlace(ui, 45, row, 7, 2, wanted, kEditLimit))
        BondYield(db, bond, rates, wanted, price, date, kPriceFromYield);
    }
    PopHelpTopic(ui);
  }
  if (!display_only) CloseWindow(s, window, save);
  return out;
}

// Shows the accrued interest per 100 nominal, then multiplies it by a nominal typed into the same
// box; Esc or a nominal of 0 closes the box without a result.
void AccruedInterestDialog(Database& db, Ui& ui, int bond) {
  SecurityRecord& r = db.Record(bond);
  if (r.bond.maturity == 0) {
    ErrorBox(ui, "Fälligkeitsdatum muß angegeben werden"_cp, kHelpGeneral);
    return;
  }
  double a = AccruedInterest(r.bond.coupon, CouponsPerYear(r), r.bond.maturity, Today);
  std::string amount = Fixed(a, 10, 2);
  TrimText(amount);
  constexpr int kField = 10;
  MessageBox(ui, std::string("Stückzinsen "_cp) + amount + " / 100 *", false, kField + 16);
  Screen& s = ui.screen;
  // Taken before NumberField runs, since the result is placed relative to this position and not to
  // where typing ends.
  int col = s.video.cursor_col, row = s.video.cursor_row;
  double nominal = 0;
  KeyPress k = NumberField(ui, nominal, kField, 9999999.99, 2, ExitKeys{"\r\x1b", ""});
  if (k.ch == key::kEnter && nominal != 0) {
    // The interest goes in unrounded, although the box shows two decimals: 2.5 per 100 with a
    // nominal of 5000 gives 125.00.
    std::string result = Fixed(a / 100 * nominal, 0, 2);
    WriteTextAttr(s, col + kField, row, " = " + result, s.colours.window);
    GotoCell(s, col + kField + 3 + static_cast<int>(result.size()), row);
    KeyPress w;
    do w = ReadKeyPress(ui);
    while (w.ch != key::kEnter && w.ch != key::kEsc && w.ch != 255);
  }
  CloseMessageBox(ui);
}

}  // namespace zentar
