// The key reader: pushed keys first, F1 help, the kept scan code, the keystroke protocol,
// non-interactive reads, and the mouse in both modes.
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace zentar {
namespace {

using testing::UiFixture;

// Feeds scripted key and mouse events to the key reader and checks both the key it returns and the
// state it leaves in f.ui.keys. Bytes pushed by the program are served before the script. Keys
// that are typed ahead can be read without waiting or be flushed, while those queued with Add
// stand for later input. Mouse events become keys in the reader itself or, for a click it cannot
// place, in a following MouseClickKey call that is given the window.
TEST(ReadKey, PendingKeysComeBeforeTheKeyboard) {
  UiFixture f;
  f.keys.Add(InputEvent::Char('k'));
  // A 0 byte announces an extended key, so these three bytes make two key presses: Down, then
  // Enter.
  ASSERT_TRUE(PushPendingKeys(f.ui, {0, key::kDown, 13}));
  KeyPress a = ReadKeyPress(f.ui);
  EXPECT_EQ(a.ch, 0);
  EXPECT_EQ(a.ext, key::kDown);
  EXPECT_EQ(ReadKeyPress(f.ui).ch, 13);
  EXPECT_EQ(ReadKeyPress(f.ui).ch, 'k');
  EXPECT_FALSE(PushPendingKeys(f.ui, {1, 2, 3, 4, 5, 6, 7}));  // room for six bytes
}

TEST(ReadKey, KeptScanCodeTellsCtrlPFromAltQ) {
  UiFixture f;
  f.keys.Add(InputEvent::Ctrl('P'));
  f.keys.Add(InputEvent::Alt('Q'));
  // Both keys yield the number 16, one as ch and the other as ext. The scan code must be checked
  // after each read, since the next one overwrites it.
  KeyPress ctrl_p = ReadKeyPress(f.ui);
  EXPECT_EQ(ctrl_p.ch, 16);
  EXPECT_EQ(f.ui.keys.last_scan, 0x19);
  KeyPress alt_q = ReadKeyPress(f.ui);
  EXPECT_EQ(alt_q.ch, 0);
  EXPECT_EQ(alt_q.ext, 16);
  EXPECT_EQ(f.ui.keys.last_scan, 0x10);
}

TEST(ReadKey, F1ShowsHelpAndIsSwallowedUnlessHelpPassesItBack) {
  UiFixture f;
  int shown = 0;
  int topic_seen = 0;
  // The stub captures this by reference, so changing it later changes what the viewer answers.
  uint8_t answer = key::kEsc;
  f.ui.keys.f1_help = true;
  f.ui.keys.show_help = [&](Ui& ui) {
    ++shown;
    topic_seen = TopHelpTopic(ui);
    return answer;
  };
  PushHelpTopic(f.ui, 220);
  f.keys.Add(InputEvent::Ext(key::kF1));
  f.keys.Add(InputEvent::Char('x'));
  EXPECT_EQ(ReadKeyPress(f.ui).ch, 'x');
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(topic_seen, 220);

  answer = key::kF1;  // F1 inside the viewer comes back to the caller
  f.keys.Add(InputEvent::Ext(key::kF1));
  KeyPress k = ReadKeyPress(f.ui);
  EXPECT_EQ(k.ext, key::kF1);
  EXPECT_EQ(shown, 2);

  f.ui.keys.f1_help = false;
  f.keys.Add(InputEvent::Ext(key::kF1));
  EXPECT_EQ(ReadKeyPress(f.ui).ext, key::kF1);
  EXPECT_EQ(shown, 2);
}

TEST(ReadKey, NonInteractiveReadReturns255WithoutWaiting) {
  UiFixture f;
  f.ui.keys.non_interactive = true;
  EXPECT_EQ(ReadChar(f.ui), 255);  // nothing typed: no wait, no exhausted script
  f.keys.AddTypedAhead(InputEvent::Char(27));
  EXPECT_EQ(ReadChar(f.ui), 27);  // an Esc typed during a long run is seen
}

TEST(ReadKey, FlushDiscardsTypedAheadKeysOnly) {
  UiFixture f;
  f.keys.AddTypedAhead(InputEvent::Char('a'));
  f.keys.AddTypedAhead(InputEvent::Ext(key::kUp));
  f.keys.Add(InputEvent::Char('b'));
  // Pushed bytes are flushed too: 'a', Up and 'p' all go, and only 'b' is left to read.
  PushPendingKeys(f.ui, {'p'});
  FlushKeys(f.ui);
  EXPECT_FALSE(f.ui.keys.non_interactive);
  EXPECT_EQ(ReadChar(f.ui), 'b');
}

TEST(ReadKey, ProtocolWritesOneLinePerKey) {
  UiFixture f;
  std::FILE* log = std::tmpfile();
  f.ui.keys.protocol = log;
  f.keys.Add(InputEvent::Char('A'));
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Ext(key::kF2));
  for (int i = 0; i < 3; ++i) ReadChar(f.ui);
  // A stream that was written to must be repositioned before it is read.
  std::rewind(log);
  char buf[64] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, log);
  std::fclose(log);
  f.ui.keys.protocol = nullptr;
  // Two columns of three places, ch and ext; a printable character stands as itself, others as
  // their number.
  EXPECT_EQ(std::string(buf, n), "  A   0\n 13   0\n  0  60\n");
}

TEST(ReadKey, TerminationUnwindsToTheCaller) {
  UiFixture f;
  InputEvent t;
  t.kind = InputKind::kTerminate;
  t.signal = 15;
  f.keys.Add(t);
  EXPECT_THROW(ReadChar(f.ui), TerminateRequest);
}

TEST(ReadKey, ScreenIsPresentedBeforeWaiting) {
  UiFixture f;
  // This only changes the screen memory; it reaches the display when the reader is about to wait.
  WriteText(f.ui.screen, 1, 1, "Hallo");
  f.keys.Add(InputEvent::Char('x'));
  ReadChar(f.ui);
  EXPECT_GE(f.display.presents, 1);
  EXPECT_EQ(f.display.last.cells[0] & 0xFF, 'H');
}

TEST(Mouse, MovementModeTurnsLargeMovesIntoArrowKeys) {
  UiFixture f;
  SetUpMouse(f.ui, 1);
  ASSERT_TRUE(f.ui.keys.mouse.movement_mode);
  auto move = [](int x, int y) {
    InputEvent e;
    e.kind = InputKind::kMouse;
    e.x = x;
    e.y = y;
    return e;
  };
  // The reference starts at 320, 96 and stays there after this drift. The next event is therefore
  // 21 below it and gives Down; measured from the drifted point it would be only 2 below.
  f.keys.Add(move(320 + 55, 96 + 19));  // drift under both thresholds: nothing
  f.keys.Add(move(320, 96 + 21));       // down
  f.keys.Add(move(320 - 61, 96 + 21));  // left (the reference moved with the last key)
  f.keys.Add(InputEvent::MouseAt(1, 1, kMouseLeft, true));
  EXPECT_EQ(ReadKeyPress(f.ui).ext, key::kDown);
  EXPECT_EQ(ReadKeyPress(f.ui).ext, key::kLeft);
  EXPECT_EQ(ReadKeyPress(f.ui).ch, key::kEnter);
}

TEST(Mouse, ClickOnTheCloseBoxIsEsc) {
  UiFixture f;
  SetUpMouse(f.ui, 2);
  ASSERT_TRUE(f.ui.screen.pointer_mode);
  SavedArea save;
  // On the top frame row the close box is hit at left + 3 = 13 and the help box at right - 3 = 37.
  OpenWindow(f.ui.screen, {10, 5, 40, 10}, "W", &save, true, true);
  f.keys.Add(InputEvent::MouseAt(13, 5, kMouseLeft, true));  // the close box
  f.keys.Add(InputEvent::MouseAt(37, 5, kMouseLeft, true));  // the help box "[H]"
  f.keys.Add(InputEvent::MouseAt(20, 7, kMouseLeft, true));  // inside
  EXPECT_EQ(ReadChar(f.ui), key::kEsc);
  KeyPress help = ReadKeyPress(f.ui);
  EXPECT_EQ(help.ext, key::kF1);
  EXPECT_TRUE(help.from_mouse);
  KeyPress inside = ReadKeyPress(f.ui);
  EXPECT_EQ(inside.ch, 0);
  EXPECT_EQ(inside.ext, 0);
  EXPECT_EQ(f.ui.keys.mouse.click_kind, kClickLeft);
  // The reader reports a click inside as 0/0 with its kind only. MouseClickKey knows the window's
  // corners and can refine the kind to kClickInside.
  uint8_t ch = 0, ext = 0;
  MouseClickKey(f.ui, ch, ext, {10, 5, 40, 10});
  EXPECT_EQ(f.ui.keys.mouse.click_kind, kClickInside);
}

TEST(Mouse, ClicksOutsideTheWindowHitTheHotkeyBar) {
  UiFixture f;
  SetUpMouse(f.ui, 2);
  std::vector<FieldItem> items(2);
  // This item covers columns 5 to 8, and the hotkey letter at column 4 counts as part of it.
  items[0] = {5, 1, 4, 0, 0, 0, 0, 0};
  items[1] = {15, 1, 4, 0, 0, 0, 0, kFieldEscape};
  std::string hot = "\x25";
  // The bar takes a pointer into items, so the vector must stay alive and must not grow while
  // clicks are read.
  f.ui.keys.hotkey_bar = {items.data(), 2, hot};
  struct Case {
    int col, row;
    uint8_t ch, ext;
  } cases[] = {
      {4, 1, 0, 0x25},          // the hotkey letter left of the item
      {8, 1, 0, 0x25},          // last cell of the item
      {9, 1, 0, 0},             // beside it: nothing
      {16, 1, key::kEsc, 0},    // kind 255
      {20, 20, 0, key::kDown},  // bottom row of the window
      {30, 10, 0, key::kUp},    // top row inside
      {13, 10, key::kEsc, 0},   // close box position
  };
  for (const Case& c : cases) {
    f.keys.Add(InputEvent::MouseAt(c.col, c.row, kMouseLeft, true));
    ReadKeyPress(f.ui);
    uint8_t ch = 0, ext = 0;
    MouseClickKey(f.ui, ch, ext, {10, 10, 40, 20});
    EXPECT_EQ(ch, c.ch) << c.col << "," << c.row;
    EXPECT_EQ(ext, c.ext) << c.col << "," << c.row;
  }
  f.keys.Add(InputEvent::MouseAt(50, 22, kMouseRight, true));
  ReadKeyPress(f.ui);
  uint8_t ch = 0, ext = 0;
  MouseClickKey(f.ui, ch, ext, {10, 10, 40, 20});
  EXPECT_EQ(ch, key::kEsc);
  f.ui.keys.mouse.right_inside_only = true;
  f.keys.Add(InputEvent::MouseAt(50, 22, kMouseRight, true));
  ReadKeyPress(f.ui);
  // Still holds Esc from the call before, which would hide that this click gives no key.
  ch = 0;
  MouseClickKey(f.ui, ch, ext, {10, 10, 40, 20});
  EXPECT_EQ(ch, 0);
}

TEST(Mouse, NoMouseMeansClicksAreIgnored) {
  UiFixture f;
  // Must come before SetUpMouse, which decides whether a mouse is present.
  f.display.mouse_available = false;
  SetUpMouse(f.ui, 2);
  EXPECT_FALSE(f.ui.keys.mouse.present);
  f.keys.Add(InputEvent::MouseAt(5, 5, kMouseLeft, true));
  f.keys.Add(InputEvent::Char('z'));
  EXPECT_EQ(ReadChar(f.ui), 'z');
}

// A note on the bottom row stays until the next key, which gives back what it covered; a
// screen drawn over it meanwhile keeps its cells.
TEST(Note, StaysUntilTheNextKey) {
  UiFixture f;
  Screen& s = f.ui.screen;
  WriteTextAttr(s, 1, 25, "   Wertpapier-Datenbank", 0x70);
  const std::vector<uint16_t> before = s.video.cells;
  ShowNote(f.ui, "IBM.KRS geschrieben (12 Bytes)");
  EXPECT_EQ(f.Row(25, 1, 32), " IBM.KRS geschrieben (12 Bytes) ");
  EXPECT_EQ(CellAttr(s, 3, 25), 0x70);
  f.keys.AddText("x");
  EXPECT_EQ(ReadChar(f.ui), 'x');
  EXPECT_EQ(s.video.cells, before);

  ShowNote(f.ui, "eins");
  WriteTextAttr(s, 1, 25, "XYZ", 0x70);  // drawn over the note's start
  f.keys.AddText("y");
  ReadChar(f.ui);
  EXPECT_EQ(f.Row(25, 1, 23), "XYZWertpapier-Datenbank");
}

}  // namespace
}  // namespace zentar
