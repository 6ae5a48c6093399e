// The price editor: a page of days in four columns, the cursor on one of them.
#include "records/price_editor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calendar/calendar.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "prices/price_files.h"
#include "prices/price_writer.h"
#include "records/archive_menu.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr int kColumns = 4;
// A cell takes 18 characters and one blank follows it, so the four columns start at 3, 22, 41 and
// 60.
constexpr int kColumnStep = 19;
constexpr int kFirstColumn = 3;
constexpr uint8_t kAltF8 = key::kAltF1 + 7;

bool HasClose(const SecurityRecord& r, PackedDate date) {
  auto at = std::lower_bound(r.closes.begin(), r.closes.end(), date,
                             [](const PriceEntry& p, PackedDate d) { return p.date < d; });
  return at != r.closes.end() && at->date == date;
}

// The pointer leads into closes, so it must not be kept across an insertion or erasure there.
const PriceEntry* CloseOf(const SecurityRecord& r, PackedDate date) {
  auto at = std::lower_bound(r.closes.begin(), r.closes.end(), date,
                             [](const PriceEntry& p, PackedDate d) { return p.date < d; });
  return at != r.closes.end() && at->date == date ? &*at : nullptr;
}

// A close on a day without trading is shown too; otherwise it could not be reached for correction
// or deletion.
bool ShownDay(const SecurityRecord& r, DayNumber d) {
  return IsTradingDay(d) || HasClose(r, PackedDateFromDayNumber(d));
}

// A price that does not fit the factor: the factor is chosen as for a first price and every
// stored value is divided by old / new factor.
void ChooseFactorAnew(SecurityRecord& r, double x) {
  uint16_t factor = ChoosePriceFactor(r.type, r.type == kTypeBond ? x / 100.0 : x);
  // Going on only with a smaller factor keeps the divisor above 1, so the scaled values still fit
  // 16 bits. A record with factor 0 also stops here.
  if (factor == 0 || factor >= r.price_factor) return;
  double divisor = static_cast<double>(r.price_factor) / factor;
  // From factor 100 to 10 the divisor is 10: a stored 1234 becomes 123, and 1235 becomes 124. The
  // digits lost here are the loss that EnterClose asks about first.
  auto scale = [divisor](uint16_t& v) { v = static_cast<uint16_t>(std::lround(v / divisor)); };
  for (PriceEntry& p : r.closes) scale(p.close);
  for (ExtendedPriceEntry& e : r.extended) {
    scale(e.open);
    scale(e.high);
    scale(e.low);
  }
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
    // Factor 0 stands for no factor chosen yet and is shown like 1.
    int factor = r.price_factor ? r.price_factor : 1;
    int decimals = CloseDecimals(factor);
    text += " " + PriceText(p->close, factor, r.type, width, decimals, decimals,
                            ConfigSettings.Byte(kFrac));
  }
  // The fixed width makes a cell without a price overwrite whatever stood there before.
  text.resize(kColumnStep - 1, ' ');
  return text;
}

bool IsExtKey(KeyPress k, uint8_t ext) {
  return k.ch == 0 && k.ext == ext;
}

}  // namespace

// A first below 1 starts at day 1. With 48 cells the search ends 496 days after first, so the
// result can hold fewer than count dates.
std::vector<PackedDate> PageDays(const SecurityRecord& r, DayNumber first, int count) {
  std::vector<PackedDate> days;
  // a year without any trading day cannot occur; the bound only stops a broken calendar
  for (DayNumber d = std::max(first, 1);
       static_cast<int>(days.size()) < count && d < first + 400 + 2 * count; ++d)
    if (ShownDay(r, d)) days.push_back(PackedDateFromDayNumber(d));
  return days;
}

// Walks back from last and lets start follow the shown days it meets, so the result is the
// count-th of them, or the earliest found if there are fewer. Without any, last itself comes back.
DayNumber PageStartEndingAt(const SecurityRecord& r, DayNumber last, int count) {
  DayNumber d = last, start = last;
  for (int found = 0; found < count && d >= 1 && d > last - 400 - 2 * count; --d)
    if (ShownDay(r, d)) {
      start = d;
      ++found;
    }
  return start;
}

// The extended entry of the same date goes with the close, and both counts are set again from the
// vectors. The record is only marked as modified here, not written.
bool RemoveClose(SecurityRecord& r, PackedDate date) {
  auto at = std::lower_bound(r.closes.begin(), r.closes.end(), date,
                             [](const PriceEntry& p, PackedDate d) { return p.date < d; });
  if (at == r.closes.end() || at->date != date) return false;
  r.closes.erase(at);
  std::size_t pos = 0;
  if (FindExtendedEntry(r, date, pos))
    r.extended.erase(r.extended.begin() + static_cast<std::ptrdiff_t>(pos));
  r.close_count = static_cast<uint16_t>(r.closes.size());
  r.extended_count = static_cast<uint16_t>(r.extended.size());
  r.modified = true;
  return true;
}

PriceEntryResult EnterClose(Database& db, Ui& ui, int i, PackedDate date, double x) {
  SecurityRecord& r = db.Record(i);
  if (RefuseReadOnly(db)) return PriceEntryResult::kRefused;
  if (date > TodayPacked) {
    ErrorBox(ui, "Datum liegt in der Zukunft", kHelpGeneral);
    return PriceEntryResult::kRefused;
  }
  // Written as a negation so that NaN is turned away together with negative numbers.
  if (!(x >= 0)) return PriceEntryResult::kUnchanged;
  if (x == 0)
    return RemoveClose(r, date) ? PriceEntryResult::kRemoved : PriceEntryResult::kUnchanged;
  // Replacing the price of a day that has one needs no room, so a full table refuses new days
  // only.
  if (!HasClose(r, date) && r.closes.size() >= kMaxCloses) {
    ErrorBox(ui, "Zu viele Kurseinträge"_cp, kHelpGeneral);
    return PriceEntryResult::kRefused;
  }
  StoreOutcome out = StoreClose(db, i, date, x);
  if (out.status == StoreStatus::kTooLarge) {
    if (!AskYesNo(ui, "Informationsverlust bei Aufnahme. Trotzdem aufnehmen?", kHelpConfirm, false))
      return PriceEntryResult::kUnchanged;
    ChooseFactorAnew(r, x);
    // Second and last try: if the price still does not fit, the switch below ends in kUnchanged.
    out = StoreClose(db, i, date, x);
  }
  switch (out.status) {
    case StoreStatus::kStored:
      return PriceEntryResult::kStored;
    case StoreStatus::kNotPositive:
      return RemoveClose(r, date) ? PriceEntryResult::kRemoved : PriceEntryResult::kUnchanged;
    case StoreStatus::kTableFull:
      ErrorBox(ui, "Zu viele Kurseinträge"_cp, kHelpGeneral);
      return PriceEntryResult::kRefused;
    default:
      return PriceEntryResult::kUnchanged;
  }
}

KeyPress EditPrices(Database& db, Ui& ui, int i) {
  Screen& s = ui.screen;
  SecurityRecord& r = db.Record(i);
  LoadPrices(db, i);
  int top = s.Rows() > 41 ? 24 : 11;
  Rect window{1, top, s.Cols(), s.Rows() - 1};
  // The frame takes two rows. On a 25-row screen the window runs from 11 to 24, which leaves 12
  // rows a column and 48 days a page.
  int per_column = window.bottom - window.top - 1;
  int count = per_column * kColumns;
  SavedArea save;
  OpenWindow(s, window, "KURSE", &save, s.pointer_mode, s.pointer_mode);
  PushHelpTopic(ui, kHelpGeneral);
  const std::vector<KeyLegend> legend = {
      {std::string("CR      Kurse eingeben/ändern"_cp), {key::kEnter, 0, false}},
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

  DayNumber anchor = LastTradingDay;
  // The first page ends at the last close if that is later than the last trading day, so the
  // newest price is in view.
  if (!r.closes.empty() && r.closes.back().date > LastTradingDayPacked)
    anchor = DayNumberFromPackedDate(r.closes.back().date);
  DayNumber first = PageStartEndingAt(r, anchor, count);
  int cursor = 0;
  KeyPress k;
  for (;;) {
    // Built anew for each key, because storing or deleting a price can change which days without
    // trading are shown.
    std::vector<PackedDate> days = PageDays(r, first, count);
    cursor = std::clamp(cursor, 0, std::max(0, static_cast<int>(days.size()) - 1));
    for (int n = 0; n < count; ++n) {
      // Days run down the columns: with 12 rows, n = 13 lands in the second column (22), second
      // row.
      int col = kFirstColumn + (n / per_column) * kColumnStep;
      int row = window.top + 1 + n % per_column;
      std::string text = n < static_cast<int>(days.size())
                             ? CellText(r, days[static_cast<std::size_t>(n)])
                             : std::string(kColumnStep - 1, ' ');
      WriteTextAttr(s, col, row, text, s.colours.window);
    }
    int cursor_col = kFirstColumn + (cursor / per_column) * kColumnStep;
    int cursor_row = window.top + 1 + cursor % per_column;
    HighlightCells(ui, cursor_col, cursor_row, kColumnStep - 1, true);
    k = ReadKeyPress(ui);
    ClearNote(ui);
    if (IsExtKey(k, key::kF1)) k = KeyLegendMenu(ui, 0, 0, legend, 0);
    if (k.ch == key::kEsc || k.ch == key::kTab || IsExtKey(k, key::kShiftTab)) break;
    // Stands after the exit keys so that an empty page can still be left; below this line days has
    // an entry under the cursor.
    if (days.empty()) continue;
    PackedDate date = days[static_cast<std::size_t>(cursor)];
    int last = static_cast<int>(days.size()) - 1;
    if (k.ch == key::kEnter || (k.ch >= '0' && k.ch <= '9')) {
      std::string text;
      // A digit opens the input and is already its first character; start_offset puts the cursor
      // behind it.
      if (k.ch != key::kEnter) text = std::string(1, static_cast<char>(k.ch));
      // Must be read before EnterClose, which changes the answer. The cursor moves on after a new
      // price but stays on a corrected one.
      bool was_empty = !HasClose(r, date);
      int col = cursor_col + g_text_settings.date_width + 1;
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
      if (e.ch != key::kEnter || text.empty() || !ParsePriceNumber(text, true, x)) continue;
      PriceEntryResult result = EnterClose(db, ui, i, date, x);
      if (result == PriceEntryResult::kStored && was_empty && cursor < last) ++cursor;
    } else if (IsExtKey(k, key::kF8)) {
      if (!HasClose(r, date) || RefuseReadOnly(db)) continue;
      if (AskYesNo(ui, "Kurs wirklich löschen?"_cp, kHelpConfirm, false)) RemoveClose(r, date);
    } else if (IsExtKey(k, kAltF8)) {
      if (RefuseReadOnly(db)) continue;
      if (AskYesNo(ui, "Alle Kurse löschen?"_cp, kHelpConfirm, false) &&
          AskYesNo(ui, "Sind Sie ganz sicher?", kHelpConfirm, false)) {
        r.closes.clear();
        r.extended.clear();
        r.close_count = r.extended_count = 0;
        // With no prices left the factor has no meaning; 0 lets the next first price choose its
        // own.
        r.price_factor = 0;
        r.modified = true;
        r.head_changed = true;
      }
    } else if (IsExtKey(k, key::kF5)) {
      ShowNotAvailable(ui);
    } else if (IsExtKey(k, key::kHome)) {
      if (!r.closes.empty()) first = DayNumberFromPackedDate(r.closes.front().date);
      cursor = 0;
    } else if (IsExtKey(k, key::kEnd)) {
      if (!r.closes.empty()) {
        DayNumber end = DayNumberFromPackedDate(r.closes.back().date);
        // The page is laid out backwards from the last close, so with enough days before it the
        // cursor lands on that close.
        first = PageStartEndingAt(r, end, count);
        cursor = static_cast<int>(PageDays(r, first, count).size()) - 1;
      }
    } else if (IsExtKey(k, key::kPgUp)) {
      // Ends the new page on the day before the present one, as PgDn starts on the day after it.
      first = PageStartEndingAt(r, first - 1, count);
    } else if (IsExtKey(k, key::kPgDn)) {
      first = DayNumberFromPackedDate(days.back()) + 1;
    } else if (IsExtKey(k, key::kUp)) {
      if (cursor > 0) --cursor;
    } else if (IsExtKey(k, key::kDown)) {
      if (cursor < last) ++cursor;
    } else if (IsExtKey(k, key::kRight)) {
      // At the right edge the cursor goes to the first column, one row down: with 12 rows and 48
      // days, 38 becomes 3. From the bottom row it stays.
      if (cursor + per_column <= last)
        cursor += per_column;
      else if (cursor % per_column + 1 < per_column && cursor % per_column + 1 <= last)
        cursor = cursor % per_column + 1;
    } else if (IsExtKey(k, key::kLeft)) {
      if (cursor >= per_column) {
        cursor -= per_column;
      } else if (cursor > 0) {
        // The reverse of the step above: 5 goes to 36 + 5 - 1 = 40. On a short page it drops back
        // whole columns until a day is there, so with last = 30 it becomes 28.
        int target = (kColumns - 1) * per_column + cursor - 1;
        while (target > last) target -= per_column;
        cursor = target;
      }
    }
  }
  PopHelpTopic(ui);
  CloseWindow(s, window, save);
  // Tab and Shift-Tab are returned like Esc, so moving to another security is left to the caller.
  return k;
}

}  // namespace zentar
