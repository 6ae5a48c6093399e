// Field selector, list menu, check list and the menu bar's hotkey letters.
#include "ui/menus.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "test_support.h"

namespace zentar {
namespace {

using testing::UiFixture;

// A 2 x 2 grid of fields with neighbours, and one that means Esc.
std::vector<FieldItem> Grid() {
  std::vector<FieldItem> items(5);
  // The four numbers before the kind are the left, right, up and down neighbours, counted from 1
  // with 0 for none: item 1 leads right to 2 and down to 3.
  items[0] = {10, 5, 6, 0, 2, 0, 3, kFieldPlain};
  items[1] = {30, 5, 6, 1, 0, 0, 4, kFieldDigits};
  items[2] = {10, 7, 6, 0, 4, 1, 0, kFieldText};
  items[3] = {30, 7, 6, 3, 0, 2, 0, kFieldPlain};
  // No item names item 5 as its neighbour and it names none itself, so arrows neither reach nor
  // leave it; the tests get there with End or a click.
  items[4] = {50, 9, 6, 0, 0, 0, 0, kFieldEscape};
  return items;
}

// Starting on item 1, Right goes to 2 and Down to 4. Item 4 has no right neighbour, so the second
// Right changes nothing, and Left ends on 3.
TEST(SelectField, ArrowsFollowTheNeighbours) {
  UiFixture f;
  auto items = Grid();
  int current = 1;
  for (uint8_t k : {key::kRight, key::kDown, key::kRight /* none: stays */, key::kLeft})
    f.keys.Add(InputEvent::Ext(k));
  f.keys.Add(InputEvent::Char(13));
  KeyPress k = SelectField(f.ui, items, current, nullptr, {}, "", 0);
  EXPECT_EQ(k.ch, 13);
  EXPECT_EQ(current, 3);
  // after the selection the current item stays highlighted, the others are plain
  EXPECT_EQ(f.Attr(10, 7), f.ui.screen.colours.marked_hotkey);
  EXPECT_EQ(f.Attr(10, 5), f.ui.screen.colours.window);
}

// The accepted character is not lost: SelectField returns Enter as if the field had been chosen
// and leaves the character in first_typed, where the caller's editor can pick it up as the first
// input.
TEST(SelectField, TypingStartsEditingOnlyWhereTheKindAllowsIt) {
  UiFixture f;
  auto items = Grid();
  int current = 2;                    // digits only
  f.keys.Add(InputEvent::Char('x'));  // ignored
  f.keys.Add(InputEvent::Char('7'));
  KeyPress k = SelectField(f.ui, items, current, nullptr, {}, "", 0);
  EXPECT_EQ(k.ch, key::kEnter);
  EXPECT_EQ(f.ui.first_typed, '7');
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

// The topic is the base passed last plus the item number less one: with base 100, item 1 gives 100
// and item 5, reached with End, gives 104. The topic is on the stack only while the selector runs,
// so the stack must be empty afterwards.
TEST(SelectField, HotkeysSelectAndHelpTopicsFollowTheItem) {
  UiFixture f;
  auto items = Grid();
  int current = 1;
  std::vector<int> topics;
  f.ui.keys.f1_help = true;
  // The Esc returned here does not end the selection: the End key queued behind the first F1 still
  // moves the cursor.
  f.ui.keys.show_help = [&](Ui& ui) {
    topics.push_back(TopHelpTopic(ui));
    return uint8_t{key::kEsc};
  };
  f.keys.Add(InputEvent::Ext(key::kF1));
  f.keys.Add(InputEvent::Ext(key::kEnd));
  f.keys.Add(InputEvent::Ext(key::kF1));
  f.keys.Add(InputEvent::Alt('D'));  // hotkey of item 4 from the keyboard: Enter
  // One keyboard scan code per item, in item order. These are the codes of the A, B, C and D keys,
  // so Alt+D matches the fourth and selects item 4, although End had moved to item 5.
  std::string hot = {0x1E, 0x30, 0x2E, 0x20};
  KeyPress k = SelectField(f.ui, items, current, nullptr, {}, hot, 100);
  EXPECT_EQ(k.ch, key::kEnter);
  EXPECT_EQ(current, 4);
  EXPECT_EQ(topics, (std::vector<int>{100, 104}));
  EXPECT_TRUE(f.ui.keys.help_topics.empty());
}

// Item 1 is a plain field, so the typed letter starts no editing either. Only the second event,
// with ch 0 and the code in ext, matches the exit set.
TEST(SelectField, ExitKeysAreKeptApartFromTypedCharacters) {
  UiFixture f;
  auto items = Grid();
  int current = 1;
  f.keys.Add(InputEvent::Char('A'));  // the same code as F7, but typed
  f.keys.Add(InputEvent::Ext(key::kF7));
  KeyPress k = SelectField(f.ui, items, current, nullptr, ExitKeys::Exts({key::kF7}), "", 0);
  EXPECT_EQ(k.ch, 0);
  EXPECT_EQ(k.ext, key::kF7);
}

TEST(SelectField, MouseClickOnAnItemChoosesIt) {
  UiFixture f;
  SetUpMouse(f.ui, 2);
  auto items = Grid();
  int current = 1;
  // Column 33 on row 7 lies inside the item that starts at column 30, so the hit test has to cover
  // the whole field and not just its first cell.
  f.keys.Add(InputEvent::MouseAt(33, 7, kMouseLeft, true));  // item 4, no hotkey text: Enter
  KeyPress k = SelectField(f.ui, items, current, nullptr, {}, "", 0);
  EXPECT_EQ(k.ch, key::kEnter);
  EXPECT_EQ(current, 4);
  // Here the kind decides the result: a click on a kFieldEscape item comes back as Esc, where the
  // plain item before gave Enter.
  f.keys.Add(InputEvent::MouseAt(52, 9, kMouseLeft, true));  // the Esc item
  EXPECT_EQ(SelectField(f.ui, items, current, nullptr, {}, "", 0).ch, key::kEsc);
}

std::vector<std::string> Names(int n) {
  std::vector<std::string> v;
  // Counting from 101 keeps the number at three digits, so the entries of these tests are all 11
  // characters wide; the frame position worked out in the scrolling test depends on that.
  for (int i = 1; i <= n; ++i) v.push_back("Eintrag " + std::to_string(100 + i));
  return v;
}

TEST(ListMenu, LongListScrollsShowsArrowsAndDoesNotWrap) {
  UiFixture f;
  auto entries = Names(40);
  ListMenuArgs a;
  a.title = "Liste";
  a.top = 2;
  a.left = 10;
  int current = 1;
  f.keys.Add(InputEvent::Ext(key::kEnd));
  f.keys.Add(InputEvent::Ext(key::kDown));  // on the last entry: stays
  f.keys.Add(InputEvent::Char(13));
  KeyPress k = ListMenu(f.ui, entries, current, a);
  EXPECT_EQ(k.ch, 13);
  EXPECT_EQ(current, 40);
  // As shown while waiting for Enter: 22 entries on rows 3..24, the frame on rows 2 and 25.
  const VideoMemory& shown = f.display.last;
  // A cell holds the character in its low byte and the attribute in the high byte; the mask leaves
  // the character.
  auto at = [&](int col, int row) { return shown.cells[shown.Index(col, row)] & 0xFF; };
  // This gives column 24. The text starts at column 12, after the frame at 10 and the margin at
  // 11, so the last digit of an entry stands in column 22.
  int right = 10 + 11 + 2 * 1 + 2 - 1;  // entry width, margins, frame
  EXPECT_EQ(at(right, 2), 0x18);        // entries hidden above
  EXPECT_EQ(at(right, 25), 0xBC);       // nothing below
  EXPECT_EQ(at(12, 24), 'E');
  EXPECT_EQ(at(22, 24), '0');  // "Eintrag 140"
  // the window is gone again
  EXPECT_EQ(f.Attr(12, 24), 0x07);
  EXPECT_NE(CellChar(f.ui.screen, 10, 2), 0xC9);
}

// All three entries fit in the window, and that is what makes Down on the last one go to the
// first; a list longer than its page stops at the end.
TEST(ListMenu, ShortListWrapsAround) {
  UiFixture f;
  auto entries = Names(3);
  ListMenuArgs a;
  int current = 3;
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(13));
  ListMenu(f.ui, entries, current, a);
  EXPECT_EQ(current, 1);
}

TEST(ListMenu, TypeAheadFindsTheNextMatchAfterTheCurrentEntry) {
  UiFixture f;
  std::vector<std::string> entries = {"ALLIANZ", "BASF", "BAYER", "BMW", "BASF VZ", "DAIMLER"};
  ListMenuArgs a;
  // A first letter searches behind the current entry, a longer text tries the current entry first.
  // From 3, "b" moves to BMW (4), and "ba" no longer fits there and moves on to BASF VZ (5). From
  // 5 the search runs past the end and finds BASF (2).
  struct Case {
    int start;
    const char* typed;
    int expect;
  } cases[] = {
      {1, "BA", 2}, {2, "BA", 3}, {3, "ba", 5}, {5, "BA", 2},
      {1, "X", 1},  {1, "BM", 4}, {1, "BX", 2},  // "BX" matches nothing: the search retries with
                                                 // "X" alone and stays
  };
  for (const Case& c : cases) {
    int current = c.start;
    f.keys.AddText(c.typed);
    f.keys.Add(InputEvent::Char(13));
    ListMenu(f.ui, entries, current, a);
    EXPECT_EQ(current, c.expect) << c.start << " " << c.typed;
  }
  // No Enter is queued this time: the letter that finds DAIMLER ends the menu by itself and 13 is
  // returned as if it had been pressed.
  a.auto_enter = true;
  int current = 1;
  f.keys.AddText("D");
  EXPECT_EQ(ListMenu(f.ui, entries, current, a).ch, 13);
  EXPECT_EQ(current, 6);
}

TEST(ListMenu, EscReturnsZeroAndKeptMenusStayOnScreen) {
  UiFixture f;
  auto entries = Names(5);
  ListMenuArgs a;
  a.top = 3;
  a.left = 5;
  a.keep_open = true;
  // The menu opened next is kept under this number, and FreeMenu needs the same number to take it
  // off the screen.
  SelectMenu(f.ui, 7);
  int current = 2;
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(key::kEsc));
  EXPECT_EQ(ListMenu(f.ui, entries, current, a).ch, key::kEsc);
  // Esc overrides the movement before it: the cursor had gone from 2 to 3, but the caller gets 0,
  // meaning no choice.
  EXPECT_EQ(current, 0);
  EXPECT_EQ(CellChar(f.ui.screen, 5, 3), 0xC9);  // still open
  FreeMenu(f.ui, 7);
  EXPECT_NE(CellChar(f.ui.screen, 5, 3), 0xC9);
  // Freeing menu 7 removes its record and leaves one other behind, so an empty record list is not
  // the resting state.
  EXPECT_EQ(f.ui.menus.records.size(), 1u);
}

TEST(ListMenu, EmptyOrTooWideMenusReportAndReturnEsc) {
  UiFixture f;
  ListMenuArgs a;
  int current = 1;
  // The queued Enter goes to the error box and not to a menu. Without it the box would have no key
  // to close on, so each failing call in this test needs its own.
  f.keys.Add(InputEvent::Char(13));  // confirms the error box
  EXPECT_EQ(ListMenu(f.ui, {}, current, a).ch, key::kEsc);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(f.display.bells, 1);
  f.keys.Add(InputEvent::Char(13));
  // Ninety characters cannot fit on an 80-column screen, even before margins and frame are added.
  EXPECT_EQ(ListMenu(f.ui, {std::string(90, 'x')}, current, a).ch, key::kEsc);
  EXPECT_EQ(f.display.bells, 2);
}

TEST(ListMenu, FreeingAMenuThatDoesNotExistIsReported) {
  UiFixture f;
  f.keys.Add(InputEvent::Char(13));
  FreeMenu(f.ui, 42);
  EXPECT_EQ(f.display.bells, 1);
  // The sign only switches the report off: -42 means the same missing menu 42, and the bell count
  // stays at 1 without any key being queued.
  FreeMenu(f.ui, -42);  // quiet
  EXPECT_EQ(f.display.bells, 1);
}

TEST(ListMenu, SeveralColumnsMoveAndWrapBetweenEntries) {
  UiFixture f;
  std::vector<std::string> entries = {"aaa bbb ccc", "ddd eee fff"};
  ListMenuArgs a;
  // Each pair is a 0-based offset into the entry text and a length, so {4, 3} covers "bbb". The
  // column number is 0-based too, while entries count from 1.
  a.columns = {{0, 3}, {4, 3}, {8, 3}};
  int column = 2;
  a.current_column = &column;
  int current = 1;
  f.keys.Add(InputEvent::Ext(key::kRight));  // wraps into entry 2, column 0
  f.keys.Add(InputEvent::Ext(key::kRight));
  f.keys.Add(InputEvent::Char(13));
  ListMenu(f.ui, entries, current, a);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(column, 1);
}

// MoveListCursor changes the entry and column only and hands the page back as it was, here 3 to
// 24, even when the new entry lies outside it. Bringing the page along is the separate job of
// ScrollListPage.
TEST(ListCursor, KeysMoveTheEntryAndColumnButNotThePage) {
  using namespace key;
  // The three numbers are entries, visible lines and columns. A list that fits its page wraps with
  // Up and Down and pages by half its length: ten entries move by 5, so 9 goes to 4 and 8 stops at
  // 10. A longer one moves by its page of 22 and stops at both ends.
  const ListExtent long_list{40, 22, 1}, short_list{3, 3, 1}, ten{10, 10, 1}, grid{40, 22, 3};
  struct Case {
    ListExtent extent;
    int entry, column;
    uint8_t key;
    int expect_entry, expect_column;
  } cases[] = {
      {long_list, 17, 0, kHome, 1, 0},  {long_list, 17, 0, kCtrlPgUp, 1, 0},
      {long_list, 17, 0, kEnd, 40, 0},  {long_list, 17, 0, kShiftF3, 40, 0},
      {long_list, 1, 0, kUp, 1, 0},     {long_list, 40, 0, kDown, 40, 0},  // no wrap
      {long_list, 5, 0, kUp, 4, 0},     {long_list, 5, 0, kDown, 6, 0},
      {short_list, 1, 0, kUp, 3, 0},    {short_list, 3, 0, kDown, 1, 0},  // all in view: wraps
      {long_list, 30, 0, kPgUp, 8, 0},  {long_list, 10, 0, kPgUp, 1, 0},  // by a page
      {long_list, 10, 0, kPgDn, 32, 0}, {long_list, 30, 0, kPgDn, 40, 0},
      {ten, 9, 0, kPgUp, 4, 0},         {ten, 2, 0, kPgDn, 7, 0},  // by half the list
      {ten, 8, 0, kPgDn, 10, 0},        {grid, 5, 1, kLeft, 5, 0},
      {grid, 5, 0, kLeft, 4, 2},        {grid, 1, 0, kLeft, 1, 0},
      {grid, 5, 2, kRight, 6, 0},       {grid, 40, 2, kRight, 40, 2},
      {long_list, 5, 0, kLeft, 5, 0},   {long_list, 5, 0, kRight, 5, 0},
      {long_list, 5, 0, kF5, 5, 0},
  };
  for (const Case& c : cases) {
    ListCursor before{c.entry, c.column, 3, 24};
    ListCursor after = MoveListCursor(before, c.key, c.extent);
    EXPECT_EQ(after.entry, c.expect_entry) << c.entry << " key " << int{c.key};
    EXPECT_EQ(after.column, c.expect_column) << c.entry << " key " << int{c.key};
    EXPECT_EQ(after.first_visible, 3);
    EXPECT_EQ(after.last_visible, 24);
  }
}

// A near entry moves the page just far enough to show it, a distant one is centred. For entry 50
// the page starts at 50 - 11 = 39 and ends at 60. Entry 35 of 40 would give 24 to 45, so the page
// is pushed back to 19 to 40 and keeps its 22 lines.
TEST(ListCursor, ThePageFollowsTheEntry) {
  struct Case {
    ListExtent extent;
    int first, last, entry;
    int expect_first, expect_last;
  } cases[] = {
      {{40, 22, 1}, 1, 22, 10, 1, 22},    // on the page: stays
      {{40, 22, 1}, 1, 22, 23, 2, 23},    // one down: the last line
      {{40, 22, 1}, 10, 31, 5, 5, 26},    // up: the first line
      {{100, 22, 1}, 1, 22, 50, 39, 60},  // a jump: centred
      {{40, 22, 1}, 1, 22, 35, 19, 40},   // centred, but not past the end
      {{40, 22, 1}, 19, 40, 1, 1, 22},    //
      {{3, 3, 1}, 1, 3, 3, 1, 3},         //
  };
  for (const Case& c : cases) {
    // The fields of the cursor are entry, column, first and last visible line; the column plays no
    // part here and stays 0.
    ListCursor after = ScrollListPage({c.entry, 0, c.first, c.last}, c.extent);
    EXPECT_EQ(after.first_visible, c.expect_first) << c.first << ".." << c.last << " " << c.entry;
    EXPECT_EQ(after.last_visible, c.expect_last) << c.first << ".." << c.last << " " << c.entry;
    EXPECT_EQ(after.entry, c.entry);
  }
}

// Each case feeds one key to the text typed so far; found is 0 when nothing matches. A retry with
// the single character can come round to the current entry itself: "BM" plus "A" matches nothing,
// and "A" alone searches from entry 1 through the whole list back to ALLIANZ, so found is 1.
TEST(ListCursor, TypeAheadText) {
  std::vector<std::string> entries = {"ALLIANZ", "BASF", "BAYER", "BMW", "BASF VZ", "DAIMLER"};
  // The box and its blanks take up the first five characters of an entry, so a check list has to
  // compare from the sixth on; otherwise no letter would match.
  std::vector<std::string> boxes = {"[ ]  Aktien", "[X]  Optionen", "[ ]  Anleihen"};
  struct Case {
    const std::vector<std::string>* list;
    bool check_list;
    int current;
    const char* typed;
    uint8_t ch;
    const char* expect_typed;
    int expect_found;
  } cases[] = {
      {&entries, false, 1, "", 'B', "B", 2},
      {&entries, false, 2, "B", 'A', "BA", 2},  // a longer text tries the current entry first
      {&entries, false, 2, "BA", 'Y', "BAY", 3},
      {&entries, false, 1, "", 'd', "D", 6},     // upper-cased
      {&entries, false, 3, "BAY", 'X', "X", 0},  // nothing: the character alone, also nothing
      {&entries, false, 1, "BX", 'M', "M", 0},
      {&entries, false, 1, "BM", 'A', "A", 1},
      {&entries, false, 2, "BASF", ' ', "BASF ", 5},
      {&entries, false, 2, "BA", 0, "", 0},  // an extended key clears the text
      {&boxes, true, 1, "", 'A', "A", 3},    // after the box
      {&boxes, true, 1, "A", ' ', "", 0},    // a blank is no search in a check list
  };
  for (const Case& c : cases) {
    TypeAhead t = TypeAheadKey(*c.list, c.current, c.typed, c.ch, c.check_list);
    EXPECT_EQ(t.typed, c.expect_typed) << c.typed << " + " << int{c.ch};
    EXPECT_EQ(t.found, c.expect_found) << c.typed << " + " << int{c.ch};
  }
}

// The flags go from {1,0,0} through {0,0,0} and {0,1,0} to {0,0,1}. Marking also moves the cursor
// on, which is why no arrow keys are queued.
TEST(CheckList, MarksTogglesAndExclusions) {
  UiFixture f;
  std::vector<std::string> entries = {"Aktien", "Optionen", "Anleihen"};
  std::vector<bool> flags = {true, false, false};
  int chosen = 1;
  ListMenuArgs a;
  f.keys.Add(InputEvent::Char(' '));       // unmark Aktien, move to Optionen
  f.keys.Add(InputEvent::Char('x'));       // mark Optionen (excludes Anleihen), move on
  f.keys.Add(InputEvent::Ext(key::kIns));  // mark Anleihen: unmarks Optionen
  f.keys.Add(InputEvent::Char(13));
  // The last argument lists pairs of entries, counted from 1, that may not both be marked; marking
  // one of a pair clears the other.
  CheckList(f.ui, entries, 1, flags, chosen, a, {{2, 3}});
  EXPECT_EQ(flags, (std::vector<bool>{false, false, true}));
}

TEST(CheckList, ModeZeroRefusesEnterWithoutAMarkAndRadioModeKeepsOne) {
  UiFixture f;
  std::vector<std::string> entries = {"eins", "zwei"};
  std::vector<bool> flags = {false, false};
  int chosen = 0;
  f.keys.Add(InputEvent::Char(13));  // refused
  // The refusal rings the bell but waits for no key, so this blank reaches the list and marks the
  // first entry, where the cursor stands although chosen was 0.
  f.keys.Add(InputEvent::Char(' '));
  f.keys.Add(InputEvent::Char(13));
  CheckList(f.ui, entries, 0, flags, chosen, {});
  EXPECT_EQ(f.display.bells, 1);
  EXPECT_TRUE(flags[0]);

  chosen = 1;
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(' '));
  f.keys.Add(InputEvent::Char(13));
  // Mode 2 gives its answer in chosen: Down and the blank move the choice from entry 1 to entry 2.
  CheckList(f.ui, entries, 2, flags, chosen, {});
  EXPECT_EQ(chosen, 2);
}

// The Enter that picks a line is swallowed and the key stored with that line is returned instead,
// so the caller can handle it like the real key press.
TEST(KeyLegendMenu, ReturnsTheKeyOfTheChosenLegend) {
  UiFixture f;
  std::vector<KeyLegend> legends = {{"CR   Eintrag ändern", {13, 0, false}},
                                    {"F2   Neuen Eintrag aufnehmen", {0, key::kF2, false}}};
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(13));
  KeyPress k = KeyLegendMenu(f.ui, 10, 5, legends, 0);
  EXPECT_EQ(k.ext, key::kF2);
  // Leaving with Esc must not produce the key of the highlighted line, hence ext stays 0.
  f.keys.Add(InputEvent::Char(27));
  EXPECT_EQ(KeyLegendMenu(f.ui, 10, 5, legends, 0).ext, 0);
}

TEST(MenuBar, HotkeyLegendAndMarkedLetters) {
  UiFixture f;
  Screen& s = f.ui.screen;
  ShowHotkeyLegend(f.ui);
  EXPECT_EQ(f.Row(25, 62, 17), "ALT+Blau = Hotkey");
  EXPECT_EQ(f.Attr(66, 25), 0x71);  // "Blau" in blue on the window colour
  // The colour word follows the hotkey colour, 14 being yellow. With the window background 7 the
  // same colour gives the attribute 0x7E that the marked letter at column 4 must show.
  s.colours.hotkey = 14;
  ShowHotkeyLegend(f.ui);
  EXPECT_EQ(f.Row(25, 62, 17), "ALT+Gelb = Hotkey");
  MarkMenuBar(f.ui, true, 2);
  EXPECT_EQ(f.Attr(14, 1), s.colours.marked_hotkey);
  EXPECT_EQ(f.Attr(4, 1), 0x7E);
  EXPECT_EQ(f.ui.keys.hotkey_bar.count, 7);
  // Switching the bar off clears its hotkeys and gives the letters back the window colour, but the
  // highlight of menu 2 at column 14 is left as it is.
  MarkMenuBar(f.ui, false, 0);
  EXPECT_EQ(f.Attr(4, 1), s.colours.window);
  EXPECT_EQ(f.Attr(14, 1), s.colours.marked_hotkey);
  EXPECT_EQ(f.ui.keys.hotkey_bar.count, 0);
}

TEST(LegendBox, ShowsTheLegendsAndRestoresTheScreen) {
  UiFixture f;
  // auto copies the cell vector, so drawing the box later does not change the picture it is
  // compared with.
  auto before = f.ui.screen.video.cells;
  LegendBox(f.ui, 50, 10, 2, " (Ins)");
  EXPECT_TRUE(f.Find("F2   neu (Ins)"));
  // 0x81 is the ü of code page 437. The escape ends before the "r", which is no hexadecimal digit.
  EXPECT_TRUE(f.Find(std::string("F5   K\x81rzel")));
  CloseLegendBox(f.ui, 50);
  EXPECT_EQ(f.ui.screen.video.cells, before);
}

TEST(StringList, SplitsNulSeparatedTexts) {
  using namespace std::string_literals;
  // An empty text ends the list, so "drei" behind the double NUL is dropped; a list without that
  // mark ends with the string. The s suffix matters: a plain literal would be cut at its first
  // NUL.
  EXPECT_EQ(MakeStringList("eins\0zwei\0\0drei"s), (std::vector<std::string>{"eins", "zwei"}));
  EXPECT_EQ(MakeStringList("a\0b"s), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace zentar
