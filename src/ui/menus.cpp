/*
 * Runs the keyboard and mouse loops for picking a field, a list entry or check marks, and paints
 * the menu bar and key legends. A list menu works on the record that SelectMenu made current:
 * PlaceMenu opens its window, then each round reads a key, moves a cursor value through
 * MoveListCursor, TypeAheadKey and ScrollListPage, and redraws what changed. The record holds the
 * window and page between calls, so a menu kept open continues where it was. CheckList is built on
 * this by calling ListMenu again after every mark. Entry, item and column positions on the screen
 * count from 1, and entry 0 means nothing was chosen.
 */
#include "ui/menus.h"

#include <algorithm>

#include "platform/cp437.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace zentar {

namespace {

uint8_t UpperKey(uint8_t c) {
  return UpperCp437(c);
}

bool Printable(uint8_t c) {
  return c >= ' ' && c <= '~';
}

// Characters that open a field of the given kind for editing.
bool StartsEditing(uint8_t kind, uint8_t c) {
  bool digit = c >= '0' && c <= '9';
  switch (kind) {
    case kFieldText:
      return Printable(c) || c >= 0x80;
    case kFieldDigits:
      return digit;
    case kFieldDigitsDot:
      return digit || c == '.';
    case kFieldDigitsDotMinus:
      return digit || c == '.' || c == '-';
    default:
      return false;
  }
}

// Items of kind kFieldEscape can be selected but get no highlight.
void PaintItem(Ui& ui, const FieldItem& it, bool selected) {
  if (it.kind != kFieldEscape) HighlightCells(ui, it.col, it.row, it.width, selected);
}

// The neighbours are 1-based item numbers. 0 stands for no neighbour and is also the answer for
// keys that are no arrows, so SelectField tests for n >= 1 before moving.
uint8_t Neighbour(const FieldItem& it, uint8_t ext) {
  switch (ext) {
    case key::kUp:
      return it.up;
    case key::kDown:
      return it.down;
    case key::kLeft:
      return it.left;
    case key::kRight:
      return it.right;
    default:
      return 0;
  }
}

}  // namespace

void HighlightCells(Ui& ui, int col, int row, int count, bool selected) {
  SetAttrs(ui.screen, row, col, count,
           selected ? ui.screen.colours.selection : ui.screen.colours.window);
}

// ---------------------------------------------------------------------------------------------
// Field selector

KeyPress SelectField(Ui& ui, const std::vector<FieldItem>& items, int& current,
                     const std::vector<std::string>* descriptions, ExitKeys exit_keys,
                     std::string_view hotkeys, int help_base) {
  Screen& s = ui.screen;
  // Screen state, colours and hotkey bar are saved here and given back after the loop. Leave the
  // loop with break, not return, or the caller keeps the menu colours and a bar that refers to
  // these items.
  PushScreenState(s);
  ColourSlots saved_colours = s.colours;
  HotkeyBar saved_bar = ui.keys.hotkey_bar;
  SetCursorKind(s, 0);
  // exit_keys is a copy, so adding Enter and Esc does not reach the caller. The loop relies on
  // Enter being an exit key: clicks and typed characters are turned into Enter to end it.
  exit_keys.chars += "\r\x1b";
  // HighlightCells reads these two slots, so replacing them recolours every item painted from here
  // on. The descriptions use saved_colours instead.
  s.colours.window = s.colours.menu_text;
  s.colours.selection = s.colours.marked_hotkey;
  int count = static_cast<int>(items.size());

  int widest = 0;
  for (const FieldItem& it : items) PaintItem(ui, it, false);
  if (descriptions)
    for (const std::string& d : *descriptions)
      widest = std::max(widest, static_cast<int>(d.size()));
  current = std::clamp(current, 1, std::max(count, 1));
  ui.keys.hotkey_bar = {items.data(), count, std::string(hotkeys)};

  KeyPress k;
  for (;;) {
    const FieldItem& it = items[static_cast<std::size_t>(current - 1)];
    PaintItem(ui, it, true);
    if (descriptions && current <= static_cast<int>(descriptions->size())) {
      int bottom = s.video.rows;
      // Clears as many cells as the longest description has, so a shorter one leaves no remains of
      // the one before.
      FillCells(s, bottom, 4, widest, MakeCell(' ', saved_colours.window));
      WriteTextAttr(s, 4, bottom, (*descriptions)[static_cast<std::size_t>(current - 1)],
                    saved_colours.window);
    }
    // Pushed and popped once per round, because the topic depends on the item: help_base 100 with
    // item 3 gives topic 102.
    if (help_base) PushHelpTopic(ui, help_base + current - 1);
    int previous = current;
    k = ReadKeyPress(ui);
    // A key with neither character nor extended code, together with a pending click, is a mouse
    // click. MouseClickKey fills in the key; for a click on an item, ext carries the item number
    // and the click counts as Enter.
    if (k.ch == 0 && k.ext == 0 && ui.keys.mouse.click_kind != kClickNone) {
      MouseClickKey(ui, k.ch, k.ext, Rect{0, 0, 0, 0});
      k.from_mouse = true;
      if (ui.keys.mouse.click_kind == kClickItem) {
        current = k.ext;
        k = {key::kEnter, 0, true};
      }
    }
    bool done = false;
    if (k.ch) {
      // A character that suits the field opens it: it is kept in ui.first_typed and the caller
      // sees Enter. Exit characters below '0' still exit as themselves, but from '0' upwards the
      // field wins, so with 'A' as an exit key a text field is opened by 'A' all the same.
      if (StartsEditing(it.kind, k.ch) && !(exit_keys.Has(k) && k.ch < '0')) {
        ui.first_typed = k.ch;
        k = {key::kEnter, 0, false};
      }
      done = exit_keys.Has(k);
    } else if (exit_keys.Has(k)) {
      done = true;
    } else if (std::size_t h = hotkeys.find(static_cast<char>(k.ext));
               k.ext && h != std::string_view::npos && static_cast<int>(h) < count) {
      // The position in hotkeys is the item number less one, so the third code selects item 3. The
      // comparison must come before current is changed: a hotkey from the keyboard chooses at
      // once, while one from the mouse only moves there unless the item was already current.
      bool was_current = static_cast<int>(h) + 1 == current;
      current = static_cast<int>(h) + 1;
      if (was_current || !k.from_mouse) {
        k = {key::kEnter, 0, k.from_mouse};
        done = true;
      }
    } else if (k.ext == key::kHome) {
      current = 1;
    } else if (k.ext == key::kEnd) {
      current = count;
    } else if (uint8_t n = Neighbour(it, k.ext); n >= 1 && n <= count) {
      current = n;
    }
    if (help_base) PopHelpTopic(ui);
    // Only the old item is repainted here; the new one gets its highlight at the top of the next
    // round.
    if (current != previous) PaintItem(ui, items[static_cast<std::size_t>(previous - 1)], false);
    if (done) break;
  }
  // The colours go back before the repaint, so the unselected items end up in the caller's window
  // colour. The chosen item is not repainted.
  s.colours = saved_colours;
  for (int i = 1; i <= count; ++i)
    if (i != current) PaintItem(ui, items[static_cast<std::size_t>(i - 1)], false);
  ui.keys.hotkey_bar = saved_bar;
  PopScreenState(s);
  return k;
}

// ---------------------------------------------------------------------------------------------
// List menu

namespace {

// Geometry worked out anew by PlaceMenu on each ListMenu call. What must outlast the call, such as
// the rectangle and the page, is in the MenuRecord.
struct ListLayout {
  int count = 0;
  int visible = 0;     // entries on one page
  int first_row = 0;   // screen row of the first visible entry
  int text_col = 0;    // screen column where entry texts start
  int inner_left = 0;  // first and last column of a line
  int inner_width = 0;
  bool framed = true;
};

// SelectMenu may add a record and FreeMenu may erase one, so do not use the returned reference
// after calling either; fetch it again.
MenuRecord& CurrentRecord(Ui& ui) {
  return ui.menus.records[ui.menus.current];
}

// Places the window of the current record. False when it cannot be shown.
bool PlaceMenu(Ui& ui, const std::vector<std::string>& entries, const ListMenuArgs& a,
               ListLayout& lay) {
  Screen& s = ui.screen;
  MenuRecord& rec = CurrentRecord(ui);
  lay.count = static_cast<int>(entries.size());
  lay.framed = s.frame_style != kFrameNone;
  // The shadow below the window takes one screen row.
  int usable = s.Rows() - (s.shadow ? 1 : 0);
  int extra = lay.framed ? 2 : (a.title.empty() ? 0 : 1);
  int gap = a.line_gap + 1;
  int top = a.top;
  // Five entries with line_gap 1 need 2 * 4 + 1 = 9 rows; a vmargin of 1 makes 11 and the frame
  // 13. With 24 usable rows and top 0 the window then starts at row (24 - 13) / 2 + 1 = 6.
  int height = gap * (lay.count - 1) + 1 + 2 * a.vmargin + extra;
  if (top == 0) top = std::max(1, (usable - height) / 2 + 1);
  int bottom = top + height - 1;
  lay.visible = lay.count;
  if (bottom > usable) {
    // Framed, from row 6 to row 24 with no margin and gap 1, this is 24 - 6 - 2 + 1 = 17 entries:
    // 19 rows less two for the frame. With gap 2 it is 16 / 2 + 1 = 9 entries, which take 17 rows.
    lay.visible = (usable + (lay.framed ? 0 : 2) - top - 2 * a.vmargin - 2) / gap + 1;
    lay.visible = std::clamp(lay.visible, 1, lay.count);
    bottom = usable;
  }
  int head = lay.framed ? 1 : (a.title.empty() ? 0 : 1);
  lay.first_row = top + head + a.vmargin;

  // A window that is still open keeps its rectangle, widest entry and title offset. The rows above
  // are computed from the arguments every time, so repeated calls on an open menu must pass the
  // same top, margins and gap to hit the same window.
  if (!rec.open) {
    int widest = 0;
    for (const std::string& e : entries) widest = std::max(widest, static_cast<int>(e.size()));
    int inner = widest + 2 * a.hmargin;
    int title_min =
        a.title.empty() ? 0 : static_cast<int>(a.title.size()) + 2 + (s.pointer_mode ? 3 : 0);
    rec.title_offset = 0;
    // A title wider than the entries widens the window and moves the texts in by half the
    // difference: inner 12 against a title needing 17 gives an offset of 2.
    if (inner < title_min) {
      rec.title_offset = (title_min - inner) / 2;
      inner = title_min;
    }
    int width = inner + (lay.framed ? 2 : 0);
    int left = a.left ? a.left : (s.Cols() - width) / 2 + 1;
    int shadow = s.shadow ? 1 : 0;
    if (left + width - 1 > s.Cols() - shadow && ui.menus.align_right)
      left = s.Cols() - shadow - width + 1;
    // Tested before OpenWindow, so a menu that is refused has no window to close and its record is
    // not marked open.
    if (lay.count == 0 || width > s.Cols() || left < 1) return false;
    rec.widest = widest;
    rec.rect = {left, top, left + width - 1, bottom};
    bool pointer = s.pointer_mode;
    OpenWindow(s, rec.rect, a.title, &rec.save, pointer, pointer, a.find_box);
    // The right edge comes from what OpenWindow reports, not from the width asked for; the line
    // width below and the later CloseWindow both depend on it.
    rec.rect.right = s.last_window_right;
    rec.open = true;
  }
  lay.inner_left = rec.rect.left + (lay.framed ? 1 : 0);
  lay.inner_width = rec.rect.right - rec.rect.left + 1 - (lay.framed ? 2 : 0);
  lay.text_col = lay.inner_left + a.hmargin + rec.title_offset;
  return true;
}

// With first_row 5, first_visible 11 and line_gap 1, entry 13 is on row 5 + 2 * 2 = 9. There is no
// range check; the entry has to be on the page.
int EntryRow(const ListLayout& lay, const MenuRecord& rec, const ListMenuArgs& a, int entry) {
  return lay.first_row + (entry - rec.first_visible) * (a.line_gap + 1);
}

void DrawPage(Ui& ui, const std::vector<std::string>& entries, const ListMenuArgs& a,
              const ListLayout& lay) {
  Screen& s = ui.screen;
  MenuRecord& rec = CurrentRecord(ui);
  uint8_t wa = s.colours.window;
  // Rows follow the page stored in the record, so a new page must be stored before drawing. Every
  // line is painted plain; the highlight is put on afterwards.
  for (int e = rec.first_visible; e <= rec.last_visible; ++e) {
    int row = EntryRow(lay, rec, a, e);
    FillCells(s, row, lay.inner_left, lay.inner_width, MakeCell(' ', wa));
    const std::string& text = entries[static_cast<std::size_t>(e - 1)];
    int col = lay.text_col;
    if (a.centre_entries) col += (rec.widest - static_cast<int>(text.size())) / 2;
    WriteTextAttr(s, col, row, text, wa);
    std::size_t spans = a.colour_spans.size();
    for (std::size_t c = 0; c < spans; ++c) {
      // colour_attrs is one flat list, entry after entry: with 3 spans, the second span of entry 2
      // is at 1 * 3 + 1 = 4. Where the list is too short the cells keep the window colour.
      std::size_t i = static_cast<std::size_t>(e - 1) * spans + c;
      if (i < a.colour_attrs.size())
        SetAttrs(s, row, col + a.colour_spans[c].offset, a.colour_spans[c].width,
                 a.colour_attrs[i]);
    }
  }
  if (lay.framed) {
    uint8_t fa = s.colours.frame;
    bool single = s.frame_style == kFrameSingle;
    // The right-hand corners double as scroll marks: they show another character while entries lie
    // above or below the page, and the corner of the frame style otherwise.
    PutChar(s, rec.rect.top, rec.rect.right, rec.first_visible > 1 ? 0x18 : (single ? 0xBF : 0xBB),
            fa);
    PutChar(s, rec.rect.bottom, rec.rect.right,
            rec.last_visible < lay.count ? 0x19 : (single ? 0xD9 : 0xBC), fa);
  }
}

void Highlight(Ui& ui, const ListMenuArgs& a, const ListLayout& lay, int entry, int column,
               bool on) {
  MenuRecord& rec = CurrentRecord(ui);
  // An entry off the page has no row in the window; painting it would hit cells outside.
  if (entry < rec.first_visible || entry > rec.last_visible) return;
  int row = EntryRow(lay, rec, a, entry);
  if (!a.columns.empty()) {
    const ColumnSpan& c = a.columns[static_cast<std::size_t>(column)];
    HighlightCells(ui, lay.text_col + c.offset, row, c.width, on);
  } else {
    HighlightCells(ui, lay.inner_left, row, lay.inner_width, on);
  }
}

// Type-ahead: the next entry after the current one (wrapping) that starts with the text.
// A longer text is first tried on the current entry itself, which matched its beginning.
int FindTyped(const std::vector<std::string>& entries, int current, const std::string& typed,
              std::size_t skip) {
  // typed must already be in capitals, since only the entry's side is converted. With 5 entries
  // and entry 4 current, a single character tries 5, 1, 2, 3 and then 4 itself, so repeating a
  // letter walks through all its matches.
  int n = static_cast<int>(entries.size());
  for (int step = typed.size() > 1 ? 0 : 1; step <= n; ++step) {
    int e = (current - 1 + step) % n + 1;
    const std::string& text = entries[static_cast<std::size_t>(e - 1)];
    // Entries too short to hold the text are passed over, which also keeps text[skip + i] within
    // the string.
    if (text.size() < skip + typed.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < typed.size() && match; ++i)
      match = UpperKey(static_cast<uint8_t>(text[skip + i])) == static_cast<uint8_t>(typed[i]);
    if (match) return e;
  }
  return 0;
}

// What ListMenu changes on the screen and gives back at its end.
struct ListMenuSaved {
  ColourSlots colours;
  int rows = 0;
};

// Every call needs its EndListMenu, also when the menu cannot be placed, because the screen state
// is pushed here. Colours and rows are copied before they are changed.
ListMenuSaved BeginListMenu(Screen& s) {
  PushScreenState(s);
  ListMenuSaved saved{s.colours, s.rows};
  FullScreenWindow(s);
  SetCursorKind(s, 0);
  s.colours.window = s.colours.menu_text;
  return saved;
}

void EndListMenu(Screen& s, const ListMenuSaved& saved) {
  s.colours = saved.colours;
  s.rows = saved.rows;
  PopScreenState(s);
}

// A menu that cannot be shown says why and lets its record go.
void ReportUnplaceableMenu(Ui& ui, const std::vector<std::string>& entries,
                           const ListMenuSaved& saved) {
  int number = CurrentRecord(ui).number;
  // Runs after the caller's colours are back, so the message does not appear in the menu's.
  ui.screen.colours = saved.colours;
  ErrorBox(ui, entries.empty() ? "Menue mit 0 Einträgen"_cp : "Menue zu breit"_cp);
  FreeMenu(ui, -std::max(number, 1));
}

void StorePage(MenuRecord& rec, const ListCursor& cursor) {
  rec.first_visible = cursor.first_visible;
  rec.last_visible = cursor.last_visible;
}

// Where the menu starts: the entry and column clamped to the list, the page of a menu that
// stayed open as it was (unless the list changed under it), with the entry on it.
ListCursor StartCursor(MenuRecord& rec, const ListMenuArgs& a, const ListExtent& extent,
                       int current, bool was_open) {
  ListCursor cursor;
  // PlaceMenu has refused an empty list by now, so the range 1 to count is valid.
  cursor.entry = std::clamp(current, 1, extent.count);
  cursor.column = a.current_column ? std::max(0, *a.current_column) : 0;
  cursor.column = std::min(cursor.column, extent.columns - 1);
  cursor.first_visible = rec.first_visible;
  cursor.last_visible = rec.last_visible;
  // The stored page is dropped for a newly opened window, for a different page size, and when it
  // reaches past the end of the list. ScrollListPage then starts from page one: entry 25 of 50
  // with 10 visible gives the page 20 to 29.
  if (!was_open || rec.last_visible - rec.first_visible + 1 != extent.visible ||
      rec.last_visible > extent.count) {
    cursor.first_visible = 1;
    cursor.last_visible = extent.visible;
  }
  cursor = ScrollListPage(cursor, extent);
  StorePage(rec, cursor);
  return cursor;
}

// A click on an entry selects it (and the column clicked in); a click on the entry that is
// already selected is Enter.
void TakeClickOnEntry(Ui& ui, const ListMenuArgs& a, const ListLayout& lay, const MenuRecord& rec,
                      int row, ListCursor& cursor, KeyPress& k) {
  // With first_row 5 and line_gap 1, row 9 has offset 4 and is the third visible entry, while row
  // 8 has offset 3, lies between two entries and is ignored.
  int offset = row - lay.first_row;
  int e = rec.first_visible + offset / (a.line_gap + 1);
  if (offset < 0 || offset % (a.line_gap + 1) != 0 || e > rec.last_visible) return;
  // A click beside all columns keeps the column selected so far.
  int column = cursor.column;
  for (int c = 0; c < static_cast<int>(a.columns.size()); ++c) {
    int from = lay.text_col + a.columns[static_cast<std::size_t>(c)].offset;
    if (ui.keys.mouse.click_col >= from &&
        ui.keys.mouse.click_col < from + a.columns[static_cast<std::size_t>(c)].width)
      column = c;
  }
  // Has to compare before the cursor is overwritten below, or every click would count as Enter.
  if (e == cursor.entry && column == cursor.column) k = {key::kEnter, 0, true};
  cursor.entry = e;
  cursor.column = column;
}

// The next key, with the entry highlighted and its help topic pushed while waiting; clicks
// are translated, characters upper-cased.
KeyPress ReadListKey(Ui& ui, const ListMenuArgs& a, const ListLayout& lay, const MenuRecord& rec,
                     ListCursor& cursor) {
  Highlight(ui, a, lay, cursor.entry, cursor.column, true);
  if (a.help_base) PushHelpTopic(ui, a.help_base + cursor.entry - 1);
  KeyPress k = ReadKeyPress(ui);
  if (a.help_base) PopHelpTopic(ui);
  if (int row = ClickedRowInside(ui, k, rec.rect))
    TakeClickOnEntry(ui, a, lay, rec, row, cursor, k);
  // Exit keys and type-ahead are checked after this, so they meet letters as capitals; CheckList
  // therefore tests for 'X' alone.
  if (k.ch) k.ch = UpperKey(k.ch);
  return k;
}

// Type-ahead with a key that is no exit key; true when the auto-Enter flag makes a match the
// choice.
bool SearchTyped(const std::vector<std::string>& entries, const ListMenuArgs& a, KeyPress k,
                 std::string& typed, ListCursor& cursor) {
  // Extended keys come here with ch 0, which clears the typed text, so moving the cursor starts a
  // new search.
  TypeAhead t = TypeAheadKey(entries, cursor.entry, std::move(typed), k.ch, a.check_list);
  typed = std::move(t.typed);
  if (!t.found) return false;
  cursor.entry = t.found;
  // A blank may move to a match but does not choose it, even with auto_enter.
  return a.auto_enter && k.ch != ' ';
}

// Shows the move from before to cursor: the old highlight goes, the page follows the entry.
void ShowListMove(Ui& ui, const std::vector<std::string>& entries, const ListMenuArgs& a,
                  const ListLayout& lay, const ListExtent& extent, const ListCursor& before,
                  ListCursor& cursor) {
  // The old highlight must go before StorePage, because its row is computed from the page still in
  // the record.
  if (cursor.entry != before.entry || cursor.column != before.column)
    Highlight(ui, a, lay, before.entry, before.column, false);
  cursor = ScrollListPage(cursor, extent);
  if (cursor.first_visible != before.first_visible || cursor.last_visible != before.last_visible) {
    StorePage(CurrentRecord(ui), cursor);
    DrawPage(ui, entries, a, lay);
  }
}

}  // namespace

// Works on values alone and leaves the page as it is; ScrollListPage has to follow. Up and Down
// wrap round only when the whole list is visible. Left and Right matter only with several columns
// and run on into the neighbouring entry, stopping at the first and last one.
ListCursor MoveListCursor(ListCursor c, uint8_t ext, const ListExtent& x) {
  bool all_visible = x.visible >= x.count;
  switch (ext) {
    case key::kHome:
    case key::kCtrlPgUp:
      c.entry = 1;
      break;
    case key::kEnd:
    case key::kShiftF3:
      c.entry = x.count;
      break;
    case key::kUp:
      if (c.entry > 1)
        --c.entry;
      else if (all_visible)
        c.entry = x.count;
      break;
    case key::kDown:
      if (c.entry < x.count)
        ++c.entry;
      else if (all_visible)
        c.entry = 1;
      break;
    case key::kPgUp:
      // A list that fits on one page moves by half its length, 4 entries for a list of 9, since a
      // whole page would always land on an end.
      c.entry = std::max(1, c.entry - (all_visible ? x.count / 2 : x.visible));
      break;
    case key::kPgDn:
      c.entry = std::min(x.count, c.entry + (all_visible ? x.count / 2 : x.visible));
      break;
    case key::kLeft:
      if (x.columns > 1) {
        if (c.column > 0) {
          --c.column;
        } else if (c.entry > 1) {
          c.column = x.columns - 1;
          --c.entry;
        }
      }
      break;
    case key::kRight:
      if (x.columns > 1) {
        if (c.column < x.columns - 1) {
          ++c.column;
        } else if (c.entry < x.count) {
          c.column = 0;
          ++c.entry;
        }
      }
      break;
    default:
      break;
  }
  return c;
}

// The page stays put while the entry is on it. With 10 visible of 50 and page 1 to 10, entry 11
// scrolls by one to 2 to 11, and a jump to entry 30 gives 25 to 34.
ListCursor ScrollListPage(ListCursor c, const ListExtent& x) {
  int first = c.first_visible;
  if (c.entry < c.first_visible) {
    first = c.entry;
  } else if (c.entry > c.last_visible) {
    if (c.entry == c.last_visible + 1)
      first = c.entry - x.visible + 1;
    else
      first = c.entry - x.visible / 2;  // a jump: centre the page on the entry
  } else {
    return c;
  }
  // Keeps the page full at the end of the list: a jump to entry 50 of 50 would start at 45 and is
  // pulled back to 41.
  first = std::clamp(first, 1, std::max(1, x.count - x.visible + 1));
  c.first_visible = first;
  c.last_visible = first + x.visible - 1;
  return c;
}

TypeAhead TypeAheadKey(const std::vector<std::string>& entries, int current, std::string typed,
                       uint8_t ch, bool check_list) {
  std::size_t skip = check_list ? 5 : 0;  // "[X]  "
  ch = UpperKey(ch);
  TypeAhead t{std::move(typed), 0};
  // Characters below '0' other than the blank, and also 127 and 255, clear the search text.
  if (ch >= '0' && ch != 255 && (ch <= '~' || ch >= 0x80)) {
    t.typed += static_cast<char>(ch);
    t.found = FindTyped(entries, current, t.typed, skip);
    // When the longer text matches nothing, the search begins again with the new character alone:
    // "A" followed by "B" looks for "AB" and then for "B".
    if (!t.found && t.typed.size() > 1) {
      t.typed.assign(1, static_cast<char>(ch));
      t.found = FindTyped(entries, current, t.typed, skip);
    }
  } else if (ch == ' ' && !check_list) {
    t.typed += ' ';
    t.found = FindTyped(entries, current, t.typed, skip);
  } else {
    t.typed.clear();
  }
  return t;
}

// Returns the clicked row, or 0 for a real key and for clicks that are not inside the window. A
// click is also translated into k, so k has to be used after the call even when the result is 0.
int ClickedRowInside(Ui& ui, KeyPress& k, Rect window) {
  if (k.ch != 0 || k.ext != 0 || ui.keys.mouse.click_kind == kClickNone) return 0;
  MouseClickKey(ui, k.ch, k.ext, window);
  k.from_mouse = true;
  return ui.keys.mouse.click_kind == kClickInside ? ui.keys.mouse.click_row : 0;
}

KeyPress ListMenu(Ui& ui, const std::vector<std::string>& entries, int& current,
                  const ListMenuArgs& a) {
  Screen& s = ui.screen;
  ListMenuSaved saved = BeginListMenu(s);
  ExitKeys exits = a.exit_keys;
  exits.chars += "\r\x1b";

  ListLayout lay;
  // Must be read before PlaceMenu, which opens the window and sets the flag.
  bool was_open = CurrentRecord(ui).open;
  if (!PlaceMenu(ui, entries, a, lay)) {
    ReportUnplaceableMenu(ui, entries, saved);
    current = 0;
    EndListMenu(s, saved);
    return {key::kEsc, 0, false};
  }
  MenuRecord& rec = CurrentRecord(ui);
  // A menu without columns counts as having one, which keeps column 0 valid.
  ListExtent extent{lay.count, lay.visible, std::max<int>(1, static_cast<int>(a.columns.size()))};
  ListCursor cursor = StartCursor(rec, a, extent, current, was_open);
  DrawPage(ui, entries, a, lay);

  std::string typed;
  KeyPress k;
  for (;;) {
    // Copied before the key is read, since a click already moves the cursor inside ReadListKey.
    ListCursor before = cursor;
    k = ReadListKey(ui, a, lay, rec, cursor);
    // Exit keys are tested first, so an exit character never becomes part of the search text.
    bool exit = exits.Has(k);
    if (exit) {
      typed.clear();
    } else if (SearchTyped(entries, a, k, typed, cursor)) {
      k = {key::kEnter, 0, false};
      exit = true;
    }
    if (!exit && k.ch == 0) cursor = MoveListCursor(cursor, k.ext, extent);
    ShowListMove(ui, entries, a, lay, extent, before, cursor);
    if (exit) {
      // ShowListMove may have redrawn the page or removed the old highlight, so the final entry is
      // highlighted before key_proc runs and before a kept window is left on the screen.
      Highlight(ui, a, lay, cursor.entry, cursor.column, true);
      if (a.key_proc)
        a.key_proc(k, cursor.entry, lay.text_col, EntryRow(lay, rec, a, cursor.entry));
      break;
    }
    // With non-interactive input, character 255 ends the loop even though it is no exit key. Such
    // a menu counts as ran_out below, and its window and record stay.
    if (ui.keys.non_interactive && k.ch == 255) break;
  }
  if (a.current_column) *a.current_column = cursor.column;
  current = k.ch == key::kEsc ? 0 : cursor.entry;
  bool ran_out = ui.keys.non_interactive && !exits.Has(k);
  if (!a.keep_open && !ran_out) {
    CloseWindow(s, rec.rect, rec.save);
    // Cleared before FreeMenu, which would otherwise close the same window a second time. After
    // FreeMenu rec refers to an erased record and must not be used.
    rec.open = false;
    if (rec.number != 0) FreeMenu(ui, -rec.number);
  }
  EndListMenu(s, saved);
  return k;
}

// Makes the record with this number current and adds one if none exists. ListMenu takes no menu
// number, so this has to come before it.
void SelectMenu(Ui& ui, int number) {
  auto& recs = ui.menus.records;
  for (std::size_t i = 0; i < recs.size(); ++i)
    if (recs[i].number == number) {
      ui.menus.current = i;
      return;
    }
  MenuRecord rec;
  rec.number = number;
  recs.push_back(std::move(rec));
  ui.menus.current = recs.size() - 1;
}

// A negative number frees the menu of that number without a message if it does not exist. Number 0
// is reset rather than erased. After any successful call the record at index 0 is current.
void FreeMenu(Ui& ui, int number) {
  bool quiet = number < 0;
  if (quiet) number = -number;
  auto& recs = ui.menus.records;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].number != number) continue;
    if (recs[i].open) CloseWindow(ui.screen, recs[i].rect, recs[i].save);
    if (number == 0) {
      recs[i] = MenuRecord{};
    } else {
      recs.erase(recs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ui.menus.current = 0;
    return;
  }
  if (!quiet) ErrorBox(ui, "Nicht ex. Menue sollte freigegeben werden"_cp);
}

// ---------------------------------------------------------------------------------------------
// Key legends, check lists, legend box

KeyPress KeyLegendMenu(Ui& ui, int left, int top, const std::vector<KeyLegend>& legends,
                       int help_base) {
  Screen& s = ui.screen;
  uint8_t saved_frame = s.colours.frame;
  s.colours.frame = s.colours.help_frame;
  std::vector<std::string> texts;
  for (const KeyLegend& l : legends) texts.push_back(l.text);
  ListMenuArgs a;
  a.title = std::string("Hilfe");
  a.left = left;
  a.top = top;
  a.hmargin = 1;
  a.vmargin = 1;
  a.help_base = help_base;
  MenuRecord& rec = ui.menus.records[ui.menus.current];
  // Starts on the top entry of the page last stored in this record.
  int entry = std::max(1, rec.first_visible);
  KeyPress k = ListMenu(ui, texts, entry, a);
  s.colours.frame = saved_frame;
  // The entry number indexes legends directly, so texts must keep the same order. Any other way
  // out, such as Esc, returns an empty key.
  if (k.ch == key::kEnter && entry >= 1) return legends[static_cast<std::size_t>(entry - 1)].key;
  return {};
}

KeyPress CheckList(Ui& ui, const std::vector<std::string>& entries, int mode,
                   std::vector<bool>& flags, int& chosen, ListMenuArgs args,
                   const std::vector<std::pair<int, int>>& exclusions) {
  int n = static_cast<int>(entries.size());
  // Marks handed in are kept and missing ones are added as unmarked. In mode 2, where one entry at
  // most is marked, they are rebuilt from chosen instead.
  flags.resize(entries.size(), false);
  if (mode == 2) {
    std::fill(flags.begin(), flags.end(), false);
    if (chosen >= 1 && chosen <= n) flags[static_cast<std::size_t>(chosen - 1)] = true;
  }
  args.check_list = true;
  // ListMenu returns at each toggle and is called again with new texts; the window must stay open
  // in between and is closed at the end of this method.
  args.keep_open = true;
  args.exit_keys.chars += " X";
  args.exit_keys.exts += static_cast<char>(key::kIns);
  auto texts = [&] {
    std::vector<std::string> t;
    for (int i = 0; i < n; ++i) {
      const std::string& e = entries[static_cast<std::size_t>(i)];
      // An entry starting with byte 255 is a line that cannot be marked. Five blanks replace the
      // box, so its text lines up with the others and the type-ahead skip of 5 fits it too.
      if (!e.empty() && static_cast<uint8_t>(e[0]) == 255)
        t.push_back("     " + e.substr(1));
      else
        t.push_back(std::string("[") + (flags[static_cast<std::size_t>(i)] ? 'X' : ' ') + "]  " +
                    e);
    }
    return t;
  };
  int current = std::max(1, chosen);
  int last_marked = 0;
  bool moved_up = false;
  KeyPress k;
  for (;;) {
    k = ListMenu(ui, texts(), current, args);
    // After a mark the cursor steps down, so several entries can be marked in a row. Once a key
    // arrives above the last marked entry, this stepping is off for the rest of the call.
    if (last_marked && current < last_marked) moved_up = true;
    bool toggle = k.ch == ' ' || k.ch == 'X' || (k.ch == 0 && k.ext == key::kIns);
    if (toggle && current >= 1) {
      std::size_t i = static_cast<std::size_t>(current - 1);
      if (!entries[i].empty() && static_cast<uint8_t>(entries[i][0]) == 255) continue;
      if (mode == 2) {
        std::fill(flags.begin(), flags.end(), false);
        flags[i] = true;
      } else {
        flags[i] = !flags[i];
      }
      // Exclusions work both ways but only when a mark is set: with the pair (2, 5), marking 5
      // clears 2 and marking 2 clears 5.
      if (flags[i])
        for (auto [a, b] : exclusions) {
          if (a == current && b >= 1 && b <= n) flags[static_cast<std::size_t>(b - 1)] = false;
          if (b == current && a >= 1 && a <= n) flags[static_cast<std::size_t>(a - 1)] = false;
        }
      last_marked = current;
      if (!moved_up && current < n) ++current;
      continue;
    }
    // In mode 0 at least one mark is required: Enter without any beeps and the list goes on. Esc
    // still leaves.
    if (k.ch == key::kEnter && mode == 0 &&
        std::none_of(flags.begin(), flags.end(), [](bool f) { return f; })) {
      Beep(ui, 250, 100);
      continue;
    }
    break;
  }
  // Set after Esc as well, so the caller has to look at the returned key to tell a choice from a
  // cancelled list.
  if (mode == 2) {
    auto it = std::find(flags.begin(), flags.end(), true);
    chosen = it == flags.end() ? 0 : static_cast<int>(it - flags.begin()) + 1;
  }
  MenuRecord& rec = ui.menus.records[ui.menus.current];
  if (rec.open) {
    CloseWindow(ui.screen, rec.rect, rec.save);
    rec.open = false;
  }
  if (rec.number != 0) FreeMenu(ui, -rec.number);
  return k;
}

std::vector<std::string> MakeStringList(std::string_view data) {
  std::vector<std::string> list;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find('\0', pos);
    if (end == std::string_view::npos) end = data.size();
    // An empty string ends the list: "A", NUL, "B", NUL, NUL, "C" gives only A and B. The last
    // string needs no NUL.
    if (end == pos) break;  // double NUL
    list.emplace_back(data.substr(pos, end - pos));
    pos = end + 1;
  }
  return list;
}

void LegendBox(Ui& ui, int col, int row, int count, std::string_view extra_text) {
  Screen& s = ui.screen;
  std::vector<std::string> lines = {std::string("CR   auswählen"_cp),
                                    "F2   neu" + std::string(extra_text),
                                    std::string("F8   löschen"_cp), "ESC  Abbruch"};
  if (count == 1) lines.push_back("F5   Chart");
  if (count == 2) lines.push_back(std::string("F5   Kürzel"_cp));
  bool tall = s.Rows() > 40;
  int gap = tall ? 2 : 1;
  Rect r = tall ? Rect{col, row - count - 5, col + 21, row + 2 * count + 5}
                : Rect{col, row - 3, col + 21, row + count + 4};
  // The box grows with count and may pass the screen edges, so it is cut to the rows there are.
  r.top = std::max(r.top, 1);
  r.bottom = std::min(r.bottom, s.Rows());
  uint8_t saved_style = s.frame_style;
  s.frame_style = kFrameSingle;
  OpenWindow(s, r, "", &ui.legend_box);
  s.frame_style = saved_style;
  ui.legend_rect = r;
  // Centres the lines between the frame rows: with top 7, bottom 16 and 5 lines at gap 1, first is
  // 8 + (8 - 5) / 2 = 9.
  int first =
      r.top + 1 + std::max(0, (r.bottom - r.top - 1 - gap * static_cast<int>(lines.size())) / 2);
  // The text starts two cells in, and 19 characters end just before the right frame at col + 21.
  for (std::size_t i = 0; i < lines.size(); ++i)
    WriteTextAttr(s, col + 2, first + gap * static_cast<int>(i), lines[i].substr(0, 19),
                  s.colours.window);
}

void CloseLegendBox(Ui& ui, int col) {
  // The column identifies the box: a call for another column than that of the last opened one does
  // nothing.
  if (ui.legend_rect.left != col) return;
  CloseWindow(ui.screen, ui.legend_rect, ui.legend_box);
}

// ---------------------------------------------------------------------------------------------
// Menu bar

namespace {
constexpr int kBarColumns[kMenuBarEntries] = {4, 14, 24, 34, 45, 57, 73};
constexpr int kBarWidths[kMenuBarEntries] = {5, 5, 5, 6, 6, 11, 4};
// In the order of the bar entries, because SelectField takes the position of a code as the item
// number.
constexpr char kBarHotkeys[] = {0x25, 0x20, 0x2E, 0x1E, 0x26, 0x12, 0x10};
}  // namespace

const std::vector<FieldItem>& MenuBarItems() {
  // Built once and kept for the whole run, so the items.data() that MarkMenuBar puts into the
  // hotkey bar stays valid.
  static const std::vector<FieldItem> items = [] {
    std::vector<FieldItem> v;
    for (int i = 0; i < kMenuBarEntries; ++i) {
      FieldItem it;
      // The first cell of an entry is left out of the item, because MarkMenuBar colours it
      // separately: column 4 with width 5 becomes an item at column 5 with width 4.
      it.col = static_cast<uint8_t>(kBarColumns[i] + 1);
      it.row = 1;
      it.width = static_cast<uint8_t>(kBarWidths[i] - 1);
      // Left and right form a ring of 1-based numbers: left of the first entry is the last, and
      // right of the last is the first.
      it.left = static_cast<uint8_t>(i == 0 ? kMenuBarEntries : i);
      it.right = static_cast<uint8_t>(i == kMenuBarEntries - 1 ? 1 : i + 2);
      v.push_back(it);
    }
    return v;
  }();
  return items;
}

std::string_view MenuBarHotkeys() {
  // The array comes from a brace list without a closing NUL, so its size is exactly the number of
  // codes.
  return {kBarHotkeys, sizeof kBarHotkeys};
}

ExitKeys BarKeys() {
  ExitKeys keys = ExitKeys::Exts({key::kLeft, key::kRight});
  keys.exts += std::string(MenuBarHotkeys());
  return keys;
}

bool IsBarKey(KeyPress k) {
  return k.ch == 0 && k.ext && BarKeys().Has(k);
}

void MarkMenuBar(Ui& ui, bool register_bar, int selected) {
  Screen& s = ui.screen;
  const auto& items = MenuBarItems();
  for (int i = 1; i <= kMenuBarEntries; ++i) {
    int col = items[static_cast<std::size_t>(i - 1)].col - 1;
    if (register_bar) {
      // Background of the window with the foreground of the hotkey colour: window 0x1F and hotkey
      // 0x0E give 0x1E.
      uint8_t attr =
          i == selected
              ? s.colours.marked_hotkey
              : static_cast<uint8_t>((s.colours.window & 0xF0) | (s.colours.hotkey & 0x0F));
      SetAttrs(s, 1, col, 1, attr);
    } else if (CellAttr(s, col, 1) != s.colours.marked_hotkey) {
      SetAttrs(s, 1, col, 1, s.colours.window);
    }
  }
  if (register_bar)
    ui.keys.hotkey_bar = {items.data(), kMenuBarEntries, std::string(MenuBarHotkeys())};
  else
    ui.keys.hotkey_bar = {};
}

std::string_view ColourName(int colour) {
  static constexpr std::string_view kNames[16] = {
      "Schwarz"_cp, "Blau"_cp,     "Grün"_cp,       "Cyan"_cp,     "Rot"_cp,      "Lila"_cp,
      "Braun"_cp,   "Hellgrau"_cp, "Dunkelgrau"_cp, "Hellblau"_cp, "Hellgrün"_cp, "Hellcyan"_cp,
      "Hellrot"_cp, "Hellila"_cp,  "Gelb"_cp,       "Weiß"_cp};
  // Only the low four bits count, so a whole attribute may be passed: 0x1E gives entry 14, "Gelb".
  return kNames[colour & 0x0F];
}

void ShowHotkeyLegend(Ui& ui) {
  Screen& s = ui.screen;
  int bottom = s.video.rows;
  uint8_t wa = s.colours.window;
  FillCells(s, bottom, 56, 23, MakeCell(' ', wa));
  std::string_view name = ColourName(s.colours.hotkey);
  int len = static_cast<int>(name.size());
  // Right-aligned, so " = Hotkey" begins at column 70 for every name. The longest name, with 10
  // characters, starts at 56, the first cell cleared above.
  int alt_start = 69 - len - 3;
  WriteTextAttr(s, alt_start, bottom, "ALT+", wa);
  WriteTextAttr(s, alt_start + 4, bottom, name,
                static_cast<uint8_t>((wa & 0xF0) | (s.colours.hotkey & 0x0F)));
  WriteTextAttr(s, alt_start + 4 + len, bottom, " = Hotkey", wa);
}

}  // namespace zentar
