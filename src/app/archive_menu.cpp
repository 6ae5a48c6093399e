// The archive menu and the detail screens of the securities.
#include "app/archive_menu.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/bonds.h"
#include "analysis/key_figures.h"
#include "analysis/warrants.h"
#include "app/price_editor.h"
#include "calendar/fields.h"
#include "chart/chart_screen.h"
#include "config/config.h"
#include "db/identifiers.h"
#include "db/sectors_groups.h"
#include "editor/info_file.h"
#include "platform/cp437.h"
#include "records/adjustments.h"
#include "records/catalogue_dialogs.h"
#include "records/selection.h"
#include "records/set_selection.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// The note has a fixed place in the last screen row; ShowNotAvailable and ClearNote share column
// and width so that clearing covers the whole text.
constexpr int kNoteCol = 36;
constexpr int kNoteWidth = 20;

// The keys that leave the archive for the menu bar: Left, Right and the bar's hotkeys.
// What the detail screen shows of a security.
std::string WpknText(const Database& db, const SecurityRecord& r) {
  if (r.wpkn == 0 || r.wpkn > r.identifiers.size()) return "";
  return std::string(db.catalogue.identifiers.Text(r.identifiers[r.wpkn - 1u]));
}

std::string SectorText(const Database& db, const SecurityRecord& r) {
  // Sectors count from 1 with 0 for none, hence the - 1 below.
  if (r.sector == 0 || r.sector > db.catalogue.sectors.size()) return "";
  return db.catalogue.sectors[r.sector - 1u];
}

std::string CurrencyText(const Database& db, const SecurityRecord& r, std::size_t width) {
  int c = TableIndexOfNumber(db, CurrencyOf(r));
  // A security without a currency, or with one that is not in the table, is shown in DM.
  if (c == 0) return "DM";
  std::string name = db.catalogue.Record(c).name;
  if (name.size() > width) name.resize(width);
  return name;
}

// The first identifier is the name, and the WPKN is taken off only when it is a separate entry:
// four identifiers with wpkn 3 leave two synonyms, with wpkn 1 three. An empty list would give -1,
// hence the max.
int SynonymCount(const SecurityRecord& r) {
  int n = static_cast<int>(r.identifiers.size()) - 1 - (r.wpkn > 1 ? 1 : 0);
  return std::max(n, 0);
}

std::string Fixed(double value, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// Cuts as well as pads. It counts bytes, so texts must already be in the one-byte screen character
// set.
std::string Padded(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

// The fields of the detail screens; each screen shows a few of them in its own order.
enum DetailField {
  kFieldName = 1,
  kFieldWpkn,
  kFieldSector,
  kFieldCurrency,
  kFieldEps,
  kFieldAdjustments,
  kFieldInformation,
  kFieldSynonyms,
  kFieldPrices,
  kFieldPutCall,
  kFieldBase,
  kFieldStrike,
  kFieldRatioNumerator,
  kFieldRatioDenominator,
  kFieldExpiry,
  kFieldCoupon,
  kFieldCouponDate,
  kFieldCouponsPerYear,
  kFieldMaturity,
};

constexpr int kValueCol = 24;
constexpr int kRightLabel = 46;
constexpr int kRightValue = 65;
// the sector's name up to the labels of the right column
constexpr int kSectorWidth = kRightLabel - kValueCol - 1;

// The cell where a value is drawn and edited. DrawScreen writes to the same positions with its own
// numbers, so moving a field means changing both.
struct FieldPlace {
  int field;
  int col, row, width;
};

// Where each field of a type's screen stands, in the order the cursor visits them.
std::vector<FieldPlace> FieldsOf(SecurityType type) {
  const FieldPlace name{kFieldName, kValueCol, 3, 20}, wpkn{kFieldWpkn, kValueCol, 4, 12},
      sector{kFieldSector, kValueCol, 5, kSectorWidth}, currency{kFieldCurrency, kValueCol, 6, 20},
      adjustments{kFieldAdjustments, kRightValue, 3, 6}, prices{kFieldPrices, kRightValue, 4, 6},
      synonyms{kFieldSynonyms, kRightValue, 5, 6};
  switch (type) {
    case kTypeOption:
      return {{kFieldPutCall, kValueCol, 7, 4},
              name,
              wpkn,
              sector,
              {kFieldBase, kValueCol, 8, 20},
              adjustments,
              synonyms,
              prices,
              {kFieldStrike, kValueCol, 9, 12},
              {kFieldRatioNumerator, kValueCol, 10, 12},
              {kFieldRatioDenominator, kValueCol + 15, 10, 12},
              {kFieldExpiry, kValueCol, 11, 10},
              currency};
    // Bonds have no field for adjustments, in line with DrawScreen, which leaves out that label
    // for them.
    case kTypeBond:
      return {name,
              wpkn,
              sector,
              currency,
              {kFieldCoupon, kValueCol, 8, 10},
              {kFieldCouponDate, kValueCol, 9, 6},
              {kFieldCouponsPerYear, kValueCol, 10, 2},
              {kFieldMaturity, kValueCol, 11, 10},
              synonyms,
              prices};
    // Shares and currencies share this screen; DrawScreen only labels the eps field differently.
    default:
      return {name,
              wpkn,
              sector,
              currency,
              {kFieldEps, kValueCol, 8, 12},
              adjustments,
              {kFieldInformation, kRightLabel, 7, 11},  // the key figures below
              synonyms,
              prices};
  }
}

// Turns the places into a ring for the cursor, numbered from 1: on the warrant's screen with 13
// fields, Up on the first goes to 13 and Down on the last to 1.
std::vector<FieldItem> ItemsOf(const std::vector<FieldPlace>& places) {
  std::vector<FieldItem> items;
  int n = static_cast<int>(places.size());
  for (int k = 0; k < n; ++k) {
    const FieldPlace& p = places[static_cast<std::size_t>(k)];
    FieldItem it;
    it.col = static_cast<uint8_t>(p.col);
    it.row = static_cast<uint8_t>(p.row);
    it.width = static_cast<uint8_t>(p.width);
    it.up = it.left = static_cast<uint8_t>(k == 0 ? n : k);
    it.down = it.right = static_cast<uint8_t>(k + 1 == n ? 1 : k + 2);
    items.push_back(it);
  }
  return items;
}

// Unlike CurrencyText this gives an empty text for an unknown number, as a warrant without a base
// has nothing to fall back on.
std::string NameOfNumber(const Database& db, uint16_t number, std::size_t width) {
  int t = TableIndexOfNumber(db, number);
  if (t == 0) return "";
  std::string name = db.catalogue.Record(t).name;
  if (name.size() > width) name.resize(width);
  return name;
}

std::string DateOrBlank(PackedDate d) {
  return d ? DateText(d) : "";
}

// Draws over what is there without clearing first, so it can run again after every key.
void DrawScreen(const Database& db, Ui& ui, const SecurityRecord& r) {
  Screen& s = ui.screen;
  uint8_t a = s.colours.window;
  auto label = [&](int col, int row, std::string_view text) {
    WriteTextAttr(s, col, row, text, a);
  };
  auto value = [&](int col, int row, const std::string& text, int width) {
    // Padding to the field's width wipes the rest of a longer value drawn before.
    WriteTextAttr(s, col, row, Padded(text, width), a);
  };
  label(3, 3, "Bezeichnung: ");
  value(kValueCol, 3, r.name, 20);
  label(3, 4, "Wertpapierkennummer: ");
  value(kValueCol, 4, WpknText(db, r), 12);
  label(3, 5, "Branche: ");
  value(kValueCol, 5, SectorText(db, r), kSectorWidth);
  label(3, 6, "Währung: "_cp);
  value(kValueCol, 6, CurrencyText(db, r, 20), 20);
  label(kRightLabel, 4, "Kurse: ");
  value(kRightValue, 4, std::to_string(r.close_count), 6);
  label(kRightLabel, 5, "Synonyme:");
  value(kRightValue, 5, std::to_string(SynonymCount(r)), 6);
  if (r.type != kTypeBond) {
    label(kRightLabel, 3, "Kursbereinigungen: ");
    value(kRightValue, 3, std::to_string(r.adjustments.size()), 6);
  }
  switch (r.type) {
    case kTypeOption:
      label(3, 7, "Art: ");
      value(kValueCol, 7, r.option.put ? "PUT " : "CALL", 4);
      label(3, 8, "Basiswert: ");
      value(kValueCol, 8, NameOfNumber(db, r.option.base, 20), 20);
      label(3, 9, "Basispreis: ");
      value(kValueCol, 9, Fixed(r.option.strike, 2), 12);
      label(3, 10, "Bezugsverh.: ");
      value(kValueCol, 10, Fixed(r.option.ratio_numerator, 4), 12);
      value(kValueCol + 15, 10, Fixed(r.option.ratio_denominator, 4), 12);
      label(3, 11, "Laufzeitende: ");
      value(kValueCol, 11, DateOrBlank(r.option.expiry), 10);
      break;
    case kTypeBond:
      label(3, 8, "Zinssatz: ");
      value(kValueCol, 8, Fixed(r.bond.coupon, 3), 10);
      label(3, 9, "Zinstermin: ");
      // Only day and month are shown; EditCouponDate takes the same six characters as its preset.
      value(kValueCol, 9, DateOrBlank(r.bond.coupon_date).substr(0, 6), 6);
      label(3, 10, "Zahlungsweise: 1/");
      value(kValueCol, 10, std::to_string(r.bond.coupons_per_year), 2);
      label(kValueCol + 2, 10, " jährlich"_cp);
      label(3, 11, "Fälligkeit: "_cp);
      value(kValueCol, 11, DateOrBlank(r.bond.maturity), 10);
      break;
    default:
      // One stored number with two meanings: for a currency it is the unit its rate is quoted for,
      // which CurrencyUnit reads in the warrant analysis.
      label(3, 8, r.type == kTypeCurrency ? "Einh.: " : "GpA  : ");
      value(kValueCol, 8, Fixed(r.eps, 2), 12);
      label(kRightLabel, 7, "Information");
      break;
  }
}

// Each line carries the key it stands for. DetailScreen puts the chosen key in place of F1 and
// handles it as if it had been typed, so a new line here needs a branch there.
std::vector<KeyLegend> LegendOf(SecurityType type) {
  auto ch = [](uint8_t c) { return KeyPress{c, 0, false}; };
  auto ext = [](uint8_t e) { return KeyPress{0, e, false}; };
  std::vector<KeyLegend> l = {{"CR   Feld editieren", ch(key::kEnter)},
                              {"F2   Chartdarstellung", ext(key::kF2)}};
  if (type == kTypeOption) {
    l.push_back({"F3   Rel. Entw. zum Basiswert", ext(key::kF3)});
    l.push_back({"F4   Aufgeldchart", ext(key::kF4)});
    l.push_back({"F5   Hebelchart", ext(key::kF5)});
  }
  l.push_back({"F9   Chart direkt", ext(key::kF9)});
  l.push_back({type == kTypeOption ? "F10  Analyse"
               : type == kTypeBond ? "F10  Renditeberechnung"
                                   : "F10  Kennzahlen",
               ext(key::kF10)});
  l.push_back({std::string("^D   Währung=DM"_cp), ch(key::kCtrlD)});
  if (type == kTypeBond) l.push_back({std::string("^Z   Stückzinsberechnung"_cp), ch(key::kCtrlZ)});
  l.push_back({std::string("TAB  nächster Wert"_cp), ch(key::kTab)});
  l.push_back({std::string("ESC  zurück"_cp), ch(key::kEsc)});
  return l;
}

// A number edited in its field; true when it changed.
bool EditNumber(Ui& ui, const FieldPlace& p, float& stored, int decimals) {
  double v = stored;
  GotoCell(ui.screen, p.col, p.row);
  KeyPress k = NumberField(ui, v, p.width, 0, decimals, ExitKeys{"\r\x1b", ""});
  // Compared after narrowing to float: the field works in double, and a difference that float
  // cannot hold is no change.
  if (k.ch == key::kEsc || static_cast<float>(v) == stored) return false;
  stored = static_cast<float>(v);
  return true;
}

bool EditDate(Ui& ui, const FieldPlace& p, PackedDate& stored) {
  PackedDate d = stored;
  KeyPress k{};
  // An unchanged date counts as no edit, so the record is not marked as modified for it.
  if (!DateField(ui, d, 0, 0, p.col, p.row, k) || d == stored) return false;
  stored = d;
  return true;
}

// The coupon date: day and month typed as text, read as a date of this year.
bool EditCouponDate(Ui& ui, const FieldPlace& p, PackedDate& stored) {
  std::string text = DateOrBlank(stored).substr(0, 6);
  GotoCell(ui.screen, p.col, p.row);
  LineEditOptions options;
  options.allowed = "0123456789.";
  ui.edit.start_offset = 0;  // not where the last field was left
  KeyPress k = LineEdit(ui, text, 6, 6, options, ExitKeys{"\r\x1b", ""});
  TrimText(text);
  // Esc and an emptied field both keep the old date, so the coupon date cannot be cleared here.
  if (k.ch == key::kEsc || text.empty()) return false;
  if (text.back() != '.') text += '.';
  // Adding 100 and dropping the first digit keeps the leading zero: 2005 gives 105 and then 05,
  // 1995 gives 195 and then 95.
  text += std::to_string(UnpackDate(TodayPacked).year % 100 + 100).substr(1);
  PackedDate d = PackedDateFromText(text);
  if (d == 0 || d == stored) return false;
  stored = d;
  return true;
}

// A security chosen for a reference (currency or base security); Esc offers to clear it.
bool EditReference(Database& db, Ui& ui, int i, uint16_t& stored, int only_type) {
  // Without a valid reference the chooser starts at the first security, as index 0 is no entry.
  int current = std::max(TableIndexOfNumber(db, stored), 1);
  ChooserArgs args;
  args.only_type = only_type;
  KeyPress k = ChooseSecurity(db, ui, current, args);
  uint16_t chosen = stored;
  if (k.ch == key::kEnter && current >= 1 && current <= db.Count() && current != i)
    chosen = db.Record(current).number;
  else if (k.ch == key::kEsc && AskYesNo(ui, "Zuordnung löschen?"_cp, kHelpConfirm, false))
    chosen = 0;
  if (chosen == stored) return false;
  stored = chosen;
  return true;
}

// The synonyms of security i: the list positions of all identifiers but the name and the WPKN.
std::vector<int> SynonymPositions(const SecurityRecord& r) {
  std::vector<int> positions;
  for (int j = 2; j <= static_cast<int>(r.identifiers.size()); ++j)
    if (j != r.wpkn) positions.push_back(j);
  return positions;
}

// The identifier list "Bezeichner": Enter replaces the synonym at the cursor, F2 adds one, F5
// makes it the name, F8 removes it. Without synonyms it goes straight to the prompt.
void IdentifierList(Database& db, Ui& ui, int& i) {
  int current = 1;
  for (;;) {
    // Rebuilt in every pass, because each action below can shift the positions.
    std::vector<int> positions = SynonymPositions(db.Record(i));
    // This also happens after F8 has removed the last synonym: the prompt for a new one opens, and
    // the list ends after it.
    if (positions.empty()) {
      if (!RefuseReadOnly(db)) EditIdentifier(db, ui, i, 0, 0);
      return;
    }
    std::vector<std::string> lines;
    for (int j : positions)
      lines.emplace_back(
          db.catalogue.identifiers.Text(db.Record(i).identifiers[static_cast<std::size_t>(j - 1)]));
    ListMenuArgs m;
    m.title = "Bezeichner";
    m.exit_keys = ExitKeys::Exts({key::kF2, key::kF5, key::kF8});
    // After a removal the cursor may stand past the end of the shorter list.
    current = std::clamp(current, 1, static_cast<int>(positions.size()));
    SelectMenu(ui, kMenuIdentifiers);
    KeyPress k = ListMenu(ui, lines, current, m);
    FreeMenu(ui, -kMenuIdentifiers);
    if (k.ch == key::kEsc || current < 1) return;
    // Checked after the key, so that a read-only database still shows the list and refuses only
    // the changes.
    if (RefuseReadOnly(db)) continue;
    // From the line in the menu to the position in the record: with the WPKN at 2, the first line
    // is position 3.
    int j = positions[static_cast<std::size_t>(current - 1)];
    if (k.ch == key::kEnter) {
      EditIdentifier(db, ui, i, j, 0);
    } else if (IsExtKey(k, key::kF2)) {
      EditIdentifier(db, ui, i, 0, 0);
    } else if (IsExtKey(k, key::kF5)) {
      MakeIdentifierName(db, i, j);
    } else if (IsExtKey(k, key::kF8)) {
      SecurityRecord& r = db.Record(i);
      // The owner has to be cleared before the erase, which drops the record's handle to the
      // identifier.
      db.catalogue.identifiers.SetOwner(r.identifiers[static_cast<std::size_t>(j - 1)], 0);
      r.identifiers.erase(r.identifiers.begin() + (j - 1));
      // Keeps wpkn on the same identifier: with the WPKN at 4, removing position 2 moves it to 3.
      // j is never the WPKN itself, since SynonymPositions leaves that out.
      if (r.wpkn > j) --r.wpkn;
      r.modified = true;
      WriteSecurity(db, i, false, false);
    }
  }
}

// Enter on a field. Returns TAB or Shift-TAB when the price editor ended with it.
KeyPress EditDetailField(Database& db, Ui& ui, int& i, const FieldPlace& p) {
  SecurityRecord& r = db.Record(i);
  // These four open lists, texts or editors worth looking at in a read-only database too, so the
  // refusal below is skipped. IdentifierList checks for itself, and EditInfoText is told by its
  // last argument.
  bool views = p.field == kFieldAdjustments || p.field == kFieldPrices ||
               p.field == kFieldInformation || p.field == kFieldSynonyms;
  if (!views && RefuseReadOnly(db)) return {};
  bool changed = false;
  switch (p.field) {
    case kFieldName:
      EditIdentifier(db, ui, i, 1, kIdentifierMayBecomeName, {p.col, p.row, 20});
      break;
    case kFieldWpkn: {
      // the field ends before the right column's labels, unless the WPKN is longer already
      int room = kRightLabel - kValueCol - 1;
      int now = static_cast<int>(WpknText(db, r).size());
      EditIdentifier(db, ui, i, r.wpkn, kIdentifierAsWpkn, {p.col, p.row, std::max(room, now)});
      break;
    }
    case kFieldSector:
      ChooseSector(db, ui, i);
      break;
    case kFieldCurrency:
      changed = EditReference(db, ui, i, CurrencyField(r), kTypeCurrency);
      break;
    case kFieldBase:
      changed = EditReference(db, ui, i, r.option.base, 0);
      break;
    case kFieldEps:
      changed = EditNumber(ui, p, r.eps, 2);
      break;
    case kFieldPutCall:
      // No dialog: Enter switches between put and call at once.
      r.option.put = !r.option.put;
      changed = true;
      break;
    case kFieldStrike:
      changed = EditNumber(ui, p, r.option.strike, 2);
      break;
    case kFieldRatioNumerator:
      changed = EditNumber(ui, p, r.option.ratio_numerator, 4);
      break;
    case kFieldRatioDenominator:
      changed = EditNumber(ui, p, r.option.ratio_denominator, 4);
      break;
    case kFieldExpiry:
      changed = EditDate(ui, p, r.option.expiry);
      break;
    case kFieldCoupon:
      changed = EditNumber(ui, p, r.bond.coupon, 3);
      break;
    case kFieldCouponDate:
      changed = EditCouponDate(ui, p, r.bond.coupon_date);
      break;
    case kFieldCouponsPerYear: {
      // Edited as a float copy, because EditNumber works on floats and the record holds one byte.
      // A number outside 0 to 255 is dropped, as the cast could not hold it.
      float n = r.bond.coupons_per_year;
      if (EditNumber(ui, p, n, 0) && n >= 0 && n <= 255) {
        r.bond.coupons_per_year = static_cast<uint8_t>(n);
        changed = true;
      }
      break;
    }
    case kFieldMaturity:
      changed = EditDate(ui, p, r.bond.maturity);
      break;
    case kFieldAdjustments:
      EditAdjustments(db, ui, i);
      break;
    case kFieldPrices: {
      KeyPress k = EditPrices(db, ui, i);
      // Tab and Shift-Tab from the price editor are handed up, so that DetailScreen closes and the
      // archive goes to the neighbouring security.
      if (k.ch == key::kTab || IsExtKey(k, key::kShiftTab)) return k;
      break;
    }
    case kFieldSynonyms:
      IdentifierList(db, ui, i);
      break;
    default:  // the information text
      EditInfoText(ui, r.name, db.files.read_only);
      break;
  }
  // Only marks the record; DetailScreen writes it when it closes.
  if (changed) db.Record(i).modified = true;
  return {};
}

// The analysis summary in the lower part of a warrant's or bond's screen.
void DrawSummary(Database& db, Ui& ui, int i) {
  const SecurityRecord& r = db.Record(i);
  if (r.type == kTypeOption)
    WarrantAnalysis(db, &ui, i, TableIndexOfNumber(db, r.option.base), kAnalysisDisplay);
  else if (r.type == kTypeBond)
    BondYieldWindow(db, ui, i, true);
  else
    KeyFigures(db, ui, i, true);
}

// F4 and F5 of a warrant: the premiums or the leverage over the whole history, swapped into
// the warrant's record for the chart and put back afterwards.
KeyPress WarrantChart(Database& db, Ui& ui, int warrant, bool premium) {
  SecurityRecord& r = db.Record(warrant);
  int base = TableIndexOfNumber(db, r.option.base);
  // Must come before the calls below: WarrantChartSeries reads the base's record without checking
  // the index.
  if (base == 0 || base == warrant) {
    ErrorBox(ui, "Sie müssen zuerst den Basiswert angeben"_cp, kHelpGeneral);
    return {};
  }
  LoadAnalysisSeries(db, warrant, base);
  // The leverage formula divides by the numerator and the premium formula by the denominator, so
  // both must be set.
  if (r.option.ratio_numerator == 0 || r.option.ratio_denominator == 0) {
    ErrorBox(ui, "Bezugsverhältnis muß angegeben werden"_cp, kHelpGeneral);
    return {};
  }
  DerivedSeries series = WarrantChartSeries(db, warrant, base, premium);
  std::vector<PriceEntry> closes = std::move(series.entries);
  std::vector<ExtendedPriceEntry> extended;  // no daily ranges for a derived series
  std::vector<AdjustmentEntry> adjustments;
  // The divisor takes the place of the price factor, so the chart gets back the real figures: 4167
  // with divisor 1000 is 4.167.
  uint16_t factor = series.divisor;
  // Until the swaps are undone, the record holds the derived series and the local variables hold
  // the real one. The record must not be saved in this state.
  std::swap(r.closes, closes);
  std::swap(r.extended, extended);
  std::swap(r.adjustments, adjustments);
  std::swap(r.price_factor, factor);
  KeyPress k =
      DerivedSeriesChart(db, ui, warrant, premium ? "der Aufgelder" : "der Hebel", premium);
  SecurityRecord& back = db.Record(warrant);
  // The same four swaps again put the real data back. A member swapped above needs its partner
  // here.
  std::swap(back.closes, closes);
  std::swap(back.extended, extended);
  std::swap(back.adjustments, adjustments);
  std::swap(back.price_factor, factor);
  return k;
}

}  // namespace

// The note stays until DetailScreen or ArchiveMenu calls ClearNote after the next key.
void ShowNotAvailable(Ui& ui) {
  Screen& s = ui.screen;
  WriteTextAttr(s, kNoteCol, s.video.rows,
                Padded(std::string("noch nicht verfügbar"_cp), kNoteWidth), s.colours.window);
}

void ClearNote(Ui& ui) {
  Screen& s = ui.screen;
  FillCells(s, s.video.rows, kNoteCol, kNoteWidth, MakeCell(' ', s.colours.window));
}

// Numbers whose security no longer exists drop out here. Sorting puts the rest in table order,
// which is also the order in which Tab steps through them.
std::vector<int> TableIndexes(const Database& db, const std::vector<uint16_t>& numbers) {
  std::vector<int> list;
  for (uint16_t n : numbers)
    if (int t = TableIndexOfNumber(db, n)) list.push_back(t);
  std::sort(list.begin(), list.end());
  return list;
}

int NextInList(const std::vector<int>& list, int current, int step) {
  if (list.empty()) return current;
  auto at = std::find(list.begin(), list.end(), current);
  // A security that is not in the list, for example one that was just taken out of it, leads to
  // the first entry.
  if (at == list.end()) return list.front();
  auto n = static_cast<long>(list.size());
  // Adding n before the last remainder keeps the result positive: in a list of three, step -1 from
  // the first gives (0 - 1 + 3) % 3 = 2, the last entry.
  long k = ((at - list.begin()) + step % n + n) % n;
  return list[static_cast<std::size_t>(k)];
}

// Shows and edits security i until Esc, Tab or Shift-Tab, then saves or unloads it and returns
// that key; the caller decides which security comes next. The key can also come from an analysis,
// a chart or the price editor opened here.
KeyPress DetailScreen(Database& db, Ui& ui, int& i) {
  Screen& s = ui.screen;
  LoadPrices(db, i);
  Rect window{1, 2, s.Cols(), s.Rows() - 1};
  SavedArea save;
  OpenWindow(s, window, "Wertpapier-Daten", &save, s.pointer_mode, s.pointer_mode);
  PushHelpTopic(ui, kHelpDetailScreen);
  ExitKeys exits = ExitKeys::Exts(
      {key::kF1, key::kF2, key::kF3, key::kF4, key::kF5, key::kF9, key::kF10, key::kShiftTab});
  exits.chars = std::string{static_cast<char>(key::kTab), static_cast<char>(key::kCtrlD),
                            static_cast<char>(key::kCtrlZ)};
  int current = 1;
  KeyPress k;
  bool summary = true;  // the analysis summary is drawn when the screen opens and after changes
  for (;;) {
    // Fetched anew in every pass, since the editors and windows called below work on the database
    // and may have changed it.
    SecurityRecord& r = db.Record(i);
    DrawScreen(db, ui, r);
    if (summary) DrawSummary(db, ui, i);
    summary = false;
    // The same list serves the selection and the lookup after Enter, so current points to the
    // field the user sees.
    std::vector<FieldPlace> places = FieldsOf(r.type);
    k = SelectField(ui, ItemsOf(places), current, nullptr, exits, "", 0);
    ClearNote(ui);
    // The key chosen from the legend replaces F1 and runs through the branches below, including
    // the test for leaving the screen.
    if (IsExtKey(k, key::kF1)) k = KeyLegendMenu(ui, 0, 0, LegendOf(r.type), 0);
    if (k.ch == key::kEsc || k.ch == key::kTab || IsExtKey(k, key::kShiftTab)) break;
    bool steps = false;  // an analysis window ended with Tab or Shift-Tab
    if (k.ch == key::kEnter) {
      KeyPress left = EditDetailField(db, ui, i, places[static_cast<std::size_t>(current - 1)]);
      if (left.ch == key::kTab || IsExtKey(left, key::kShiftTab)) {
        k = left;
        break;
      }
      summary = true;
    } else if (k.ch == key::kCtrlD) {
      // The test for 0 keeps a security that is already in DM from being marked as modified.
      if (!RefuseReadOnly(db) && CurrencyField(r) != 0) {
        CurrencyField(r) = 0;
        r.modified = true;
        summary = true;
      }
    } else if (k.ch == key::kCtrlZ) {
      if (r.type == kTypeBond) AccruedInterestDialog(db, ui, i);
    } else if (IsExtKey(k, key::kF10) && r.type == kTypeOption) {
      // The summary is not drawn again: the what-if edits live in the analysis's own state, and
      // its window restores the background when it closes.
      KeyPress a =
          WarrantAnalysis(db, &ui, i, TableIndexOfNumber(db, r.option.base), kAnalysisInteractive)
              .key;
      steps = a.ch == key::kTab || IsExtKey(a, key::kShiftTab);
      if (steps) k = a;
    } else if (IsExtKey(k, key::kF10) && r.type == kTypeBond) {
      KeyPress a = BondYieldWindow(db, ui, i, false);
      steps = a.ch == key::kTab || IsExtKey(a, key::kShiftTab);
      if (steps) k = a;
      summary = true;                     // the rates may have changed
    } else if (IsExtKey(k, key::kF10)) {  // shares and currencies
      KeyPress a = KeyFigures(db, ui, i, false);
      steps = a.ch == key::kTab || IsExtKey(a, key::kShiftTab);
      if (steps) k = a;
      summary = true;  // the windows may have changed
    } else if (IsExtKey(k, key::kF3) && r.type == kTypeOption) {
      int base = TableIndexOfNumber(db, r.option.base);
      if (base == 0 || base == i) {
        ErrorBox(ui, "Sie müssen zuerst den Basiswert angeben"_cp, kHelpGeneral);
      } else {
        // The base is passed along for the comparison; F2 and F9 below call the same chart with 0
        // instead.
        KeyPress c = DirectChart(db, ui, i, base, true, k);
        steps = c.ch == key::kTab || IsExtKey(c, key::kShiftTab);
        if (steps) k = c;
      }
    } else if ((IsExtKey(k, key::kF4) || IsExtKey(k, key::kF5)) && r.type == kTypeOption) {
      KeyPress c = WarrantChart(db, ui, i, IsExtKey(k, key::kF4));
      steps = c.ch == key::kTab || IsExtKey(c, key::kShiftTab);
      if (steps) k = c;
    } else if (IsExtKey(k, key::kF3) || IsExtKey(k, key::kF4) || IsExtKey(k, key::kF5)) {
      // keys of the other kinds of security
    } else if (IsExtKey(k, key::kF2) || IsExtKey(k, key::kF9)) {
      KeyPress c = DirectChart(db, ui, i, 0, false, k);
      if (c.ch == key::kTab || IsExtKey(c, key::kShiftTab)) {  // on to the next security
        k = c;
        break;
      }
    } else if (k.ch || k.ext) {
      ShowNotAvailable(ui);
    }
    if (steps) break;
  }
  PopHelpTopic(ui);
  CloseWindow(s, window, save);
  // A modified security is written; an unmodified one only gives back the series loaded at the
  // start.
  if (db.Record(i).modified)
    WriteSecurity(db, i, false, true);
  else
    UnloadPrices(db, i);
  return k;
}

// Three loops lie inside each other: choosing a set of securities, choosing one of them, and
// stepping through detail screens. Esc leads one level back, and a key of the menu bar leaves the
// archive at once with its code as the result.
uint8_t ArchiveMenu(Database& db, Ui& ui) {
  // Static, so the selection opens at the same entry on the next visit.
  static int position = 1;
  for (;;) {
    // the list as security numbers: they stay when securities are added, renamed or removed
    std::vector<uint16_t> numbers;
    // An empty database has no sets to choose from, so the list comes up directly and the first
    // security can be added there.
    bool from_selection = db.Count() > 0;
    SelectionResult sel;
    if (from_selection) {
      SetSelectionArgs args;
      args.position = &position;
      args.keys = BarKeys();
      args.keys.exts += static_cast<char>(key::kF5);
      args.help_topic = kHelpArchiveSelection;
      sel = SetSelection(db, ui, args);
      if (sel.key.ch == key::kEsc) return key::kEsc;
      if (IsBarKey(sel.key)) return sel.key.ext;
      if (IsExtKey(sel.key, key::kF5)) {  // the general chart of the entry's securities
        if (!sel.list.empty()) GeneralChart(db, ui, sel.list, sel.key);
        continue;
      }
      for (int t : sel.list) numbers.push_back(db.Record(t).number);
    }
    // An entry of 0 names no particular sector or group, so nothing is assigned to new securities
    // then.
    bool by_sector = from_selection && sel.kind == SelectionEntry::kSector && sel.entry;
    bool by_group = from_selection && sel.kind == SelectionEntry::kGroup && sel.entry;
    int current = 0;
    for (;;) {
      std::vector<int> list = TableIndexes(db, numbers);
      // current starts at 0 and may be out of range after a removal; both lead to the first
      // security of the set, or to 1 when the set is empty.
      if (current < 1 || current > db.Count()) current = list.empty() ? 1 : list.front();
      ChooserArgs args;
      args.list = &list;
      if (from_selection && sel.kind == SelectionEntry::kType) args.only_type = sel.entry;
      args.extra = BarKeys();
      args.extra.exts += std::string{static_cast<char>(key::kF5), static_cast<char>(key::kF9)};
      // Compared after the chooser returns to find out whether a security was added in it.
      int before = db.Count();
      KeyPress k = ChooseSecurity(db, ui, current, args);
      ClearNote(ui);
      if (IsBarKey(k)) return k.ext;
      if (k.ch == key::kEsc) {
        // Without a selection there is no level to go back to, so Esc ends the archive.
        if (!from_selection) return key::kEsc;
        break;
      }
      // The chooser can return without a valid security, for instance while the table is empty;
      // the record must not be read then.
      if (current < 1 || current > db.Count()) continue;
      uint16_t number = db.Record(current).number;
      if (db.Count() > before &&
          std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
        // added with F2: into the list, the chosen sector or group
        numbers.push_back(number);
        if (by_sector) SetSector(db, current, sel.entry);
        // The group block is written only when the security really became a member.
        if (by_group && AddGroupMember(db, sel.entry, number, ConfigSettings.Byte(kChart)))
          WriteGroupBlock(db, false);
      }
      if (IsExtKey(k, key::kF5) || IsExtKey(k, key::kF9)) {  // Tab steps through the list
        // The first chart opens with the key that was pressed; after a step it is F9 for the
        // following ones. Any key other than Tab or Shift-Tab returns to the list.
        for (KeyPress c = k;;) {
          c = DirectChart(db, ui, current, 0, false, c);
          int step = c.ch == key::kTab ? 1 : IsExtKey(c, key::kShiftTab) ? -1 : 0;
          if (!step) break;
          current = NextInList(TableIndexes(db, numbers), current, step);
          c = {0, key::kF9, false};
        }
        continue;
      }
      if (k.ch != key::kEnter) continue;
      for (;;) {
        KeyPress d = DetailScreen(db, ui, current);
        // Indexes may have shifted while the security was edited, so the list is built again from
        // the numbers before a neighbour is looked up.
        list = TableIndexes(db, numbers);
        int next = 0;
        if (d.ch == key::kTab) next = NextInList(list, current, 1);
        if (IsExtKey(d, key::kShiftTab)) next = NextInList(list, current, -1);
        // The neighbour was determined before the removal, while the security was still in the
        // list: with indexes 3, 7 and 9, Tab on 7 goes to 9 even if 7 has just changed its sector.
        bool left = by_sector && db.Record(current).sector != sel.entry;
        if (left) std::erase(numbers, db.Record(current).number);  // it left the sector
        // Without a step, or when the security that left was the only one, control goes back to
        // the chooser.
        if (next == 0 || (left && next == current)) break;
        current = next;
      }
    }
  }
}

}  // namespace zentar
