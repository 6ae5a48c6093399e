// Selection components on top of the key reader: the field selector (items with explicit
// neighbours), the list menu (pull-downs and selection lists), check lists, key-legend menus,
// and the menu bar's hotkey letters and legend.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/keys.h"
#include "ui/screen.h"

namespace zentar {

struct Ui;

// Keys that end a selection: characters and extended codes are kept apart, so that a typed
// "A" is never taken for F7 (extended code 65).
struct ExitKeys {
  std::string chars;
  std::string exts;
  bool Has(KeyPress k) const {
    return k.ch ? chars.find(static_cast<char>(k.ch)) != std::string::npos
                : exts.find(static_cast<char>(k.ext)) != std::string::npos;
  }
  static ExitKeys Exts(std::initializer_list<uint8_t> codes) {
    ExitKeys e;
    for (uint8_t c : codes) e.exts += static_cast<char>(c);
    return e;
  }
};

// One open list menu: its window and the part of the list it shows.
struct MenuRecord {
  int number = 0;
  bool open = false;
  SavedArea save;
  Rect rect;
  int widest = 0;
  int title_offset = 0;
  int first_visible = 1;
  int last_visible = 1;
};

struct MenuTable {
  std::vector<MenuRecord> records{MenuRecord{}};  // record 1: menu number 0
  std::size_t current = 0;
  bool align_right = true;  // a menu that sticks out on the right is moved left
};

// A span of columns inside an entry's text (0-based offset, width).
struct ColumnSpan {
  int offset = 0;
  int width = 0;
};

struct ListMenuArgs {
  std::string title;
  ExitKeys exit_keys;
  int left = 0;  // 0 centres horizontally
  int top = 0;   // 0 centres vertically
  int hmargin = 1;
  int vmargin = 0;
  int line_gap = 0;
  bool centre_entries = false;
  bool auto_enter = false;  // a type-ahead match chooses the entry at once
  int help_base = 0;
  bool keep_open = false;  // the window stays for the next call with the same record
  bool check_list = false;
  bool find_box = false;
  // Several-column mode: the columns of a line; the highlight covers the current one.
  std::vector<ColumnSpan> columns;
  int* current_column = nullptr;  // 0-based
  // Optional colours: spans of each entry's text and one attribute per entry and span.
  std::vector<ColumnSpan> colour_spans;
  std::vector<uint8_t> colour_attrs;  // entry-major
  // Called with an exit key, the entry and its screen position.
  std::function<void(KeyPress, int entry, int col, int row)> key_proc;
};

// Sets count cells to the selection colour or the window colour.
void HighlightCells(Ui& ui, int col, int row, int count, bool selected);

// The field selector; current is the item number (1-based). Descriptions, when given, are
// shown on the bottom row; hotkeys holds one extended code per item.
KeyPress SelectField(Ui& ui, const std::vector<FieldItem>& items, int& current,
                     const std::vector<std::string>* descriptions, ExitKeys exit_keys,
                     std::string_view hotkeys, int help_base);

// The list menu. current is the entry (1-based); 0 after Esc.
KeyPress ListMenu(Ui& ui, const std::vector<std::string>& entries, int& current,
                  const ListMenuArgs& args);

// Where a list menu stands: the highlighted entry and column and the page on the screen.
struct ListCursor {
  int entry = 1;          // 1-based
  int column = 0;         // 0-based, in several-column mode
  int first_visible = 1;  // the page: entries first_visible..last_visible are shown
  int last_visible = 1;
};

struct ListExtent {
  int count = 0;    // entries
  int visible = 0;  // entries on a page
  int columns = 1;  // columns of a line
};

// The cursor keys of a list menu. Home and Ctrl+PgUp go to the first entry, End and Shift+F3
// to the last; Up and Down wrap around only when the whole list is on the page; PgUp and PgDn
// move by a page (by half the list when it is all on the page); Left and Right move between
// columns and on into the previous or next entry. Other keys change nothing; the page stays.
ListCursor MoveListCursor(ListCursor cursor, uint8_t ext, const ListExtent& extent);

// Moves the page so that the entry is on it: upwards the entry becomes the first line;
// downwards by one it becomes the last, by a jump the page is centred on it.
ListCursor ScrollListPage(ListCursor cursor, const ListExtent& extent);

// Type-ahead in a list menu: the text typed so far and the entry it found (0: none).
struct TypeAhead {
  std::string typed;
  int found = 0;
};

// A key that is no exit key, for the type-ahead search. A character from "0" on (and a blank
// outside check lists) extends the text, which is looked for at the beginning of the entries
// after the current one, wrapping; when a longer text finds nothing, the character alone is
// tried. In check lists the text is compared after the box. Any other key clears the text.
TypeAhead TypeAheadKey(const std::vector<std::string>& entries, int current, std::string typed,
                       uint8_t ch, bool check_list);

void SelectMenu(Ui& ui, int number);
void FreeMenu(Ui& ui, int number);

// Legends such as "CR   Eintrag ändern" with the key each one stands for.
struct KeyLegend {
  std::string text;
  KeyPress key;
};
KeyPress KeyLegendMenu(Ui& ui, int left, int top, const std::vector<KeyLegend>& legends,
                       int help_base);

// Check boxes in front of the entries. Mode 2 is a radio list (chosen holds the entry);
// otherwise flags holds one mark per entry, and in mode 0 Enter needs at least one mark.
// Entries starting with character 255 have no box. Marking an entry unmarks its partners
// from the exclusion pairs (1-based entry numbers).
KeyPress CheckList(Ui& ui, const std::vector<std::string>& entries, int mode,
                   std::vector<bool>& flags, int& chosen, ListMenuArgs args,
                   const std::vector<std::pair<int, int>>& exclusions = {});

// Texts separated by NUL characters, ended by a double NUL or the end of the data.
std::vector<std::string> MakeStringList(std::string_view nul_separated);

// The key-legend window beside a security list; count 1 adds "F5   Chart", 2 "F5   Kürzel".
void LegendBox(Ui& ui, int col, int row, int count, std::string_view extra_text);
void CloseLegendBox(Ui& ui, int col);

// The main menu bar: the seven entries of row 1.
constexpr int kMenuBarEntries = 7;
const std::vector<FieldItem>& MenuBarItems();
std::string_view MenuBarHotkeys();
// The keys that leave a pull-down for the bar: Left, Right and the bar's hotkeys.
ExitKeys BarKeys();
bool IsBarKey(KeyPress k);
void MarkMenuBar(Ui& ui, bool register_bar, int selected);
void ShowHotkeyLegend(Ui& ui);
std::string_view ColourName(int colour);

// Mouse: translates the pending click against the window and, on a click inside it, gives
// the row that was hit (0 otherwise).
int ClickedRowInside(Ui& ui, KeyPress& k, Rect window);

}  // namespace zentar
