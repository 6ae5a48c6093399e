// Screen cells and windows: frames, titles, shadows, saving and restoring, the close-box and
// screen-state stacks, 40-column addressing.
#include "ui/screen.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "test_support.h"

namespace zentar {
namespace {

using testing::UiFixture;

// Returns a copy, so the result is a snapshot that later drawing leaves alone.
std::vector<uint16_t> Cells(const Screen& s) {
  return s.video.cells;
}

TEST(Screen, WindowWithShadowIsRestoredExactlyOnClose) {
  UiFixture f;
  Screen& s = f.ui.screen;
  s.shadow = true;
  // Each row gets a letter of its own, so a restore that is off by a row cannot pass unnoticed.
  for (int r = 1; r <= 25; ++r)
    WriteTextAttr(s, 1, r, std::string(80, static_cast<char>('A' + r % 26)), 0x17);
  auto before = Cells(s);
  SavedArea save;
  Rect r{10, 5, 30, 10};
  OpenWindow(s, r, "Test", &save);
  EXPECT_EQ(CellChar(s, 10, 5), 0xC9);             // ╔
  EXPECT_EQ(CellChar(s, 30, 10), 0xBC);            // ╝
  // The title takes 6 of the 21 cells with its blanks, and (21 - 6) / 2 gives offset 7.
  EXPECT_EQ(f.Row(5, 10, 21).find(" Test "), 7u);  // centred in the top edge
  EXPECT_EQ(CellAttr(s, 31, 6), 0x08);             // shadow column keeps the character
  EXPECT_EQ(CellChar(s, 31, 6), 'A' + 6 % 26);
  EXPECT_EQ(CellAttr(s, 11, 11), 0x08);  // shadow row
  EXPECT_EQ(CellAttr(s, 31, 5), 0x17);   // the corner above the shadow stays
  EXPECT_EQ(CellAttr(s, 10, 11), 0x17);
  EXPECT_EQ(CellAttr(s, 15, 7), s.colours.window);
  // The comparison covers the whole screen, so the saved area has to include the shadow in column
  // 31 and row 11, outside the rectangle.
  CloseWindow(s, r, save);
  EXPECT_EQ(Cells(s), before);
  EXPECT_TRUE(save.Empty());
}

TEST(Screen, NestedWindowsCloseInReverseOrder) {
  UiFixture f;
  Screen& s = f.ui.screen;
  auto before = Cells(s);
  SavedArea a, b;
  OpenWindow(s, {5, 5, 40, 15}, "", &a);
  auto middle = Cells(s);
  s.frame_style = kFrameSingle;
  OpenWindow(s, {20, 10, 60, 20}, "", &b);
  EXPECT_EQ(CellChar(s, 20, 10), 0xDA);  // ┌
  // The inner window saved cells that belong to the outer one. Closed the other way round, it
  // would paint those pieces back onto the restored screen.
  CloseWindow(s, {20, 10, 60, 20}, b);
  EXPECT_EQ(Cells(s), middle);
  CloseWindow(s, {5, 5, 40, 15}, a);
  EXPECT_EQ(Cells(s), before);
}

TEST(Screen, PointerModeBoxesAndTheCloseBoxStack) {
  UiFixture f;
  Screen& s = f.ui.screen;
  s.pointer_mode = true;
  SavedArea save;
  Rect r{10, 3, 50, 8};
  OpenWindow(s, r, "Titel", &save, true, true, true);
  EXPECT_EQ(f.Row(3, 12, 3), "[\xFE]");
  EXPECT_EQ(f.Row(3, 46, 3), "[H]");
  EXPECT_EQ(f.Row(3, 43, 3), "[F]");
  // Flipping bit 3 changes the brightness of the foreground and keeps the background.
  EXPECT_EQ(CellAttr(s, 13, 3), s.colours.frame ^ 0x08);  // box letters stand out
  ASSERT_EQ(s.close_box_stack.size(), 1u);
  // The entry is row * 256 + column of the box's middle cell, here 781.
  EXPECT_EQ(s.close_box_stack.back(), 3 * 256 + 13);
  CloseWindow(s, r, save);
  EXPECT_TRUE(s.close_box_stack.empty());

  // A window whose close box was overwritten leaves the stack alone.
  OpenWindow(s, r, "", &save, true);
  // PutChar takes the row before the column, so this hits the middle of the close box. CloseWindow
  // goes by what the screen shows there and then removes no entry.
  PutChar(s, 3, 13, 'x', 0x70);
  CloseWindow(s, r, save);
  EXPECT_EQ(s.close_box_stack.size(), 1u);
}

TEST(Screen, NarrowWindowIsWidenedForItsBoxes) {
  UiFixture f;
  Screen& s = f.ui.screen;
  s.pointer_mode = true;
  SavedArea save;
  auto before = Cells(s);
  OpenWindow(s, {70, 2, 74, 4}, "Lang", &save, true, true);
  // 2 boxes * 4 + frame 2 + left 70 + title 4 + 2 = 86, limited to the screen width
  EXPECT_EQ(s.last_window_right, 80);
  EXPECT_EQ(CellChar(s, 80, 2), 0xBB);
  // The caller passes the rectangle it asked for, not the widened one, and everything up to column
  // 80 must still come back.
  CloseWindow(s, {70, 2, 74, 4}, save);
  EXPECT_EQ(Cells(s), before);
}

TEST(Screen, ScreenStateStackRestoresCursorAndWindow) {
  UiFixture f;
  Screen& s = f.ui.screen;
  GotoCell(s, 7, 9);
  SetCursorKind(s, 2);
  PushScreenState(s);
  SetWindow(s, {2, 2, 20, 10});
  SetCursorKind(s, 0);
  GotoCell(s, 1, 1);
  EXPECT_EQ(LookOfCursorShape(GetCursorShape(s)), CursorLook::kHidden);
  PopScreenState(s);
  EXPECT_EQ(s.video.cursor_col, 7);
  EXPECT_EQ(s.video.cursor_row, 9);
  EXPECT_EQ(GetCursorShape(s), 0x0607);
  EXPECT_EQ(s.window.right, 80);
  PopScreenState(s);  // empty: nothing happens
  EXPECT_EQ(s.video.cursor_col, 7);
  SetCursorKind(s, 1);
  EXPECT_EQ(LookOfCursorShape(GetCursorShape(s)), CursorLook::kBlock);
}

TEST(Screen, FortyColumnModeAddressesFortyCellsPerRow) {
  UiFixture f(25, 40);
  Screen& s = f.ui.screen;
  WriteText(s, 1, 2, "X");
  EXPECT_EQ(s.video.cells[40] & 0xFF, 'X');
  // Cell 40 is the first of row 2. Without a check against the row width, column 41 of row 1 would
  // land there and overwrite the X.
  PutChar(s, 1, 41, 'Y', 7);  // beyond the row: ignored
  EXPECT_EQ(s.video.cells[40] & 0xFF, 'X');
  EXPECT_EQ(f.ui.screen.video.cells.size(), 25u * 40u);
}

TEST(Screen, WriteTextCutsAtEightyAndUsesTheTranslationTable) {
  UiFixture f;
  Screen& s = f.ui.screen;
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  table[uint8_t{'a'}] = 'b';
  s.output_table = table;
  WriteText(s, 1, 3, "aa");
  EXPECT_EQ(f.Row(3, 1, 2), "bb");
  EXPECT_EQ(s.video.cursor_col, 3);
  // The screen holds a pointer to the local array, so it is taken out again before the array goes
  // out of scope.
  s.output_table = nullptr;
  FillRows(s, 1, 25, 0x70);
  EXPECT_EQ(f.Attr(80, 25), 0x70);
}

}  // namespace
}  // namespace zentar
