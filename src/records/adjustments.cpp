/*
 * Shows a security's dividends and price adjustments as a list in a window and lets the user add,
 * change and delete them. EditAdjustments runs the loop: it draws one AdjustmentLine per entry,
 * takes a key and hands Enter and F2 to EditEntry, which asks for the fields on the entry's row.
 * KeepDateOrder then puts the entry back into ascending date order. Entries are edited in place in
 * the record, and its modified flag carries the news to the caller, who does the saving.
 */
#include "records/adjustments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "calendar/fields.h"
#include "config/config.h"
#include "db/layout.h"
#include "platform/cp437.h"
#include "ui/dialogs.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// At this many entries F2 is ignored without a message.
constexpr int kMaxAdjustments = 255;

bool ForeignForm(const AdjustmentEntry& a) {
  return (a.flags & kAdjustForeignForm) != 0;
}

std::string_view KindText(uint8_t flags) {
  switch (flags & 7) {
    case kAdjustDividend:
      return "exD";
    case kAdjustSubscription:
      return "exB";
    default:
      return "?";
  }
}

}  // namespace

// The columns are fixed because EditEntry places its fields over them: with the line starting at
// column 21, the 10-wide date and a space put the amount at 32, and its 9 places and three spaces
// put the kind at 44. The rate is printed only for entries in the foreign form. The final length
// is 37 in either case, so a redraw covers what stood there before.
std::string AdjustmentLine(const AdjustmentEntry& a) {
  char buf[64];
  std::string date = a.date
                         ? DateText(a.date)
                         : std::string(static_cast<std::size_t>(g_text_settings.date_width), ' ');
  date.resize(10, ' ');
  std::snprintf(buf, sizeof buf, "%s %9.2f   %-3s ", date.c_str(), AdjustmentValue(a),
                std::string(KindText(a.flags)).c_str());
  std::string line = buf;
  if (ForeignForm(a)) {
    std::snprintf(buf, sizeof buf, "%6.4f", AdjustmentRate(a));
    line += buf;
  }
  line.resize(37, ' ');
  return line;
}

namespace {

// Edits the fields of entry k in turn; false when Esc ended it. With dummy_dates (DIVDUM) a
// new entry is dated 1 January of the coming year instead of asking for the date.
bool EditEntry(Ui& ui, SecurityRecord& r, std::size_t k, int row, bool is_new, bool dummy_dates) {
  // Each field is stored as soon as it is left, so Esc at the amount, kind or rate keeps the
  // earlier fields and still returns true; only the date field can end with false. The reference a
  // holds because nothing is inserted or erased here.
  Screen& s = ui.screen;
  AdjustmentEntry& a = r.adjustments[k];
  KeyPress key{};
  // the date
  if (is_new && dummy_dates && TodayPacked) {
    a.date = PackDate(1, 1, UnpackDate(TodayPacked).year + 1900);
  } else {
    // Edited in a copy, so an abandoned date leaves the entry alone. A new entry then still has
    // date 0, by which EditAdjustments knows to drop it.
    PackedDate d = a.date;
    if (!DateField(ui, d, 0, 0, 22, row, key)) return false;
    a.date = d;
  }
  WriteTextAttr(s, 21, row, AdjustmentLine(a), s.colours.window);
  // the amount
  double amount = AdjustmentValue(a);
  GotoCell(s, 32, row);
  key = NumberField(ui, amount, 9, 0, 2, ExitKeys{"\r\x1b", ""});
  if (key.ch == key::kEsc) return true;
  SetAdjustmentAmount(a, amount);
  WriteTextAttr(s, 21, row, AdjustmentLine(a), s.colours.window);
  // the kind
  SelectMenu(ui, kMenuAdjustmentKind);
  ListMenuArgs m;
  m.left = 44;
  m.top = row;
  // The low three bits become a menu position: 0 gives 1, 1 gives 2, and 2 or more gives 3,
  // "andere". A stored 5 is therefore shown as 3 and becomes 2 when confirmed.
  int kind = std::min(a.flags & 7, 2) + 1;
  KeyPress k2 = ListMenu(ui, {"ex Dividende", "ex Bezugsrecht", "andere"}, kind, m);
  FreeMenu(ui, -kMenuAdjustmentKind);
  if (k2.ch == key::kEsc) return true;
  // Replaces the low three bits only; the other flags stay as they were.
  a.flags = static_cast<uint8_t>((a.flags & ~7) | (kind - 1));
  WriteTextAttr(s, 21, row, AdjustmentLine(a), s.colours.window);
  // the rate
  double rate = AdjustmentRate(a);
  GotoCell(s, 51, row);
  key = NumberField(ui, rate, 6, 0, 4, ExitKeys{"\r\x1b", ""});
  if (key.ch != key::kEsc) SetAdjustmentRate(a, rate);
  return true;
}

// An entry whose date moved out of order goes behind the last entry not later than it.
void KeepDateOrder(SecurityRecord& r, std::size_t& k) {
  AdjustmentEntry a = r.adjustments[k];
  // Comparing the two neighbours is enough, as the other entries are already in order.
  bool ordered = (k == 0 || r.adjustments[k - 1].date <= a.date) &&
                 (k + 1 >= r.adjustments.size() || a.date <= r.adjustments[k + 1].date);
  if (ordered) return;
  r.adjustments.erase(r.adjustments.begin() + static_cast<std::ptrdiff_t>(k));
  // With dates 10, 20, 30 and the first changed to 25, the erase leaves 20, 30; at becomes 1 and
  // the result is 20, 25, 30. Among equal dates the entry goes last.
  std::size_t at = 0;
  for (std::size_t j = 0; j < r.adjustments.size(); ++j)
    if (r.adjustments[j].date <= a.date) at = j + 1;
  r.adjustments.insert(r.adjustments.begin() + static_cast<std::ptrdiff_t>(at), a);
  // Tells the caller where the entry went, so the selection can follow it.
  k = at;
}

}  // namespace

void EditAdjustments(Database& db, Ui& ui, int i) {
  SecurityRecord& r = db.Record(i);
  Screen& s = ui.screen;
  int top = 4;
  Rect window{19, top, 61, std::min(s.Rows() - 1, top + 18)};
  SavedArea save;
  OpenWindow(s, window, "KURSBEREINIGUNGEN", &save, s.pointer_mode, s.pointer_mode);
  WriteTextAttr(s, 21, top + 1, "Datum       Betrag     Art   DM/Dev", s.colours.window);
  PushHelpTopic(ui, kHelpAdjustments);
  const std::vector<KeyLegend> legend = {{"CR   Editieren", {key::kEnter, 0, false}},
                                         {"F2   Neueintrag", {0, key::kF2, false}},
                                         {std::string("F8   Löschen"_cp), {0, key::kF8, false}}};
  const bool dummy_dates = ConfigSettings.Byte(kDivdum) != 0;
  int current = 1;
  // An empty list opens directly with a new entry, as if F2 had been pressed.
  bool start_new = r.adjustments.empty();
  for (;;) {
    KeyPress k;
    if (start_new) {
      k = {0, key::kF2, false};
      start_new = false;
    } else {
      std::vector<std::string> lines;
      for (const AdjustmentEntry& a : r.adjustments) lines.push_back(AdjustmentLine(a));
      SelectMenu(ui, kMenuAdjustments);
      ListMenuArgs m;
      m.left = 20;
      m.top = top + 2;
      m.hmargin = 0;
      m.exit_keys = ExitKeys::Exts({key::kF1, key::kF2, key::kF8});
      // The list lies inside the window already drawn, so it gets no frame of its own. The style
      // is shared screen state and must be set back before anything else draws.
      s.frame_style = kFrameNone;
      k = ListMenu(ui, lines, current, m);
      s.frame_style = kFrameDouble;
      FreeMenu(ui, -kMenuAdjustments);
      // The key picked from the legend replaces F1 and is handled below like one pressed in the
      // list.
      if (k.ch == 0 && k.ext == key::kF1) k = KeyLegendMenu(ui, 0, 0, legend, 0);
      if (k.ch == key::kEsc) break;
    }
    bool changes = k.ch == key::kEnter || (k.ch == 0 && (k.ext == key::kF2 || k.ext == key::kF8));
    if (changes && RefuseReadOnly(db)) {
      // With no entries there is no list to return to, so the editor closes.
      if (r.adjustments.empty()) break;
      continue;
    }
    if (k.ch == 0 && k.ext == key::kF8 && current >= 1 &&
        current <= static_cast<int>(r.adjustments.size())) {
      std::size_t at = static_cast<std::size_t>(current - 1);
      // An entry without a date is deleted without asking.
      if (!r.adjustments[at].date ||
          AskYesNo(ui, "Eintrag wirklich löschen?"_cp, kHelpConfirm, false)) {
        r.adjustments.erase(r.adjustments.begin() + static_cast<std::ptrdiff_t>(at));
        r.modified = true;
        if (r.adjustments.empty()) break;
        current = std::min(current, static_cast<int>(r.adjustments.size()));
      }
    } else if (k.ch == 0 && k.ext == key::kF2) {
      if (static_cast<int>(r.adjustments.size()) >= kMaxAdjustments) continue;
      r.adjustments.push_back(AdjustmentEntry{});
      std::size_t at = r.adjustments.size() - 1;
      // The row stops at the sixteenth list line: the third entry is edited at row 8, the
      // sixteenth and later ones at row 21.
      int row = top + 2 + static_cast<int>(std::min<std::size_t>(at, 15));
      EditEntry(ui, r, at, row, true, dummy_dates);
      r.modified = true;
      if (r.adjustments[at].date == 0) {
        r.adjustments.erase(r.adjustments.begin() + static_cast<std::ptrdiff_t>(at));
        if (r.adjustments.empty()) break;
      } else {
        // May change at, so current is taken from it afterwards; current counts from 1, at from 0.
        KeepDateOrder(r, at);
        current = static_cast<int>(at) + 1;
      }
    } else if (k.ch == key::kEnter && current >= 1) {
      std::size_t at = static_cast<std::size_t>(current - 1);
      PackedDate before = r.adjustments[at].date;
      EditEntry(ui, r, at, top + 2 + std::min(current - 1, 15), false, dummy_dates);
      r.modified = true;
      if (r.adjustments[at].date != before) KeepDateOrder(r, at);
      current = static_cast<int>(at) + 1;
    }
  }
  PopHelpTopic(ui);
  CloseWindow(s, window, save);
}

}  // namespace zentar
