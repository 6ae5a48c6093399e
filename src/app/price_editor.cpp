// The price editor: a page of days in four columns, the cursor on one of them.
#include "app/price_editor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/archive_menu.h"
#include "calendar/calendar.h"
#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "prices/price_files.h"
#include "prices/price_writer.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// Lets the user browse one security's closes day by day, type or delete single closes, and edit a
// day's open, high, low, close and volume in a separate window. EditPrices runs the key loop: on
// each pass it rebuilds the list of days from a first day number, draws it, and hands the key to a
// helper that changes the record, the first day or the cursor. Single closes go through EnterClose
// and RemoveClose, which the day window also uses. The lookups are binary searches, so closes must
// stay sorted by date. Changes are made in the record in memory and flagged with modified.
constexpr int kColumns = 4;
// A cell is 18 characters wide and the 19th separates it from the next column, so the four columns
// start at 3, 22, 41 and 60.
constexpr int kColumnStep = 19;
constexpr int kFirstColumn = 3;
constexpr uint8_t kAltF8 = key::kAltF1 + 7;

bool HasClose(const SecurityRecord& r, PackedDate date) {
  auto at = std::lower_bound(r.closes.begin(), r.closes.end(), date,
                             [](const PriceEntry& p, PackedDate d) { return p.date < d; });
  return at != r.closes.end() && at->date == date;
}

// The pointer leads into r.closes, so it must not be kept across an insertion or removal there.
// Null means that the day has no close.
const PriceEntry* CloseOf(const SecurityRecord& r, PackedDate date) {
  auto at = std::lower_bound(r.closes.begin(), r.closes.end(), date,
                             [](const PriceEntry& p, PackedDate d) { return p.date < d; });
  return at != r.closes.end() && at->date == date ? &*at : nullptr;
}

// A stored close keeps a non-trading day visible; once that close is removed, the day drops out of
// the next page that is built.
bool ShownDay(const SecurityRecord& r, DayNumber d) {
  return IsTradingDay(d) || HasClose(r, PackedDateFromDayNumber(d));
}

// A price that does not fit the factor: the factor is chosen as for a first price and every
// stored value is divided by old / new factor.
void ChooseFactorAnew(SecurityRecord& r, double x) {
  // A bond's x is in percent while the factor applies to the plain value, hence the division by
  // 100: 98.5 is passed on as 0.985.
  uint16_t factor = ChoosePriceFactor(r.type, r.type == kTypeBond ? x / 100.0 : x);
  // Only a smaller factor gives larger prices room in 16 bits. The test also returns when the
  // record's factor is 0, so the divisor below is always greater than 1.
  if (factor == 0 || factor >= r.price_factor) return;
  double divisor = static_cast<double>(r.price_factor) / factor;
  // Rounding loses digits for good: going from factor 100 to 10 gives divisor 10, and a stored
  // 1234 (12.34) becomes 123 (12.3). Volumes carry no factor and are left alone.
  auto scale = [divisor](uint16_t& v) { v = static_cast<uint16_t>(std::lround(v / divisor)); };
  for (PriceEntry& p : r.closes) scale(p.close);
  for (ExtendedPriceEntry& e : r.extended) {
    scale(e.open);
    scale(e.high);
    scale(e.low);
  }
  // The factor is replaced after the values are scaled, because closes and extended prices are
  // both read through it; changing one without the other would shift every displayed price.
  r.price_factor = factor;
  r.modified = true;
  r.head_changed = true;
}

int PriceWidth(const SecurityRecord& r) {
  return ConfigSettings.Byte(kFrac) == 2 && r.price_factor != 1 ? 8 : 6;
}

std::string CellText(const SecurityRecord& r, PackedDate date) {
  std::string text = DateText(date) + ":";
  int width = PriceWidth(r);
  if (const PriceEntry* p = CloseOf(r, date)) {
    int factor = r.price_factor ? r.price_factor : 1;
    int decimals = CloseDecimals(factor);
    text += " " + PriceText(p->close, factor, r.type, width, decimals, decimals,
                            ConfigSettings.Byte(kFrac));
  }
  // Padding to the full cell overwrites what an earlier page left there, and longer text is cut.
  // An 8-character date, the colon, a space and an 8-wide price fill the 18 characters exactly.
  text.resize(kColumnStep - 1, ' ');
  return text;
}

// A stored value in display units (a bond's in percent).
double DisplayValue(const SecurityRecord& r, uint16_t v) {
  // 0 stands for "no value" throughout the day window, and a missing factor gives the same result
  // instead of a division by zero. Otherwise a bond stored as 9850 with factor 10000 yields 98.5.
  if (v == 0 || r.price_factor == 0) return 0;
  return static_cast<double>(v) * (r.type == kTypeBond ? 100 : 1) / r.price_factor;
}

// The day's values as the day development edits them: open, high, low, close, volume.
struct DayValues {
  // Slot order matches the rows of the day window, so row n + 1 edits v[n]. Slot 3 is the close
  // and is left out of Extended(), since it lives in a different table from the other four.
  double v[5] = {};
  bool Extended() const { return v[0] != 0 || v[1] != 0 || v[2] != 0 || v[4] != 0; }
};

DayValues ValuesOf(const SecurityRecord& r, PackedDate date) {
  DayValues d;
  std::size_t pos = 0;
  if (FindExtendedEntry(r, date, pos)) {
    const ExtendedPriceEntry& e = r.extended[pos];
    d.v[0] = DisplayValue(r, e.open);
    d.v[1] = DisplayValue(r, e.high);
    d.v[2] = DisplayValue(r, e.low);
    d.v[4] = e.volume;
  }
  if (const PriceEntry* p = CloseOf(r, date)) d.v[3] = DisplayValue(r, p->close);
  return d;
}

// Stores the day's values: the close first (0 removes it with the extended entry), then the
// extended entry, which is removed when open, high, low and volume are all 0.
void StoreDay(Database& db, Ui& ui, int i, PackedDate date, const DayValues& d) {
  SecurityRecord& r = db.Record(i);
  DayValues before = ValuesOf(r, date);
  // An unchanged close is not entered again, which avoids its dialogs and another rounding. A 0
  // goes in even when there was no close before, so that the function ends here without storing
  // extended values.
  if (d.v[3] != before.v[3] || !d.v[3]) {
    if (d.v[3] == 0) {
      RemoveClose(r, date);
      return;
    }
    // If the close was not stored and the day has none from before, the extended values are
    // dropped, as they may not exist without a close. If an older close is still there, they are
    // stored beside it.
    if (EnterClose(db, ui, i, date, d.v[3]) != PriceEntryResult::kStored && !HasClose(r, date))
      return;
  }
  std::size_t pos = 0;
  bool found = FindExtendedEntry(r, date, pos);
  if (!d.Extended()) {
    if (found) {
      r.extended.erase(r.extended.begin() + static_cast<std::ptrdiff_t>(pos));
      r.extended_count = static_cast<uint16_t>(r.extended.size());
      r.modified = true;
    }
    return;
  }
  // The old entry is copied before it is blanked, for the comparison at the end. Blanking leaves
  // just the date, so a value the user cleared is not still in the entry when the new ones are
  // stored.
  ExtendedPriceEntry old = found ? r.extended[pos] : ExtendedPriceEntry{date};
  // Read after EnterClose, so a close changed above keeps its mark even if the flag is put back
  // below.
  bool was_modified = r.modified;
  if (found) r.extended[pos] = ExtendedPriceEntry{date};
  auto at = std::lower_bound(r.closes.begin(), r.closes.end(), date,
                             [](const PriceEntry& p, PackedDate x) { return p.date < x; });
  StoreExtendedValues(db, i, static_cast<std::size_t>(at - r.closes.begin()), date, d.v[0], d.v[1],
                      d.v[2], d.v[4]);
  // The position is looked up again because storing may have inserted an entry, which makes the
  // earlier pos useless.
  FindExtendedEntry(r, date, pos);
  const ExtendedPriceEntry& now = r.extended[pos];
  // Viewing a day and leaving it runs through this path too; when the stored numbers come out the
  // same, the flag returns to its earlier state and the record does not count as changed.
  if (found && now.open == old.open && now.high == old.high && now.low == old.low &&
      now.volume == old.volume)
    r.modified = was_modified;
}

bool ReadOnlyDb(const Database& db) {
  return db.files.read_only;
}

// The day development of the date: its values edited one by one. Returns Esc, PgUp or PgDn.
KeyPress DayDevelopment(Database& db, Ui& ui, int i, PackedDate date) {
  Screen& s = ui.screen;
  SecurityRecord& r = db.Record(i);
  Rect window{24, 6, 56, 14};
  SavedArea save;
  OpenWindow(s, window, DateText(date), &save, s.pointer_mode, s.pointer_mode);
  const char* labels[5] = {"Open   ", "High   ", "Low    ", "Close  ", "Umsatz "};
  const std::vector<KeyLegend> legend = {
      {"CR    Auswahl", {key::kEnter, 0, false}},
      {std::string("F8    löschen"_cp), {0, key::kF8, false}},
      {std::string("PgUp  Tag zurück"_cp), {0, key::kPgUp, false}},
      {"PgDn  Tag vor", {0, key::kPgDn, false}},
      {"ESC   Abbruch", {key::kEsc, 0, false}}};
  int factor = r.price_factor ? r.price_factor : 1;
  int decimals = CloseDecimals(factor);
  DayValues d = ValuesOf(r, date);
  std::vector<FieldItem> items(5);
  for (int n = 0; n < 5; ++n) {
    FieldItem& it = items[static_cast<std::size_t>(n)];
    it.col = 35;
    it.row = static_cast<uint8_t>(8 + n);
    it.width = 12;
    // The links count fields from 1 and form a ring: up from Open (1) leads to Umsatz (5), and
    // down from Umsatz leads back to Open.
    it.up = it.left = static_cast<uint8_t>(n == 0 ? 5 : n);
    it.down = it.right = static_cast<uint8_t>(n == 4 ? 1 : n + 2);
  }
  ExitKeys exits = ExitKeys::Exts({key::kF1, key::kF8, key::kPgUp, key::kPgDn});
  // Field 4 is the close, so editing starts there.
  int current = 4;
  KeyPress k;
  for (;;) {
    for (int n = 0; n < 5; ++n) {
      WriteTextAttr(s, 27, 8 + n, labels[n], s.colours.window);
      // Turns the display value back into the stored unit before formatting: 12.34 with factor 100
      // gives 1234, and a bond's 98.5 with factor 10000 gives 9850. Zero values appear as blanks.
      std::string text =
          n == 4   ? (d.v[4] ? std::to_string(static_cast<long>(d.v[4])) : "")
          : d.v[n] ? PriceText(std::lround(d.v[n] / (r.type == kTypeBond ? 100 : 1) * factor),
                               factor, r.type, 0, decimals, decimals, ConfigSettings.Byte(kFrac))
                   : "";
      text.resize(12, ' ');
      WriteTextAttr(s, 35, 8 + n, text, s.colours.window);
    }
    k = SelectField(ui, items, current, nullptr, exits, "", 0);
    // The key picked from the legend replaces F1 and is handled below as if it had been pressed
    // directly.
    if (IsExtKey(k, key::kF1)) k = KeyLegendMenu(ui, 0, 0, legend, 0);
    std::size_t at = static_cast<std::size_t>(current - 1);
    // All three leaving keys store the edited values, Esc included. Until then the edits exist
    // only in d. A read-only database skips both the check and the storing.
    if (k.ch == key::kEsc || IsExtKey(k, key::kPgUp) || IsExtKey(k, key::kPgDn)) {
      if (ReadOnlyDb(db)) break;
      // With a close of 0, StoreDay would remove the whole day and lose the other values, so the
      // window stays open. A day with all five values at 0 may be left, which removes its entries.
      if (d.Extended() && d.v[3] == 0) {
        ErrorBox(ui, "Schlußkurs muß angegeben werden"_cp, kHelpGeneral);
        continue;
      }
      StoreDay(db, ui, i, date, d);
      break;
    }
    if (ReadOnlyDb(db)) {
      RefuseReadOnly(db);
      continue;
    }
    if (k.ch == key::kEnter) {
      // The field edits a copy, so Esc or a negative number leaves the day's value as it was.
      double v = d.v[at];
      GotoCell(s, 35, 8 + current - 1);
      KeyPress e = at == 4 ? NumberField(ui, v, 9, 999999999, 0, ExitKeys{"\r\x1b", ""})
                           : NumberField(ui, v, 12, 0, decimals, ExitKeys{"\r\x1b", ""});
      if (e.ch != key::kEsc && v >= 0) d.v[at] = v;
    } else if (IsExtKey(k, key::kF8) && d.v[at] != 0 &&
               AskYesNo(ui, "Eintrag wirklich löschen?"_cp, kHelpConfirm, false)) {
      d.v[at] = 0;
    }
  }
  CloseWindow(s, window, save);
  return k;
}

}  // namespace

// The result can be shorter than count, or empty, so callers must not index it unchecked. For a
// page of 48 days the search covers at most 496 calendar days.
std::vector<PackedDate> PageDays(const SecurityRecord& r, DayNumber first, int count) {
  std::vector<PackedDate> days;
  // a year without any trading day cannot occur; the bound only stops a broken calendar
  for (DayNumber d = std::max(first, 1);
       static_cast<int>(days.size()) < count && d < first + 400 + 2 * count; ++d)
    if (ShownDay(r, d)) days.push_back(PackedDateFromDayNumber(d));
  return days;
}

// Walks backwards and remembers the earliest shown day met. If fewer than count are found, that
// day is still the start; if none is found, last itself comes back.
DayNumber PageStartEndingAt(const SecurityRecord& r, DayNumber last, int count) {
  DayNumber d = last, start = last;
  for (int found = 0; found < count && d >= 1 && d > last - 400 - 2 * count; --d)
    if (ShownDay(r, d)) {
      start = d;
      ++found;
    }
  return start;
}

bool RemoveClose(SecurityRecord& r, PackedDate date) {
  auto at = std::lower_bound(r.closes.begin(), r.closes.end(), date,
                             [](const PriceEntry& p, PackedDate d) { return p.date < d; });
  if (at == r.closes.end() || at->date != date) return false;
  r.closes.erase(at);
  std::size_t pos = 0;
  if (FindExtendedEntry(r, date, pos))
    r.extended.erase(r.extended.begin() + static_cast<std::ptrdiff_t>(pos));
  // The counts in the record duplicate the vector sizes and have to be updated with every removal.
  r.close_count = static_cast<uint16_t>(r.closes.size());
  r.extended_count = static_cast<uint16_t>(r.extended.size());
  r.modified = true;
  return true;
}

PriceEntryResult EnterClose(Database& db, Ui& ui, int i, PackedDate date, double x) {
  SecurityRecord& r = db.Record(i);
  if (RefuseReadOnly(db)) return PriceEntryResult::kRefused;
  // Packed dates compare in calendar order, so no conversion is needed.
  if (date > TodayPacked) {
    ErrorBox(ui, "Datum liegt in der Zukunft", kHelpGeneral);
    return PriceEntryResult::kRefused;
  }
  // Written as a negation so that NaN is turned away together with negative numbers.
  if (!(x >= 0)) return PriceEntryResult::kUnchanged;
  if (x == 0)
    return RemoveClose(r, date) ? PriceEntryResult::kRemoved : PriceEntryResult::kUnchanged;
  // The limit concerns new days only; with a full table an existing close can still be replaced.
  if (!HasClose(r, date) && r.closes.size() >= kMaxCloses) {
    ErrorBox(ui, "Zu viele Kurseinträge"_cp, kHelpGeneral);
    return PriceEntryResult::kRefused;
  }
  // Too large a price is tried a second time after the user accepts the loss of precision and the
  // factor has been lowered. If it still does not fit, the default case below reports kUnchanged.
  StoreOutcome out = StoreClose(db, i, date, x);
  if (out.status == StoreStatus::kTooLarge) {
    if (!AskYesNo(ui, "Informationsverlust bei Aufnahme. Trotzdem aufnehmen?", kHelpConfirm, false))
      return PriceEntryResult::kUnchanged;
    ChooseFactorAnew(r, x);
    out = StoreClose(db, i, date, x);
  }
  switch (out.status) {
    case StoreStatus::kStored:
      return PriceEntryResult::kStored;
    // A price the store reports as not positive is treated like a typed 0 and removes the day's
    // close.
    case StoreStatus::kNotPositive:
      return RemoveClose(r, date) ? PriceEntryResult::kRemoved : PriceEntryResult::kUnchanged;
    case StoreStatus::kTableFull:
      ErrorBox(ui, "Zu viele Kurseinträge"_cp, kHelpGeneral);
      return PriceEntryResult::kRefused;
    default:
      return PriceEntryResult::kUnchanged;
  }
}

namespace {

std::vector<KeyLegend> PriceEditorLegend() {
  return {{std::string("CR      Kurse eingeben/ändern"_cp), {key::kEnter, 0, false}},
          {"F5      Tagesentwicklung", {0, key::kF5, false}},
          {std::string("F8      Kurs löschen"_cp), {0, key::kF8, false}},
          {std::string("ALT-F8  alle Kurse löschen"_cp), {0, kAltF8, false}},
          {std::string("PgUp    Seite zurück"_cp), {0, key::kPgUp, false}},
          {"PgDn    Seite vor", {0, key::kPgDn, false}},
          {"Home    erster Kurs", {0, key::kHome, false}},
          {"End     letzter Kurs", {0, key::kEnd, false}},
          {"TAB     Wertpapier vor", {key::kTab, 0, false}},
          {std::string("S-TAB   Wertpapier zurück"_cp), {0, key::kShiftTab, false}},
          {"ESC     Abbruch", {key::kEsc, 0, false}}};
}

// The columns of days in the window, and the cell of entry n.
struct PricePage {
  Rect window;
  int per_column, count;
  // Entries run down a column before moving to the next. With 12 per column, entry 25 is in the
  // third column (25 / 12 = 2, so column 41) and in its second row (25 % 12 = 1).
  int ColOf(int n) const { return kFirstColumn + (n / per_column) * kColumnStep; }
  int RowOf(int n) const { return window.top + 1 + n % per_column; }
};

void DrawPage(Screen& s, const PricePage& page, const SecurityRecord& r,
              const std::vector<PackedDate>& days) {
  for (int n = 0; n < page.count; ++n) {
    // Cells past the last day are drawn as blanks, which clears the remains of a fuller page.
    std::string text = n < static_cast<int>(days.size())
                           ? CellText(r, days[static_cast<std::size_t>(n)])
                           : std::string(kColumnStep - 1, ' ');
    WriteTextAttr(s, page.ColOf(n), page.RowOf(n), text, s.colours.window);
  }
}

// Enter or a digit: the close of the day at the cursor's cell, typed in its place (a digit
// begins the number). True when a close went into a day that had none.
bool TypeClose(Database& db, Ui& ui, int i, PackedDate date, KeyPress k, int cursor_col,
               int cursor_row) {
  Screen& s = ui.screen;
  std::string text;
  if (k.ch != key::kEnter) text = std::string(1, static_cast<char>(k.ch));
  // Has to be read before EnterClose, after which the day would have a close in either case.
  bool was_empty = !HasClose(db.Record(i), date);
  int col = cursor_col + g_text_settings.date_width + 1;
  // Blanks the rest of the cell after the date and its colon. If the input is abandoned, the old
  // price reappears when the editor loop redraws the page.
  WriteTextAttr(s, col, cursor_row,
                std::string(kColumnStep - 1 - g_text_settings.date_width - 1, ' '),
                s.colours.window);
  GotoCell(s, col + 1, cursor_row);
  ui.edit.start_offset = static_cast<int>(text.size());
  LineEditOptions options;
  options.allowed = "0123456789 /.";
  KeyPress e = LineEdit(ui, text, 8, 8, options, ExitKeys{"\r\x1b", ""});
  TrimText(text);
  double x = 0;
  if (e.ch != key::kEnter || text.empty() || !ParsePriceNumber(text, true, x)) return false;
  return EnterClose(db, ui, i, date, x) == PriceEntryResult::kStored && was_empty;
}

// ALT-F8: every price of the security, after two questions.
void RemoveAllPrices(Database& db, Ui& ui, SecurityRecord& r) {
  if (RefuseReadOnly(db)) return;
  if (AskYesNo(ui, "Alle Kurse löschen?"_cp, kHelpConfirm, false) &&
      AskYesNo(ui, "Sind Sie ganz sicher?", kHelpConfirm, false)) {
    r.closes.clear();
    r.extended.clear();
    r.close_count = r.extended_count = 0;
    // With no prices left, the old scale has no meaning; the display code here treats factor 0 as
    // absent.
    r.price_factor = 0;
    r.modified = true;
    r.head_changed = true;
  }
}

// F5: the day's development, stepping through the page's days with PgUp and PgDn.
void DayDevelopments(Database& db, Ui& ui, int i, const std::vector<PackedDate>& days,
                     int& cursor) {
  // The list of days stays fixed while stepping, even if a day loses its close in between. The
  // cursor is the editor's own, so the page later shows the day last visited.
  const int last = static_cast<int>(days.size()) - 1;
  PackedDate date = days[static_cast<std::size_t>(cursor)];
  for (;;) {
    KeyPress d = DayDevelopment(db, ui, i, date);
    int step = IsExtKey(d, key::kPgUp) ? -1 : IsExtKey(d, key::kPgDn) ? 1 : 0;
    // DayDevelopment has already stored the day by now, so stepping off either end of the page
    // simply closes the window.
    if (step == 0 || cursor + step < 0 || cursor + step > last) break;
    cursor += step;
    date = days[static_cast<std::size_t>(cursor)];
  }
}

// The keys that turn the page (first: its first day); false for any other key.
bool PageKey(KeyPress k, const SecurityRecord& r, const std::vector<PackedDate>& days, int count,
             DayNumber& first, int& cursor) {
  if (IsExtKey(k, key::kHome)) {
    if (!r.closes.empty()) first = DayNumberFromPackedDate(r.closes.front().date);
    cursor = 0;
  } else if (IsExtKey(k, key::kEnd)) {
    if (!r.closes.empty()) {
      DayNumber end = DayNumberFromPackedDate(r.closes.back().date);
      first = PageStartEndingAt(r, end, count);
      // The page may hold fewer than count days, so the last index comes from the real list.
      cursor = static_cast<int>(PageDays(r, first, count).size()) - 1;
    }
  } else if (IsExtKey(k, key::kPgUp)) {
    // The new page ends on the day before the present one begins, so the two do not overlap.
    first = PageStartEndingAt(r, first - 1, count);
  } else if (IsExtKey(k, key::kPgDn)) {
    // Relies on days not being empty, which EditPrices ensures before it calls.
    first = DayNumberFromPackedDate(days.back()) + 1;
  } else {
    return false;
  }
  return true;
}

// The cursor keys within the page of last + 1 days: up and down a column, across the
// columns (beyond the last into the next row of the first, and back).
void MoveCursor(KeyPress k, int last, int per_column, int& cursor) {
  if (IsExtKey(k, key::kUp)) {
    if (cursor > 0) --cursor;
  } else if (IsExtKey(k, key::kDown)) {
    if (cursor < last) ++cursor;
  } else if (IsExtKey(k, key::kRight)) {
    // With 12 per column and last = 47, right from 40 would give 52, so the cursor wraps to 40 %
    // 12 + 1 = 5. From the bottom row of the last column it stays put.
    if (cursor + per_column <= last)
      cursor += per_column;
    else if (cursor % per_column + 1 < per_column && cursor % per_column + 1 <= last)
      cursor = cursor % per_column + 1;
  } else if (IsExtKey(k, key::kLeft)) {
    if (cursor >= per_column) {
      cursor -= per_column;
    } else if (cursor > 0) {
      // The reverse of the wrap to the right: 5 leads to 36 + 5 - 1 = 40. On a page ending at 30
      // the target drops by whole columns to 28, which keeps the row.
      int target = (kColumns - 1) * per_column + cursor - 1;
      while (target > last) target -= per_column;
      cursor = target;
    }
  }
}

}  // namespace

KeyPress EditPrices(Database& db, Ui& ui, int i) {
  Screen& s = ui.screen;
  SecurityRecord& r = db.Record(i);
  // The anchor and the page are worked out from r.closes, so the prices are loaded first.
  LoadPrices(db, i);
  // On 25 rows the window spans rows 11 to 24, leaving 12 days per column and 48 per page; on 50
  // rows it spans 24 to 49, giving 24 and 96.
  int top = s.Rows() > 41 ? 24 : 11;
  Rect window{1, top, s.Cols(), s.Rows() - 1};
  int per_column = window.bottom - window.top - 1;
  const PricePage page{window, per_column, per_column * kColumns};
  const int count = page.count;
  SavedArea save;
  OpenWindow(s, window, "KURSE", &save, s.pointer_mode, s.pointer_mode);
  PushHelpTopic(ui, kHelpPriceEditor);
  const std::vector<KeyLegend> legend = PriceEditorLegend();

  // The first page ends at the last trading day, or at the newest close if that is later, so the
  // latest price is in view on opening.
  DayNumber anchor = LastTradingDay;
  if (!r.closes.empty() && r.closes.back().date > LastTradingDayPacked)
    anchor = DayNumberFromPackedDate(r.closes.back().date);
  DayNumber first = PageStartEndingAt(r, anchor, count);
  int cursor = 0;
  KeyPress k;
  for (;;) {
    // Rebuilt on every pass because a deletion can take a non-trading day off the page; the cursor
    // is then clamped to the new length.
    std::vector<PackedDate> days = PageDays(r, first, count);
    cursor = std::clamp(cursor, 0, std::max(0, static_cast<int>(days.size()) - 1));
    DrawPage(s, page, r, days);
    int cursor_col = page.ColOf(cursor);
    int cursor_row = page.RowOf(cursor);
    HighlightCells(ui, cursor_col, cursor_row, kColumnStep - 1, true);
    k = ReadKeyPress(ui);
    ClearNote(ui);
    if (IsExtKey(k, key::kF1)) k = KeyLegendMenu(ui, 0, 0, legend, 0);
    if (k.ch == key::kEsc || k.ch == key::kTab || IsExtKey(k, key::kShiftTab)) break;
    // Everything below indexes days or uses its last element, so an empty page accepts just the
    // leaving keys above.
    if (days.empty()) continue;
    PackedDate date = days[static_cast<std::size_t>(cursor)];
    int last = static_cast<int>(days.size()) - 1;
    if (k.ch == key::kEnter || (k.ch >= '0' && k.ch <= '9')) {
      // The cursor moves on after filling an empty day, so closes can be typed in sequence; after
      // a correction it stays on the day.
      if (TypeClose(db, ui, i, date, k, cursor_col, cursor_row) && cursor < last) ++cursor;
    } else if (IsExtKey(k, key::kF8)) {
      if (!HasClose(r, date) || RefuseReadOnly(db)) continue;
      if (AskYesNo(ui, "Kurs wirklich löschen?"_cp, kHelpConfirm, false)) RemoveClose(r, date);
    } else if (IsExtKey(k, kAltF8)) {
      RemoveAllPrices(db, ui, r);
    } else if (IsExtKey(k, key::kF5)) {
      DayDevelopments(db, ui, i, days, cursor);
    } else if (!PageKey(k, r, days, count, first, cursor)) {
      MoveCursor(k, last, per_column, cursor);
    }
  }
  // The loop ends only through its break, so the help topic and the saved screen area are restored
  // on every exit by key. The returned key tells the caller which way the user left.
  PopHelpTopic(ui);
  CloseWindow(s, window, save);
  return k;
}

}  // namespace zentar
