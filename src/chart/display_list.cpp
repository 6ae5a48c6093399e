/*
 * Keeps the securities to be charted with their colours and lets the user edit them in a window.
 * The editor is a loop that redraws the slots, takes one key, either from the name field, from the
 * colour column or from the function menu, and passes it through a fixed chain of tests. Sectors
 * and groups enter the list through AppendSecurity, which continues from the fill position and
 * colour counter stored in the list; keys that act on a single slot write to it directly. The
 * cursor and column are put back into the list at the end, so the next call resumes there.
 */
#include "chart/display_list.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "calendar/texts.h"
#include "chart/chart_settings.h"
#include "db/identifiers.h"
#include "db/sectors_groups.h"
#include "platform/cp437.h"
#include "records/catalogue_dialogs.h"
#include "records/selection.h"
#include "records/set_selection.h"
#include "ui/dialogs.h"
#include "ui/line_edit.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// The sum of the parts drawn in Frame: a side, 22 cells for the name, a divider, 13 cells for the
// colour and a side, 1 + 22 + 1 + 13 + 1 = 38. A change here needs the counts in Frame and Slot
// changed too.
constexpr int kWindowWidth = 38;
constexpr int kNameWidth = 20;

// With only two colours, colour 1 is shown as white instead of by its usual name. Colours above 15
// appear as their number.
std::string SlotColourName(int colour, const ChartSettings& settings) {
  if (colour == 1 && settings.highest_colour == 1) return std::string("Weiß"_cp);
  if (colour <= 15) return std::string(ColourName(colour));
  char buf[8];
  std::snprintf(buf, sizeof buf, "%3d", colour);
  return buf;
}

// A security put into a slot by hand: a slot in the background colour gets CHART.
void Place(DisplaySlot& slot, int security, const ChartSettings& settings) {
  slot.security = security;
  // A colour chosen earlier is kept when only the security changes. An emptied slot has colour 0,
  // so with background 0 its next security gets CHART.
  if (slot.colour == settings.background) slot.colour = settings.chart;
}

bool AnySecurity(const DisplayList& list) {
  return std::any_of(list.slots.begin(), list.slots.end(),
                     [](const DisplaySlot& s) { return s.security != 0; });
}

KeyPress Ext(uint8_t code) {
  return {0, code, false};
}
KeyPress Char(uint8_t ch) {
  return {ch, 0, false};
}

std::vector<KeyLegend> Legend() {
  // Each text stands beside the key it describes, and FunctionMenu returns the key by position, so
  // entries can be moved or added here without a change elsewhere.
  return {{"F2   Chartdarstellung", Ext(key::kF2)},
          {std::string("F8   alles löschen"_cp), Ext(key::kF8)},
          {"F9   Chart direkt", Ext(key::kF9)},
          {"F10  Auswahlmenue", Ext(key::kF10)},
          {"^B   Branchen", Char(key::kCtrlB)},
          {"^D   Charts drucken", Char(key::kCtrlD)},
          {"^L   Gruppe laden", Char(key::kCtrlL)},
          {"^S   Gruppe speichern", Char(key::kCtrlS)},
          {"PgDn Aktie/Farbe vor", Ext(key::kPgDn)},
          {std::string("PgUp Aktie/F. zurück"_cp), Ext(key::kPgUp)},
          {"Tab  Spalte wechseln", Char(key::kTab)},
          {std::string("Del  löschen"_cp), Ext(key::kDel)},
          {"ESC  Ende", Char(key::kEsc)}};
}

// The pull-down "Funktionen": the key legends as a menu; the chosen entry gives its key.
KeyPress FunctionMenu(Ui& ui) {
  // Static, so the menu opens again on the entry used last; it counts from 1.
  static int entry = 1;
  std::vector<KeyLegend> legends = Legend();
  std::vector<std::string> texts;
  for (const KeyLegend& l : legends) texts.push_back(l.text);
  ListMenuArgs a;
  a.title = "Funktionen";
  a.hmargin = 1;
  a.vmargin = 1;
  Screen& s = ui.screen;
  uint8_t saved_frame = s.colours.frame;
  // The menu borrows the help frame's colour. The screen's colours are shared, so the old value
  // must be put back straight after the menu, whatever key ended it.
  s.colours.frame = s.colours.help_frame;
  KeyPress k = ListMenu(ui, texts, entry, a);
  s.colours.frame = saved_frame;
  if (k.ch == key::kEnter && entry >= 1) return legends[static_cast<std::size_t>(entry - 1)].key;
  return {};
}

// Draws the editor's rows. It holds references to the Ui and the settings, so both must outlive
// it.
struct EditorScreen {
  Ui& ui;
  const ChartSettings& settings;
  Rect window;
  int first_row = 0;  // the row of the first slot

  void Frame() {
    Screen& s = ui.screen;
    uint8_t a = s.colours.window;
    WriteTextAttr(s, window.left, window.top + 1, "│        Kürzel        │    Farbe    │"_cp, a);
    std::string line("├"_cp);
    for (int i = 0; i < 22; ++i) line += "─"_cp;
    line += "┼"_cp;
    for (int i = 0; i < 13; ++i) line += "─"_cp;
    line += "┤"_cp;
    WriteTextAttr(s, window.left, window.top + 2, line, a);
  }

  void Slot(Database& db, const DisplayList& list, int i, bool cursor, bool colour_col) {
    Screen& s = ui.screen;
    uint8_t a = s.colours.window;
    int row = first_row + i;
    const DisplaySlot& slot = list.slots[static_cast<std::size_t>(i)];
    std::string name = slot.security ? db.Record(slot.security).name : std::string();
    // Padding to the full column width overwrites what is left of a longer name from the drawing
    // before.
    name.resize(21, ' ');
    WriteTextAttr(s, window.left, row, std::string("│ "_cp) + name + std::string("│ "_cp), a);
    std::string colour = slot.security ? SlotColourName(slot.colour, settings) : std::string();
    colour.resize(12, ' ');
    // Away from the cursor the colour's name is written in the slot's own colour on the window's
    // background. A text attribute has four bits for it, so colour 20 shows as 20 & 15 = 4.
    uint8_t ca = cursor && colour_col ? s.colours.selection
                                      : static_cast<uint8_t>((a & 0xF0) | (slot.colour & 0x0F));
    WriteTextAttr(s, window.left + 25, row, colour, ca);
    WriteTextAttr(s, window.left + kWindowWidth - 1, row, "│"_cp, a);
  }

  void All(Database& db, const DisplayList& list, int cursor, bool colour_col) {
    for (int i = 0; i < static_cast<int>(list.slots.size()); ++i)
      Slot(db, list, i, i == cursor, colour_col);
  }
};

bool Has(const std::string& keys, uint8_t c) {
  // The sets hold key codes as char, so the code is converted the same way before the search;
  // codes above 127 then match too.
  return keys.find(static_cast<char>(c)) != std::string::npos;
}

// F10: a security (or a set of securities) from the security selection.
void ChooseFromSelection(Database& db, Ui& ui, DisplayList& list, int slot,
                         const ChartSettings& settings) {
  SetSelectionArgs args;
  args.help_topic = kHelpDisplayList;
  SelectionResult sel = SetSelection(db, ui, args);
  if (sel.key.ch == key::kEsc || sel.list.empty()) return;
  int current = sel.list.front();
  std::vector<int> checked;
  ChooserArgs c;
  c.list = &sel.list;
  c.multiple = true;
  c.checked = &checked;
  if (ChooseSecurity(db, ui, current, c).ch == key::kEsc) return;
  // With nothing checked, the current security is taken. One security fills only the cursor's slot
  // and leaves the rest of the list alone; two or more replace the whole list.
  if (checked.size() <= 1) {
    int i = checked.empty() ? current : checked.front();
    if (i >= 1 && i <= db.Count()) Place(list.slots[static_cast<std::size_t>(slot)], i, settings);
    return;
  }
  // a set: the list becomes that set, entry k in colour k
  for (DisplaySlot& s : list.slots) s = {};
  std::size_t k = 0;
  for (int i : checked) {
    if (k >= list.slots.size()) break;
    // With highest colour 15 and background 0, entries 1 to 14 get colours 1 to 14, and the 15th
    // gives 0 and moves on to 1. The lower bound of 1 keeps the modulo from dividing by zero.
    int colour = static_cast<int>(k + 1) % std::max(settings.highest_colour, 1);
    if (colour == settings.background) colour = (colour + 1) % (settings.highest_colour + 1);
    list.slots[k++] = {i, static_cast<uint8_t>(colour)};
  }
}

void FillFromSector(Database& db, Ui& ui, DisplayList& list, const ChartSettings& settings) {
  static int current = 1;
  KeyPress k = SectorMenu(db, ui, current);
  if (k.ch != key::kEnter || !current) return;
  // Going back to the first slot lets the sector fill gaps anywhere in the list. Occupied slots
  // are skipped, so what is already listed stays.
  list.fill_position = 0;
  list.colour_counter = 0;
  for (int i : EntryList(db, {SelectionEntry::kSector, current}))
    if (!AppendSecurity(list, i, settings)) break;
}

void LoadGroup(Database& db, Ui& ui, DisplayList& list, const ChartSettings& settings) {
  static int current = 1;
  KeyPress k = GroupMenu(db, ui, current);
  if (k.ch != key::kEnter || !current) return;
  list.fill_position = 0;
  const Group& g = db.catalogue.groups[static_cast<std::size_t>(current - 1)];
  for (auto [number, colour] : g.members) {
    // Groups store security numbers, not table indexes. A member whose number is no longer in the
    // table is passed over.
    int i = TableIndexOfNumber(db, number);
    if (!i) continue;
    // Setting the counter just before the call hands the stored colour to AppendSecurity, which
    // still replaces it if it is the background or above the highest colour.
    list.colour_counter = colour;
    if (!AppendSecurity(list, i, settings)) break;
  }
}

void SaveGroup(Database& db, Ui& ui, const DisplayList& list) {
  if (!AnySecurity(list)) return;
  // The groups are read before the test for an empty catalogue, which decides between adding a
  // first group and choosing one.
  ReadGroups(db);
  int g = 0;
  if (db.catalogue.groups.empty()) {
    g = AddGroup(db, ui, 1);
  } else {
    static int current = 1;
    KeyPress k = GroupMenu(db, ui, current);
    if (k.ch != key::kEnter || !current) return;
    Group& old = db.catalogue.groups[static_cast<std::size_t>(current - 1)];
    if (!old.members.empty()) {
      // The question comes before the members are cleared, so a refusal leaves the old group as it
      // was. A group without members is filled without asking.
      if (!AskYesNo(ui, "Alte Gruppe überschreiben?"_cp, kHelpConfirm, false)) return;
      old.members.clear();
    }
    g = current;
  }
  // AddGroup gave no group, so there is nothing to store into.
  if (!g) return;
  for (const DisplaySlot& s : list.slots)
    if (s.security) AddGroupMember(db, g, db.Record(s.security).number, s.colour);
  WriteGroupBlock(db, false);
}

// The keys without character that end the name field and look up what was typed there.
std::string NameLookupExts() {
  return {static_cast<char>(key::kShiftTab), static_cast<char>(key::kF2),
          static_cast<char>(key::kF5),       static_cast<char>(key::kF9),
          static_cast<char>(key::kHome),     static_cast<char>(key::kUp),
          static_cast<char>(key::kEnd),      static_cast<char>(key::kDown)};
}

// The keys that end the name field: the lookup keys first, then the menu bar's and the
// editor's own.
ExitKeys NameFieldExits(const std::string& lookup_exts, const std::string& bar) {
  ExitKeys exits;
  exits.chars = std::string{static_cast<char>(key::kEnter), static_cast<char>(key::kTab),
                            static_cast<char>(key::kEsc),   static_cast<char>(key::kCtrlB),
                            static_cast<char>(key::kCtrlD), static_cast<char>(key::kCtrlL),
                            static_cast<char>(key::kCtrlS)};
  exits.exts = lookup_exts + bar;
  // These end the field without a lookup: the typed text is dropped, and the key then acts on the
  // slot or the list.
  for (uint8_t c : {key::kLeft, key::kRight, key::kPgUp, key::kPgDn, key::kCtrlPgUp, key::kShiftF3,
                    key::kDel, key::kF1, key::kF8, key::kF10})
    exits.exts += static_cast<char>(c);
  return exits;
}

// The window of the list, framed in single lines like the table's own rules and sides,
// which stand on the frame.
void OpenListWindow(Screen& s, const Rect& window, SavedArea& save) {
  const uint8_t saved_style = s.frame_style;
  // The style is changed only while this window opens, so windows opened later from the editor
  // keep their usual frame.
  s.frame_style = kFrameSingle;
  OpenWindow(s, window, "Aktien-Anzeigeliste", &save);
  s.frame_style = saved_style;
}

// The name field of slot `at`; a lookup key looks up what was typed there and puts the
// security found into the slot (Enter on an exact name goes on to its colour; Enter on an
// empty field is F2). k is the key that ended the field; true when the editor only shows
// the list again.
bool EditName(Database& db, const EditorScreen& screen, const ExitKeys& exits,
              const std::string& lookup_exts, DisplaySlot& slot, int at, KeyPress& k,
              bool& colour_col) {
  Ui& ui = screen.ui;
  std::string text = slot.security ? db.Record(slot.security).name : std::string();
  GotoCell(ui.screen, screen.window.left + 2, screen.first_row + at);
  ui.edit.start_offset = 0;
  k = LineEdit(ui, text, kNameWidth, kNameWidth, LineEditOptions{}, exits);
  std::string typed = text;
  TrimText(typed);
  bool lookup = k.ch == key::kEnter || k.ch == key::kTab || (k.ch == 0 && Has(lookup_exts, k.ext));
  if (lookup && !typed.empty()) {
    if (int i = SecurityForText(db, typed)) {
      Place(slot, i, screen.settings);
      UpperText(typed);
      if (k.ch == key::kEnter) {
        // Enter on part of a name puts the security found into the slot but stays in the name
        // field, which then shows the full name; a second Enter matches it and goes on to the
        // colour.
        colour_col = typed == db.Record(i).name;
        return true;
      }
    }
  } else if (k.ch == key::kEnter && typed.empty()) {
    // Changing k makes the return value false, so the editor goes on to treat the key as F2.
    k = Ext(key::kF2);
  }
  return k.ch == key::kEnter;
}

// A key in the colour column: Enter goes on to the next row's name, PgUp and PgDn step
// through the colours. True when the key was one of them.
bool ColourKey(KeyPress k, DisplaySlot& slot, int highest, int n, int& at, bool& colour_col) {
  if (k.ch == key::kEnter) {
    at = std::min(at + 1, n - 1);
    colour_col = false;
    return true;
  }
  if (IsExtKey(k, key::kPgUp)) {
    // The colours run in a ring from 0 to the highest: with 15 as the highest, PgUp goes from 15
    // to 0 and PgDn from 0 to 15.
    slot.colour = static_cast<uint8_t>(slot.colour >= highest ? 0 : slot.colour + 1);
    return true;
  }
  if (IsExtKey(k, key::kPgDn)) {
    slot.colour = static_cast<uint8_t>(slot.colour == 0 ? highest : slot.colour - 1);
    return true;
  }
  return false;
}

// A key without character: the cursor moves, or the slot at it (or the list) changes.
void ExtKey(Database& db, Ui& ui, DisplayList& list, uint8_t ext, int& at, bool& colour_col,
            const ChartSettings& settings) {
  const int n = static_cast<int>(list.slots.size());
  DisplaySlot& slot = list.slots[static_cast<std::size_t>(at)];
  switch (ext) {
    case key::kUp:
      at = std::max(at - 1, 0);
      break;
    case key::kDown:
      at = std::min(at + 1, n - 1);
      break;
    case key::kHome:
      at = 0;
      break;
    case key::kEnd:
      at = n - 1;
      break;
    case key::kLeft:
    case key::kRight:
    case key::kShiftTab:
      colour_col = !colour_col;
      break;
    case key::kPgDn:
      // Steps through the table as a ring: with 50 securities, 50 % 50 + 1 = 1 follows the last
      // one. An empty slot starts at 1 here, and at the last security for PgUp. An empty table
      // leaves the slot alone.
      if (db.Count()) Place(slot, slot.security ? slot.security % db.Count() + 1 : 1, settings);
      break;
    case key::kPgUp:
      if (db.Count()) Place(slot, slot.security > 1 ? slot.security - 1 : db.Count(), settings);
      break;
    case key::kCtrlPgUp:
      if (db.Count()) Place(slot, 1, settings);
      break;
    case key::kShiftF3:
      if (db.Count()) Place(slot, db.Count(), settings);
      break;
    case key::kDel:
      slot = {};
      break;
    case key::kF8:
      for (DisplaySlot& x : list.slots) x = {};
      break;
    case key::kF10:
      ChooseFromSelection(db, ui, list, at, settings);
      break;
    default:
      break;
  }
}

}  // namespace

DisplayList& Displayed() {
  // Built on the first call for 25 text rows, which gives 17 slots; the editor fits it to the real
  // screen when it opens.
  static DisplayList list = [] {
    DisplayList l;
    SizeDisplayList(l, 25);
    return l;
  }();
  return list;
}

void SizeDisplayList(DisplayList& list, int rows) {
  // At least one slot remains on the smallest screen, so the editor always has a row for its
  // cursor. A shorter screen cuts off the last slots with their contents.
  list.slots.resize(static_cast<std::size_t>(std::max(rows - 8, 1)));
}

bool AppendSecurity(DisplayList& list, int security, const ChartSettings& settings) {
  for (const DisplaySlot& s : list.slots)
    if (s.security == security) return true;
  int n = static_cast<int>(list.slots.size());
  int at = std::max(list.fill_position, 0);
  while (at < n && list.slots[static_cast<std::size_t>(at)].security) ++at;
  if (at >= n) return false;
  int highest = settings.highest_colour;
  int c = list.colour_counter;
  // With highest colour 15 and background 0, a counter of 0 gives colour 1. After colour 15 the
  // counter is 16, above the highest, and starts again at 1, or at 0 if the background is another
  // colour.
  if (c == settings.background) c = c + 1 > highest ? 0 : c + 1;
  if (c > highest) c = settings.background == 0 ? 1 : 0;
  list.slots[static_cast<std::size_t>(at)] = {security, static_cast<uint8_t>(c)};
  list.colour_counter = c + 1;
  list.fill_position = at + 1;
  return true;
}

int SecurityForText(Database& db, std::string text) {
  TrimText(text);
  UpperText(text);
  const IdentifierTable& t = db.catalogue.identifiers;
  if (t.index.empty()) return 0;
  std::size_t start = FindIdentifier(db, text).slot;
  for (std::size_t k = 0; k < t.index.size(); ++k) {
    // The modulo carries the search past the end of the index to its beginning, so each entry is
    // tried once.
    uint32_t pos = t.index[(start + k) % t.index.size()];
    int owner = t.Owner(pos);
    // Only a security's first identifier counts as its name; its other identifiers are passed
    // over. The owner's range is tested first because Record is then called with it.
    if (owner >= 1 && owner <= db.Count() && !db.Record(owner).identifiers.empty() &&
        db.Record(owner).identifiers.front() == pos)
      return owner;
  }
  return 0;
}

KeyPress DisplayListEditor(Database& db, Ui& ui, DisplayList& list) {
  const ChartSettings settings = ChartSettingsFromConfig();
  Screen& s = ui.screen;
  SizeDisplayList(list, s.video.rows);
  int n = static_cast<int>(list.slots.size());
  // Above the slots stand the frame, the heading and the rule, in rows 3 to 5. With 17 slots these
  // fill rows 6 to 22 and the lower frame is row 23.
  EditorScreen screen{ui, settings, {21, 3, 21 + kWindowWidth - 1, 3 + n + 3}, 6};
  SavedArea save;
  OpenListWindow(s, screen.window, save);
  screen.Frame();
  PushHelpTopic(ui, kHelpDisplayList);
  std::string bar(MenuBarHotkeys());
  const std::string lookup_exts = NameLookupExts();
  const ExitKeys exits = NameFieldExits(lookup_exts, bar);
  // The stored cursor may come from a taller screen, so it is limited after the list has been
  // resized.
  int at = std::clamp(list.cursor, 0, n - 1);
  bool colour_col = list.colour_column;
  KeyPress k, pending;
  bool has_pending = false;
  for (;;) {
    DisplaySlot& slot = list.slots[static_cast<std::size_t>(at)];
    // An empty slot has no colour to edit, so the cursor falls back to the name column, also after
    // Del or a move to an empty row.
    if (!slot.security) colour_col = false;
    screen.All(db, list, at, colour_col);
    if (has_pending) {  // a key chosen in the key-legend menu
      k = pending;
      has_pending = false;
    } else if (!colour_col) {
      if (EditName(db, screen, exits, lookup_exts, slot, at, k, colour_col)) continue;
    } else {
      screen.Slot(db, list, at, true, true);
      PresentScreen(ui);
      k = ReadKeyPress(ui);
    }
    // This must come before ExtKey, where PgUp and PgDn change the security instead of the colour.
    if (colour_col && ColourKey(k, slot, settings.highest_colour, n, at, colour_col)) continue;
    if (IsExtKey(k, key::kF1)) {  // the key legend as a menu; the chosen key comes next
      pending = FunctionMenu(ui);
      // If the menu was left without a choice, nothing is pending and the editor waits for a key
      // as usual.
      has_pending = pending.ch || pending.ext;
      continue;
    }
    if (k.ch == key::kEsc) break;
    // Left and Right belong to the menu bar too, but here they switch columns in ExtKey.
    if (k.ch == 0 && Has(bar, k.ext) && k.ext != key::kLeft && k.ext != key::kRight) break;
    if (IsExtKey(k, key::kF2) || IsExtKey(k, key::kF5) || IsExtKey(k, key::kF9) ||
        k.ch == key::kCtrlD) {
      // A chart or print needs at least one security; with an empty list the key is ignored.
      if (AnySecurity(list)) break;
      continue;
    }
    if (k.ch == 0) {
      ExtKey(db, ui, list, k.ext, at, colour_col, settings);
      continue;
    }
    if (k.ch == key::kTab) colour_col = !colour_col;
    if (k.ch == key::kCtrlB) FillFromSector(db, ui, list, settings);
    if (k.ch == key::kCtrlL) LoadGroup(db, ui, list, settings);
    if (k.ch == key::kCtrlS) SaveGroup(db, ui, list);
  }
  list.cursor = at;
  list.colour_column = colour_col;
  // The loop is left only by break, so the help topic and the screen under the window are restored
  // for every key that ends the editor.
  PopHelpTopic(ui);
  CloseWindow(s, screen.window, save);
  return k;
}

}  // namespace zentar
