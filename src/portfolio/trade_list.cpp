// The trade list of a holding with its entry editor and the purchase analysis.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "portfolio/trade_screen_parts.h"
#include "portfolio/trade_screens.h"
#include "portfolio/trades.h"
#include "portfolio/valuation.h"
#include "records/selection.h"
#include "ui/ui.h"

namespace zentar {

namespace trade_screens {

// Each row pairs the text on the screen with the key it stands for. The rows with Star() are put
// together anew on every call, so the legend has to be fetched again after a switch has changed.
std::vector<KeyLegend> HoldingsLegend() {
  return {{std::string("CR   Handelseinträge"_cp), Ch(key::kEnter)},
          {"F2   Neuen Titel ins Depot nehmen", Ext(key::kF2)},
          {"F3 " + Star(kZinsen) + " Saldo incl. Zinsen", Ext(key::kF3)},
          {"F4 " + Star(kSaldo) + " Saldo incl. Dividenden", Ext(key::kF4)},
          {"F5   Saldierungsart", Ext(key::kF5)},
          {"F6   Titel umbuchen", Ext(key::kF6)},
          {"F7 " + Star(kDep000) + " Einträge ohne Bestand anzeigen", Ext(key::kF7)},
          {std::string("F8   Titel aus Depot löschen"_cp), Ext(key::kF8)},
          {std::string("F9   limit. Aufträge prüfen"_cp), Ext(key::kF9)},
          {"^C   Chartdarstellung", Ch(key::kCtrlC)},
          {"ESC  Abbruch", Ch(key::kEsc)}};
}

// Handles the keys that change how balances are worked out and gives false for any other key, so
// the caller can try its own. Alt-F3 works too although the legends do not list it. The depot
// itself is not touched, and the caller has to draw its list again.
bool SwitchKey(Ui& ui, KeyPress k) {
  if (IsExtKey(k, key::kF3)) {
    Toggle(kZinsen);
  } else if (IsExtKey(k, key::kF4)) {
    Toggle(kSaldo);
  } else if (IsExtKey(k, kAltF3)) {
    Toggle(kZzins);
  } else if (IsExtKey(k, key::kF5)) {
    ChooseRealisation(ui);
  } else {
    return false;
  }
  return true;
}

}  // namespace trade_screens

namespace {

using namespace trade_screens;

// ---------------------------------------------------------------- the entry editor

// Where the fields of an entry stand on its line (columns of the trade list, 1-based).
constexpr int kKindCol = 1, kRateCol = 10, kDateCol = 18, kQuantityCol = 27, kPriceCol = 35,
              kFeeCol = 47, kValidCol = 67;
// The order is the order in which Run() steps through the fields with ++f and --f. The sixth field
// has two meanings: "valid until" for orders, the exchange rate for purchases and sales in a
// foreign currency.
enum Field { kKindField, kDateField, kQuantityField, kPriceField, kFeeField, kSixthField };

// Edits one entry directly in h.trades, field by field, on its line of the trade list. There is no
// working copy: Esc drops the field being typed, but fields already left keep their new values.
// Quantity changes also move the holding's quantity, and the fees of orders move the depot's total
// of limit fees.
struct EntryEditor {
  Database& db;
  Ui& ui;
  Depot& d;
  Holding& h;
  const SecurityContext& c;
  std::size_t k;  // the entry (follows it through realisation and date order)
  int left, row;  // screen column of line column 1, the entry's row
  bool walking;   // a new entry: the fields one after the other
  // Set as soon as a value has been stored; the caller adds it to its own flag, even when the
  // editor ended with Esc.
  bool changed = false;

  // Looks the entry up by k on every call, because sorting and realisation can move it. A
  // reference kept from an earlier call may then stand for a different entry.
  TradeEntry& T() { return h.trades[k]; }
  int Col(int col) const { return left + col - 1; }
  bool HasSixth() {
    int kind = T().kind;
    return IsOrder(kind) || (c.foreign && (kind == kPurchase || kind == kSale));
  }
  // Depends on the kind, so it is asked again after each field: 5 for an order, 4 for a purchase
  // in DM.
  int LastField() { return HasSixth() ? kSixthField : kFeeField; }

  // Realise() takes the index of the entry as an int and gives its new place back through the
  // pointer. Without taking it over into k the editor would go on in another entry's line.
  void RealiseKeepingEntry() {
    int cursor = static_cast<int>(k);
    Realise(h, Settings().order, c.unit, &cursor);
    k = static_cast<std::size_t>(cursor);
  }

  // The sum arrives in 64 bits, so a result such as 2147483647 + 1 is seen here before it is cut
  // to 32 bits. On false the held quantity is unchanged and callers leave the entry as it was too,
  // which keeps both in step.
  bool SetHeld(int64_t q) {
    if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min()) {
      Beep(ui, 250, 100);
      return false;
    }
    h.quantity = static_cast<int32_t>(q);
    return true;
  }

  // Row stays the same while k may change: an entry moved by its date is still drawn where its
  // editing began, until the list is built again.
  void Redraw() {
    std::string line = TradeListLine(d.fees, h, k, c, Settings(), false);
    WriteTextAttr(ui.screen, left, row, line, ui.screen.colours.window);
  }

  // A text field edited in place; Enter, Esc, Up, Down and Tab end it.
  KeyPress EditText(int col, int width, std::string& text, std::string_view allowed) {
    GotoCell(ui.screen, Col(col), row);
    ui.edit.start_offset = 0;
    return LineEdit(ui, text, width, width, allowed,
                    ExitKeys{"\r\x1b\t", std::string{static_cast<char>(key::kUp),
                                                     static_cast<char>(key::kDown)}});
  }

  // A number field: the value (shown with decimals) replaced when the text is one.
  KeyPress EditNumber(int col, int width, double& value, double maximum, int decimals) {
    // Zero is shown as an empty field. In return an empty text leaves the value as it was, so a
    // value is cleared by typing 0, not by deleting its digits.
    std::string text = value != 0 ? Fixed(value, 0, decimals) : "";
    for (;;) {
      KeyPress e = EditText(col, width, text, "0123456789.,");
      if (e.ch == key::kEsc) return e;
      std::string t = text;
      TrimText(t);
      // Comma and point both count as the decimal sign: "12,50" becomes 12.50. A thousands point
      // is not understood: "1.234,50" turns into "1.234.50", where strtod stops at the second
      // point, and the text is refused.
      std::replace(t.begin(), t.end(), ',', '.');
      if (t.empty()) return e;
      char* end = nullptr;
      double v = std::strtod(t.c_str(), &end);
      if (end && *end == '\0' && std::isfinite(v) && v >= 0 && v <= maximum) {
        value = v;
        return e;
      }
      Beep(ui, 250, 100);
      // Without a user nobody would correct the text and the loop would not end, so a refused text
      // counts as Esc and the value stays.
      if (ui.keys.non_interactive) return Ch(key::kEsc);
    }
  }

  // Works like EditNumber: date 0 is shown as an empty field, an empty text keeps the old date,
  // and a text that gives no date is asked for again after a beep.
  KeyPress EditDate(int col, PackedDate& date) {
    std::string text = date ? DateText(date) : "";
    for (;;) {
      // as every date field: overwriting from its start, left only with a key
      ui.edit.date_mode = true;
      GotoCell(ui.screen, Col(col), row);
      ui.edit.start_offset = 0;
      LineEditOptions o = LineEditOptionsFromAllowed("0123456789. ");
      o.start_overwrite = true;
      KeyPress e = LineEdit(ui, text, 8, 8, o,
                            ExitKeys{"\r\x1b\t", std::string{static_cast<char>(key::kUp),
                                                             static_cast<char>(key::kDown)}});
      // Switched off before any of the returns below, so that the mode does not spill over into
      // the text and number fields edited next.
      ui.edit.date_mode = false;
      if (e.ch == key::kEsc) return e;
      std::string t = text;
      TrimText(t);
      if (t.empty()) return e;
      if (PackedDate p = PackedDateFromText(t)) {
        date = p;
        return e;
      }
      Beep(ui, 250, 100);
      if (ui.keys.non_interactive) return Ch(key::kEsc);
    }
  }

  // The kind menu; false after Esc.
  bool ChooseKind() {
    std::vector<std::string> names;
    for (int kind = 1; kind <= 5; ++kind) names.emplace_back(TradeKindName(kind));
    int chosen = T().kind == kAssignedLot ? kPurchase : std::max<int>(T().kind, 1);
    ListMenuArgs m;
    m.left = Col(kKindCol);
    // Opens below the entry, but on a screen of 25 rows no lower than row 18, so that the five
    // kinds still fit.
    m.top = std::min(row + 1, ui.screen.Rows() - 7);
    SelectMenu(ui, kMenuTradeKind);
    KeyPress e = ListMenu(ui, names, chosen, m);
    FreeMenu(ui, -kMenuTradeKind);
    if (e.ch == key::kEsc || chosen < 1) return false;
    int from = T().kind, to = chosen;
    // Choosing "purchase" for an assigned lot is no change: the lot keeps its kind and its sale
    // date.
    if (from == to || (from == kAssignedLot && to == kPurchase)) return true;
    // A refused quantity leaves the old kind but is not an Esc. For a new entry the kind is then
    // still unset, which makes Run() end and NewEntry() remove it.
    if (!SetHeld(QuantityAfterKindChange(h.quantity, from, to, T().quantity))) return true;
    // The fees of orders are summed in limit_fees_total, those of other kinds are not. An order
    // with a fee of 5 that becomes a purchase takes a total of 25 down to 20; the way back adds it
    // again.
    if (IsOrder(from) && !IsOrder(to)) {
      d.fees.limit_fees_total -= T().fee;  // no longer a limit fee
      walking = true;                      // on with quantity, price and fee as new
    } else if (!IsOrder(from) && IsOrder(to)) {
      d.fees.limit_fees_total += T().fee;
    }
    T().kind = static_cast<uint8_t>(to);
    // The second date means "valid until" for an order and the day of the sale for a lot. A change
    // from order to order keeps it; where the meaning changes it is cleared, so that no sale date
    // is read as a validity.
    if (IsOrder(to)) {
      if (from == kAssignedLot) T().second_date = 0;
    } else {
      T().second_date = 0;
    }
    changed = true;
    // A sale that appears or disappears changes which purchase lots are used up, so the lots are
    // assigned again. This comes last, when kind, date and quantity already agree.
    if (from == kSale || to == kSale) RealiseKeepingEntry();
    return true;
  }

  // Three ways to a fee: a new purchase or sale starts with the proposed fee, an existing fee can
  // be added to or replaced, and an entry without a fee gets a plain field. The result is stored
  // in one place at the end.
  KeyPress EditFee() {
    TradeEntry& t = T();
    double fee = t.fee;
    KeyPress e;
    bool fresh = walking && (t.kind == kPurchase || t.kind == kSale);
    if (fresh) {
      // The proposal is rounded to whole pfennigs, the two decimals the field shows: 12.3456 gives
      // 1234.56, rounded 1235, so 12.35. It is stored when the field is left with Enter, not on
      // Esc.
      fee = std::round(ProposeFee(d.fees, t, c, Settings().anlgeb) * 100) / 100;
      e = EditNumber(kFeeCol, 8, fee, kMaxFee, 2);
    } else if (t.fee != 0) {
      KeyPress a = ShowAndWait(ui, "A = Gebühr addieren, N = Neuer Wert? A"_cp);
      if (a.ch == key::kEsc) return a;
      // Any key but Esc and N means adding: a fee of 10 and an input of 2.50 give 12.50. An empty
      // input adds 0 and changes nothing.
      if (a.ch == 'N' || a.ch == 'n') {
        e = EditNumber(kFeeCol, 8, fee, kMaxFee, 2);
      } else {
        double add = 0;
        e = EditNumber(kFeeCol, 8, add, kMaxFee, 2);
        fee = t.fee + add;
      }
    } else {
      e = EditNumber(kFeeCol, 8, fee, kMaxFee, 2);
    }
    if (e.ch != key::kEsc && fee != t.fee) {
      // Books the difference alone, so it must run before t.fee is overwritten: raising an order's
      // fee from 5 to 8 adds 3 to the total.
      if (IsOrder(t.kind)) d.fees.limit_fees_total += static_cast<float>(fee) - t.fee;
      t.fee = static_cast<float>(fee);
      changed = true;
    }
    return e;
  }

  // Edits field f and returns the key that ended it, which Run() turns into the next step. Values
  // are stored here, each compared with the old one first where an unchanged field must not count
  // as a change.
  KeyPress EditField(int f) {
    TradeEntry& t = T();
    KeyPress e;
    switch (f) {
      case kKindField:
        // A new entry gets the menu at once. For an existing one the kind is just highlighted, so
        // the user can pass over it; Enter opens the menu, and Esc there ends the whole editor.
        if (walking) return ChooseKind() ? Ch(key::kEnter) : Ch(key::kEsc);
        HighlightCells(ui, Col(kKindCol), row, 15, true);
        e = ReadKeyPress(ui);
        HighlightCells(ui, Col(kKindCol), row, 15, false);
        if (e.ch == key::kEnter && !ChooseKind()) return Ch(key::kEsc);
        return e;
      case kDateField: {
        PackedDate date = t.date;
        // The proposal stays in the local copy until the field is left with a key other than Esc,
        // so it is stored by the comparison below like a typed date.
        if (walking && date == 0) date = ProposedDate();
        e = EditDate(kDateCol, date);
        if (e.ch != key::kEsc && date != t.date) {
          t.date = date;
          // The entries are kept in date order, so a new date can move the entry. From here on t
          // may stand for a different entry, which is why the kind is read again through k.
          k = PlaceByDate(h, k);
          changed = true;
          if (h.trades[k].kind == kSale) RealiseKeepingEntry();
        }
        return e;
      }
      case kQuantityField: {
        double n = t.quantity;
        e = EditNumber(kQuantityCol, 8, n, kMaxTradeQuantity, 0);
        int32_t after = static_cast<int32_t>(n);
        // SetHeld() comes last in the condition because it already changes the holding: it must
        // run just for a real change, and the entry takes the new quantity only if it agreed.
        if (e.ch != key::kEsc && after != t.quantity &&
            SetHeld(QuantityAfterQuantityChange(h.quantity, t.kind, t.quantity, after))) {
          t.quantity = after;
          changed = true;
          if (t.kind == kSale) RealiseKeepingEntry();
        }
        return e;
      }
      case kPriceField: {
        // Prices are edited as the list quotes them and stored divided by the factor. With a
        // factor of 100 a bond stored as 0.985 shows 98.50, and an input of 99 is stored as 0.99.
        double p = static_cast<double>(t.price) * c.factor;
        e = EditNumber(kPriceCol, 10, p, kMaxTradePrice, 2);
        // Compared as float, the precision that is stored; the double from the field would often
        // differ without any real change.
        if (e.ch != key::kEsc && static_cast<float>(p / c.factor) != t.price) {
          t.price = static_cast<float>(p / c.factor);
          changed = true;
        }
        return e;
      }
      case kFeeField:
        return EditFee();
      default:
        if (IsOrder(t.kind)) {
          PackedDate valid = t.second_date;
          e = EditDate(kValidCol, valid);
          if (e.ch != key::kEsc && valid != t.second_date) {
            t.second_date = valid;
            changed = true;
          }
        } else {
          double rate = t.foreign ? t.rate : 0;
          e = EditNumber(kRateCol, 6, rate, kMaxExchangeRate, 3);
          if (e.ch != key::kEsc) {
            // Three decimals are kept, and a rate of 0 takes the mark for a set rate away. An
            // input of 0.0004 is rounded to 0 and so counts as no rate.
            rate = std::round(rate * 1000) / 1000;
            t.foreign = rate != 0;
            t.rate = static_cast<float>(rate);
            changed = true;
          }
        }
        return e;
    }
  }

  // Runs the editor; the key that ended it (Esc, Enter, or Up/Down beyond the fields).
  KeyPress Run() {
    // Keys other than Esc and Up move one field forward. A new order goes through kind, date,
    // quantity, price and validity; a new purchase in DM through kind, date, quantity, price and
    // fee, and then ends.
    int f = kKindField;
    for (;;) {
      Redraw();
      KeyPress e = EditField(f);
      // The kind menu was left without a choice. No other field makes sense without a kind, and
      // NewEntry() recognises the unset kind and removes the entry.
      if (T().kind == kTradeNone) return Ch(key::kEsc);
      Redraw();
      if (e.ch == key::kEsc) return e;
      bool up = IsExtKey(e, key::kUp);
      if (up) {
        if (f == kKindField) return e;
        --f;
        // The way back skips the fee of a new order as the way forward does.
        if (f == kFeeField && IsOrder(T().kind) && walking) --f;
        continue;
      }
      if (f >= LastField()) return e;
      ++f;
      if (f == kFeeField && IsOrder(T().kind) && walking) ++f;  // orders: no fee when new
      if (f > LastField()) return e;
    }
  }
};

// ---------------------------------------------------------------- the purchase analysis

struct AnalysisText {
  std::vector<std::string> lines;  // 72 columns each
  void Put(std::size_t row, int col, std::string_view text) {
    // Rows may be written in any order: missing ones are filled in as blank lines of 72 columns.
    // Text beyond the last column is cut off, and a second text in a row leaves the cells around
    // it alone.
    if (lines.size() <= row) lines.resize(row + 1, std::string(72, ' '));
    std::string& l = lines[row];
    for (std::size_t i = 0; i < text.size() && static_cast<std::size_t>(col) + i < l.size(); ++i)
      l[static_cast<std::size_t>(col) + i] = text[i];
  }
};

std::string Money(double v, int width = 12) {
  return Fixed(v, width, 2);
}

// Lays the analysis out as text for both the window and the printer. Costs stand on the left; from
// column 38 on stands the result of the sale for an assigned lot, or the current price with the
// target prices for pieces still held. The window's input fields lie on fixed rows of this layout,
// so rows cannot be moved here alone.
AnalysisText AnalysisLines(const PurchaseAnalysis& a, const TradeEntry& t, const SecurityContext& c,
                           const ValuationSettings& s) {
  AnalysisText out;
  std::string per = c.bond ? "100" : std::string("Stück"_cp);
  std::string name = c.name + (c.wkn.empty() ? "" : " (" + c.wkn + ")");
  out.Put(0, 1,
          "Ankauf " + Fixed(a.n, 0, 0) + " " + name + " vom " + DateText(t.date) + " zu " +
              Fixed(static_cast<double>(t.price) * a.d, 0, 3) + " pro " + per);
  out.Put(2, 1, "Gesamtkaufpreis:" + Money(a.amount + a.fee) + " DM");
  out.Put(2, 38, "Tage im Bestand : " + std::to_string(a.days));
  out.Put(3, 1, "Fremdkapital   :" + Money(a.borrowed));
  out.Put(4, 1, "Weiterverzinsung:" + Fixed(s.zins, 7, 2) + " %");
  out.Put(5, 1, "Zinssatz       :" + Fixed(a.debit_rate, 12, 4) + " %");
  out.Put(6, 1, std::string("Zinseszinsen    : ") + (s.zzins ? "JA" : "NEIN"));
  out.Put(7, 1, "Sollzinsen     :" + Money(a.interest));
  out.Put(9, 1, "Angaben pro " + per + ":");
  out.Put(10, 1, "Preis          :" + Money(a.unit_price));
  out.Put(11, 1, std::string("Gebühren       :"_cp) + Money(a.unit_fee));
  out.Put(12, 1, "Sollzinsen     :" + Money(a.unit_interest));
  // Income lowers the costs and is shown with a minus sign. Zero is taken out first, as negating
  // it would print "-0.00".
  out.Put(13, 1,
          (c.bond ? "Habenzinsen    :" : "Dividenden     :") +
              Money(a.unit_income != 0 ? -a.unit_income : 0.0));
  out.Put(14, 1, "============================");
  out.Put(15, 1, "Kosten         :" + Money(a.cost));
  // An unknown value becomes stars of the same 12 columns, so the percent signs stay in line.
  auto percent = [](bool known, double v) {
    return known ? Fixed(v, 12, 2) : std::string("      ***.**");
  };
  if (a.lot) {
    // Decides between "Verlust" and "Gewinn" alone; the percentage comes from the analysis. A sale
    // at 120 with a fee of 2 and costs of 110 gives 8, a gain.
    double result = a.sale_price - a.sale_fee - a.cost;
    out.Put(10, 38, "Gesamtkosten    :" + Money(a.cost));
    out.Put(11, 38, std::string("Verkaufsgebühr  :"_cp) + Money(a.sale_fee));
    out.Put(12, 38, "Verkaufskurs    :" + Money(a.sale_price));
    out.Put(13, 38, "=============================");
    out.Put(14, 38,
            (result < 0 ? "Verlust         :" : "Gewinn          :") +
                percent(a.gain_known, a.gain_percent) + " %");
    out.Put(15, 38, "Rendite p.a.    :" + percent(a.yield != kNoYield, a.yield) + " %");
  } else {
    out.Put(10, 38, "Aktueller Kurs  :" + Money(a.current) + " DM");
    if (a.break_even_known) {
      out.Put(12, 38, "Break-Even      :" + Money(a.break_even));
      out.Put(13, 38, "Gewinn  " + Fixed(s.soll, 0, 2) + " %:" + Money(a.gain_price));
      out.Put(14, 38, "Rendite " + Fixed(s.soll, 0, 2) + " %:" + Money(a.yield_price));
    }
  }
  return out;
}

// Appends the text to the printer or file PRNNAM; false on a write error.
bool PrintLines(const std::vector<std::string>& lines, const std::string& name) {
  std::FILE* f = IsPrinterName(name) ? OpenPrinter() : nullptr;
  if (!IsPrinterName(name)) {
    std::string path = ResolveDosPath(name);
    // Appending keeps earlier printouts in the file.
    f = std::fopen(path.c_str(), "ab");
    if (!f) f = std::fopen(path.c_str(), "wb");
  }
  if (!f) return false;
  bool ok = true;
  for (const std::string& l : lines) {
    std::string text = l;
    // For a blank line nothing is found; npos + 1 wraps to 0 and the whole line is erased, leaving
    // an empty line.
    text.erase(text.find_last_not_of(' ') + 1);
    text += "\r\n";
    // The write stands before "&& ok", so the remaining lines are still written after an error
    // while the error is remembered.
    ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && ok;
  }
  ok = std::fwrite("\r\n", 1, 2, f) == 2 && ok;
  ok = std::fflush(f) == 0 && ok;
  // The file is closed in any case, since fclose() is the left operand. Errors of buffered data
  // may show up first in the flush or here, so both count.
  return std::fclose(f) == 0 && ok;
}

// F7: the window; true when the entry changed.
bool PurchaseInfo(Database& db, Ui& ui, Depot& d, Holding& h, std::size_t k,
                  const SecurityContext& c) {
  ValuationSettings s = Settings();
  if (!AnalysePurchase(d.fees, h, k, c, s).possible) {
    ErrorBox(ui, "Keine weiteren Informationen abrufbar", kHelpPurchaseInfo);
    return false;
  }
  Screen& sc = ui.screen;
  Rect window{4, 3, 79, 22};
  SavedArea save;
  OpenWindow(sc, window, "Erweiterte Info", &save, sc.pointer_mode, sc.pointer_mode);
  PushHelpTopic(ui, kHelpPurchaseInfo);
  // the five values that can be changed: borrowed amount, ZINS, debit rate, ZZINS, SOLL
  // left, right, up, down: one column
  std::vector<FieldItem> items = {{23, 8, 12, 1, 1, 5, 2, kFieldPlain},
                                  {24, 9, 7, 2, 2, 1, 3, kFieldPlain},
                                  {23, 10, 12, 3, 3, 2, 4, kFieldPlain},
                                  {25, 11, 4, 4, 4, 3, 5, kFieldPlain},
                                  {52, 18, 5, 5, 5, 4, 1, kFieldPlain}};
  int current = 1;
  bool changed = false;
  for (;;) {
    // Read again on each pass, because three of the five fields change the settings and the
    // figures must follow at once.
    s = Settings();
    PurchaseAnalysis a = AnalysePurchase(d.fees, h, k, c, s);
    AnalysisText text = AnalysisLines(a, h.trades[k], c, s);
    // The text of the last pass is wiped first; lines that are shorter or gone now would otherwise
    // leave remains.
    for (int r = window.top + 1; r < window.bottom; ++r)
      FillCells(sc, r, window.left + 1, window.right - window.left - 1,
                MakeCell(' ', sc.colours.window));
    for (std::size_t r = 0; r < text.lines.size(); ++r)
      WriteTextAttr(sc, 6, window.top + 2 + static_cast<int>(r), text.lines[r], sc.colours.window);
    std::vector<FieldItem> active(items.begin(), items.begin() + (a.lot ? 4 : 5));
    // An assigned lot shows no target prices, so the SOLL field is dropped and the ring is closed
    // over four fields: down from the fourth leads to the first, up from the first to the fourth.
    if (a.lot) active[3].down = 1, active[0].up = 4;
    ExitKeys exits{std::string{'\x1b', static_cast<char>(key::kCtrlD)}, ""};
    KeyPress e = SelectField(ui, active, current, nullptr, exits, "", 0);
    if (e.ch == key::kEsc) break;
    if (e.ch == key::kCtrlD) {
      if (!AskYesNo(ui, "Drucker bereit?", kHelpConfirm, true)) continue;
      std::string name =
          ConfigSettings.text[kPrnnam].empty() ? "PRN" : ConfigSettings.text[kPrnnam];
      std::vector<std::string> lines;
      for (const std::string& l : text.lines) lines.push_back(l);
      if (!PrintLines(lines, name))
        ErrorBox(ui, "Fehler beim Schreiben auf " + name, kHelpPurchaseInfo);
      continue;
    }
    if (e.ch != key::kEnter) continue;
    TradeEntry& t = h.trades[k];
    const FieldItem& item = active[static_cast<std::size_t>(current - 1)];
    GotoCell(sc, item.col, item.row);
    double v = 0;
    KeyPress done;
    switch (current) {
      case 1:
        v = t.borrowed;
        done = NumberField(ui, v, 12, 999999999, 2, ExitKeys{"\r\x1b", ""});
        // The borrowed amount and the debit rate belong to the entry and need a writable database.
        // The interest settings below do not, and they do not count as a change of the depot
        // either.
        if (done.ch != key::kEsc && !RefuseReadOnly(db)) {
          t.borrowed = static_cast<float>(v);
          changed = true;
        }
        break;
      case 2:
        v = ConfigSettings.number[kZins];
        done = NumberField(ui, v, 7, 999.99, 2, ExitKeys{"\r\x1b", ""});
        if (done.ch != key::kEsc && v >= 0) ConfigSettings.number[kZins] = v;
        break;
      case 3:
        v = t.debit_rate;
        done = NumberField(ui, v, 9, 999.9999, 4, ExitKeys{"\r\x1b", ""});
        if (done.ch != key::kEsc && v >= 0 && !RefuseReadOnly(db)) {
          t.debit_rate = static_cast<float>(v);
          changed = true;
        }
        break;
      case 4:
        Toggle(kZzins);
        break;
      default:
        v = ConfigSettings.number[kSoll];
        done = NumberField(ui, v, 7, 999.99, 2, ExitKeys{"\r\x1b", ""});
        if (done.ch != key::kEsc && v >= 0) ConfigSettings.number[kSoll] = v;
        break;
    }
  }
  PopHelpTopic(ui);
  CloseWindow(sc, window, save);
  return changed;
}

// ---------------------------------------------------------------- the trade list

std::vector<KeyLegend> TradeLegend() {
  // Built anew each time the list opens, so that the switch rows are up to date. Alt-F3 also
  // closes the list and is handled, but has no row here.
  return {{std::string("CR   Eintrag ändern"_cp), Ch(key::kEnter)},
          {"F2   Neuen Eintrag aufnehmen", Ext(key::kF2)},
          {"F3 " + Star(kZinsen) + " Saldo incl. Zinsen", Ext(key::kF3)},
          {"F4 " + Star(kSaldo) + " Saldo incl. Dividenden", Ext(key::kF4)},
          {"F5   Saldierungsart", Ext(key::kF5)},
          {"F6   Steuergutschrift", Ext(key::kF6)},
          {"F7   Erweiterte Info", Ext(key::kF7)},
          {std::string("F8   Eintrag löschen"_cp), Ext(key::kF8)},
          {std::string("F9   Bestand ändern"_cp), Ext(key::kF9)},
          {std::string("F10  Kurs ändern"_cp), Ext(key::kF10)},
          {"^C   Chart", Ch(key::kCtrlC)},
          {"ESC  Abbruch", Ch(key::kEsc)}};
}

// The switches both lists share; true when the key was one of them.

// A new entry appended and edited; removed again when its kind stays unset.
bool NewEntry(Database& db, Ui& ui, Depot& d, Holding& h, const SecurityContext& c, int left,
              int row, int& cursor) {
  if (h.trades.size() >= 65535) return false;
  // Appended before editing because the editor works on an entry inside h.trades. Once a kind is
  // chosen the entry stays, even if a later field is left with Esc.
  h.trades.push_back(TradeEntry{});
  EntryEditor ed{db, ui, d, h, c, h.trades.size() - 1, left, row, true};
  ed.Run();
  if (ed.T().kind == kTradeNone) {
    // Removed at the editor's index, not simply at the end, as the editor is the one that tracks
    // the entry's place.
    h.trades.erase(h.trades.begin() + static_cast<std::ptrdiff_t>(ed.k));
    return ed.changed;
  }
  // The cursor counts from 1, k from 0, and a date may have moved the entry away from the end.
  cursor = static_cast<int>(ed.k) + 1;
  return true;
}

}  // namespace

namespace {

// The trade list of one holding while it is open: the holding, its security, where the
// list stands, and what has changed.
struct TradeList {
  Database& db;
  Ui& ui;
  Depot& d;
  Holding& h;
  // The security as the database gives it. The chart and the heading's date use it, while lines
  // and analysis use view with the price set by F10.
  SecurityContext c;
  Rect window;
  int left = 3, list_top = 0;
  bool changed = false;
  int cursor = 1;
  double shown_price = 0;  // F10 changes the price of this screen only
  SecurityContext view;    // c with the shown price
  ValuationSettings settings;
  // Screen row of the chosen entry. The list may be scrolled, so the row cannot be worked out from
  // the cursor; the list's key callback records it.
  int entry_row = 0;

  // The heading rows: the holding's name, its quantity, the price and the columns.
  void DrawHeading() {
    Screen& s = ui.screen;
    uint8_t a = s.colours.window;
    for (int r = window.top + 1; r < window.bottom; ++r)
      FillCells(s, r, window.left + 1, window.right - window.left - 1, MakeCell(' ', a));
    std::string name = HoldingName(c) + (c.wkn.empty() ? "" : " (" + c.wkn + ")");
    WriteTextAttr(s, left, window.top + 1, name, a);
    WriteTextAttr(s, left + 30, window.top + 1, "Bestand: " + std::to_string(h.quantity), a);
    // A latest price of -1 stands for no price at all.
    std::string price = view.latest != -1 ? Fixed(view.latest * c.factor, 0, 2) + " (" +
                                                DateText(c.latest_date) + ")"
                                          : std::string("nicht verfügbar"_cp);
    WriteTextAttr(s, left + 52, window.top + 1, "Kurs: " + price, a);
    WriteTextAttr(s, left, window.top + 3, TradeListHeading(c, settings, false), a);
  }

  // The entries as a list with its legend; the key that closed it, none when the list is to
  // be shown again.
  std::optional<KeyPress> ChooseFromList() {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < h.trades.size(); ++i)
      lines.push_back(TradeListLine(d.fees, h, i, view, settings, false));
    // The cursor may point past the end after entries have gone. clamp needs at least one line;
    // the screen's loop sees to that by not calling this for an empty holding.
    cursor = std::clamp(cursor, 1, static_cast<int>(lines.size()));
    ListMenuArgs m;
    m.left = left;
    m.top = list_top;
    m.hmargin = 0;
    m.exit_keys = ExitKeys::Exts({key::kF1, key::kF2, key::kF3, key::kF4, key::kF5, key::kF6,
                                  key::kF7, key::kF8, key::kF9, key::kF10, kAltF3});
    m.exit_keys.chars = std::string{static_cast<char>(key::kCtrlC)};
    m.key_proc = [&](KeyPress, int, int, int row) { entry_row = row; };
    return FramelessList(ui, kMenuTrades, lines, cursor, m, TradeLegend());
  }

  // The list closed with its menu: its lines stay on the screen while an entry is edited.
  void KeepLines(std::size_t at) {
    Screen& s = ui.screen;
    // Places each line relative to the chosen one: with entry index 5 on row 12, index 3 goes to
    // row 10. Lines that would fall outside the list area are left out.
    for (std::size_t i = 0; i < h.trades.size(); ++i) {
      int row = entry_row + static_cast<int>(i) - static_cast<int>(at);
      if (row >= list_top && row < window.bottom)
        WriteTextAttr(s, left, row, TradeListLine(d.fees, h, i, view, settings, false),
                      s.colours.window);
    }
  }

  void EditEntry(std::size_t at) {
    EntryEditor ed{db, ui, d, h, view, at, left, entry_row, false};
    KeyPress e = ed.Run();
    changed |= ed.changed;
    // Follows the entry to its new place first; Up beyond the first field or Down beyond the last
    // then goes on to the neighbouring entry, if there is one.
    cursor = static_cast<int>(ed.k) + 1;
    if (IsExtKey(e, key::kUp) && cursor > 1) --cursor;
    if (IsExtKey(e, key::kDown) && cursor < static_cast<int>(h.trades.size())) ++cursor;
  }

  // Sets the held quantity directly; the trade entries stay as they are. An unchanged number is
  // not a change of the depot.
  void EditQuantity() {
    Screen& s = ui.screen;
    double q = h.quantity;
    MessageBox(ui, "Bestand:", false, 12);
    GotoCell(s, s.video.cursor_col + 1, s.video.cursor_row);
    KeyPress e = NumberField(ui, q, 11, kMaxHeldQuantity, 0, ExitKeys{"\r\x1b", ""});
    CloseMessageBox(ui);
    if (e.ch != key::kEsc && static_cast<int32_t>(q) != h.quantity) {
      h.quantity = static_cast<int32_t>(q);
      changed = true;  // written with the depot, as every other change
    }
  }

  // What a key does to the entry at the cursor; false when the list is to close.
  bool Handle(KeyPress k, std::size_t at) {
    // The order of the branches is a rule: switches, chart, tax credit, analysis and screen price
    // come before the read-only test and work in a read-only database as well. Whatever edits the
    // depot belongs below it.
    if (SwitchKey(ui, k)) return true;
    if (k.ch == key::kCtrlC) {
      ShowChart(db, ui, c);
    } else if (IsExtKey(k, key::kF6)) {
      EditTaxCredit(ui);
    } else if (IsExtKey(k, key::kF7)) {
      if (h.security == 0 || c.index == 0)
        ErrorBox(ui, "Posten ist nicht benannt", kHelpTrades);
      else if (at < h.trades.size())
        changed |= PurchaseInfo(db, ui, d, h, at, view);
    } else if (IsExtKey(k, key::kF10)) {
      // Asked in the quoted unit and kept divided by the factor, as prices are stored. A missing
      // price (-1) starts the field at 0, and an input of 0 leaves the shown price alone.
      double p = shown_price > 0 ? shown_price * c.factor : 0;
      if (AskNumber(ui, "Kurs:", 10000000000.0, 3, p) && p > 0) shown_price = p / c.factor;
    } else if (RefuseReadOnly(db)) {
      return true;
    } else if (IsExtKey(k, key::kF2)) {
      // The new line goes below the last entry, or on the last row inside the window when the list
      // fills it.
      int row = std::min(list_top + static_cast<int>(h.trades.size()), window.bottom - 1);
      changed |= NewEntry(db, ui, d, h, view, left, row, cursor);
      // The new entry was given up and the holding has no others, so there is no list to go back
      // to.
      if (h.trades.empty()) return false;
    } else if (k.ch == key::kEnter && at < h.trades.size()) {
      EditEntry(at);
    } else if (IsExtKey(k, key::kF8) && at < h.trades.size()) {
      // An entry without a kind holds nothing worth asking about and is deleted at once.
      if (h.trades[at].kind != kTradeNone &&
          !AskYesNo(ui, "Eintrag wirklich löschen?"_cp, kHelpConfirm, false))
        return true;
      DeleteTradeEntry(d, h, at);
      changed = true;
      if (h.trades.empty()) return false;
    } else if (IsExtKey(k, key::kF9)) {
      EditQuantity();
    }
    return true;
  }
};

}  // namespace

// Shows and edits the trades of holding hk, which must exist in d. Each pass realises the sales
// anew, draws the heading, gets a key from the list and lets Handle() act on it. Changes go
// straight into d and nothing is written to the database here: true tells the caller that d
// differs. The holdings must not be added to or removed meanwhile, as h refers into them.
bool TradeListScreen(Database& db, Ui& ui, Depot& d, std::size_t hk) {
  Screen& s = ui.screen;
  Holding& h = d.holdings[hk];
  TradeList t{
      db, ui, d, h, MakeSecurityContext(db, h.security), Rect{1, 2, s.Cols(), s.Rows() - 1}};
  SavedArea save;
  OpenWindow(s, t.window, "Handel", &save, s.pointer_mode, s.pointer_mode);
  PushHelpTopic(ui, kHelpTrades);
  t.list_top = t.window.top + 4;
  t.shown_price = t.c.latest;
  bool start_new = h.trades.empty();
  for (;;) {
    t.view = t.c;
    // Built from c on each pass, so the F10 price affects this screen and is forgotten when it
    // closes.
    t.view.latest = t.shown_price;
    t.settings = Settings();
    // Realise() counts from 0, the list from 1. It runs on every pass because F5 may have changed
    // the order in which lots are used up, and it moves the cursor along with its entry.
    int rc = t.cursor - 1;
    Realise(h, t.settings.order, t.c.unit, &rc);
    t.cursor = rc + 1;
    t.DrawHeading();
    KeyPress k;
    t.entry_row = t.list_top;
    if (start_new || h.trades.empty()) {
      start_new = false;
      if (RefuseReadOnly(db)) break;
      // A holding without entries has no list to show, so the pass acts as if F2 had been pressed.
      k = Ext(key::kF2);
    } else {
      std::optional<KeyPress> chosen = t.ChooseFromList();
      // The list asks to be shown again without a key; the next pass picks up settings and entries
      // afresh.
      if (!chosen) continue;
      k = *chosen;
      if (k.ch == key::kEsc || t.cursor < 1) break;
    }
    // With a cursor of 0 the subtraction would wrap to a huge index; the lower bound of 1 gives
    // index 0.
    std::size_t at = static_cast<std::size_t>(std::max(t.cursor, 1) - 1);
    // The list has taken its lines off the screen; they are put back before Handle(), whose editor
    // redraws just the line of its own entry.
    t.KeepLines(at);
    if (!t.Handle(k, at)) break;
  }
  PopHelpTopic(ui);
  CloseWindow(s, t.window, save);
  return t.changed;
}

}  // namespace zentar
