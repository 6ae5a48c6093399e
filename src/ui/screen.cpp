/*
 * Draws the text screen into an in-memory grid of 16-bit cells, character in the low byte and
 * attribute in the high byte. The cell routines test each position against the grid and skip what
 * lies outside, so callers may pass runs that overlap an edge. OpenWindow copies the covered cells
 * before it paints, and CloseWindow writes them back. Overlapping windows therefore have to be
 * closed in reverse order of opening, which also keeps the stack of close boxes in step. The text
 * window, the cursor and the state stack are plain fields of Screen: setting them changes no cell.
 */
#include "ui/screen.h"

#include <algorithm>
#include <string>

#include "platform/cp437.h"

namespace zentar {

namespace {

// top-left, horizontal, top-right, vertical, bottom-left, bottom-right
constexpr std::string_view kFrameSingleChars = "┌─┐│└┘"_cp;
constexpr std::string_view kFrameDoubleChars = "╔═╗║╚╝"_cp;

// The index runs from 0 to 5 in the order of the tables. A style other than single gives the
// double set, so the caller has to test for kFrameNone first.
uint8_t FrameChar(const Screen& s, int i) {
  std::string_view set = s.frame_style == kFrameSingle ? kFrameSingleChars : kFrameDoubleChars;
  return static_cast<uint8_t>(set[static_cast<std::size_t>(i)]);
}

// Cells of the clipped rectangle.
Rect Clip(const Screen& s, Rect r) {
  // A rectangle wholly off the screen comes out inverted (columns 85 to 90 of 80 become 85 to 80),
  // and loops over it run zero times.
  r.left = std::max(r.left, 1);
  r.top = std::max(r.top, 1);
  r.right = std::min(r.right, s.Cols());
  r.bottom = std::min(r.bottom, s.Rows());
  return r;
}

void DrawBox(Screen& s, int col, int row, uint8_t letter, uint8_t attr) {
  // Flipping bit 3 changes the intensity of the letter's foreground, so it stands out from the
  // brackets: 0x1F becomes 0x17.
  uint8_t letter_attr = s.monochrome ? attr : static_cast<uint8_t>(attr ^ 0x08);
  PutChar(s, row, col, '[', attr);
  PutChar(s, row, col + 1, letter, letter_attr);
  PutChar(s, row, col + 2, ']', attr);
}

}  // namespace

void InitScreen(Screen& s, int rows, int cols, bool monochrome) {
  s.video.Resize(rows, cols);
  s.rows = rows;
  s.monochrome = monochrome;
  s.start_rows = rows;
  s.start_monochrome = monochrome;
  s.window = {1, 1, cols, rows};
  s.close_box_stack.clear();
  s.state_stack.clear();
}

uint8_t CellChar(const Screen& s, int col, int row) {
  if (!s.video.Contains(col, row)) return 0;
  return static_cast<uint8_t>(s.video.cells[s.video.Index(col, row)] & 0xFF);
}

uint8_t CellAttr(const Screen& s, int col, int row) {
  if (!s.video.Contains(col, row)) return 0;
  return static_cast<uint8_t>(s.video.cells[s.video.Index(col, row)] >> 8);
}

void FillCells(Screen& s, int row, int col, int count, uint16_t cell) {
  // A zero or negative count draws nothing; OpenWindow relies on this when a very narrow window
  // makes width - 2 negative.
  for (int c = col; c < col + count; ++c)
    if (s.video.Contains(c, row)) s.video.cells[s.video.Index(c, row)] = cell;
}

void PutCells(Screen& s, const uint16_t* cells, int row, int col, int count) {
  for (int i = 0; i < count; ++i)
    if (s.video.Contains(col + i, row)) s.video.cells[s.video.Index(col + i, row)] = cells[i];
}

void PutChar(Screen& s, int row, int col, uint8_t ch, uint8_t attr, bool char_only) {
  if (!s.video.Contains(col, row)) return;
  uint16_t& cell = s.video.cells[s.video.Index(col, row)];
  cell = char_only ? static_cast<uint16_t>((cell & 0xFF00) | ch) : MakeCell(ch, attr);
}

void SetAttrs(Screen& s, int row, int col, int count, uint8_t attr) {
  for (int c = col; c < col + count; ++c)
    if (s.video.Contains(c, row)) {
      uint16_t& cell = s.video.cells[s.video.Index(c, row)];
      cell = MakeCell(static_cast<uint8_t>(cell & 0xFF), attr);
    }
}

void WriteTextAttr(Screen& s, int col, int row, std::string_view text, uint8_t attr) {
  if (text.size() > 80) text = text.substr(0, 80);
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto ch = static_cast<uint8_t>(text[i]);
    // The translated character is what lands in the cell, so CellChar later returns that one and
    // not the character of the text.
    if (s.output_table) ch = s.output_table[ch];
    PutChar(s, row, col + static_cast<int>(i), ch, attr);
  }
}

void WriteText(Screen& s, int col, int row, std::string_view text) {
  WriteTextAttr(s, col, row, text, s.text_attr);
  // Uses the same limit of 80 as WriteTextAttr, so the cursor stops behind the last character
  // handled even when the text was cut.
  GotoCell(s, col + static_cast<int>(std::min<std::size_t>(text.size(), 80)), row);
}

void FillRows(Screen& s, int first_row, int last_row, uint8_t attr) {
  for (int r = first_row; r <= last_row; ++r)
    FillCells(s, r, 1, s.Cols(), MakeCell(s.desktop_fill, attr));
}

// The rectangle is a copy: widening it for the boxes doesn't reach the caller, who can read the
// resulting right edge from last_window_right.
void OpenWindow(Screen& s, Rect r, std::string_view title, SavedArea* save, bool close_box,
                bool help_box, bool find_box) {
  if (title.size() > 80) title = title.substr(0, 80);
  uint8_t saved_attr = s.text_attr;
  s.text_attr = s.colours.window;
  bool framed = s.frame_style != kFrameNone;
  int shadow = s.shadow ? 1 : 0;

  // With the mouse the boxes need room beside the title.
  if (s.pointer_mode) {
    int boxes = (close_box ? 1 : 0) + (help_box ? 1 : 0) + (find_box ? 1 : 0);
    // Example: close and help box, frame, left 10 and a title of 5 characters give 8 + 2 + 10 + 5
    // + 2 = 27. The inner max keeps a window that already reaches past the limit from shrinking.
    int min_right = boxes * 4 + (framed ? 2 : 0) + r.left + static_cast<int>(title.size()) +
                    (title.empty() ? 0 : 2);
    if (r.right < min_right) r.right = std::max(r.right, std::min(min_right, s.Cols() - shadow));
  }
  s.last_window_right = r.right;

  if (save) {
    // The shadow recolours one more column and row, so they are saved too. This has to precede all
    // drawing; CloseWindow reads the cells back in the same row-by-row order.
    save->rect = Clip(s, {r.left, r.top, r.right + shadow, r.bottom + shadow});
    save->cells.clear();
    for (int row = save->rect.top; row <= save->rect.bottom; ++row)
      for (int col = save->rect.left; col <= save->rect.right; ++col)
        save->cells.push_back(s.video.cells[s.video.Index(col, row)]);
  }

  int width = r.right - r.left + 1;
  for (int row = r.top; row <= r.bottom; ++row)
    FillCells(s, row, r.left, width, MakeCell(' ', s.colours.window));

  if (framed) {
    uint8_t fa = s.colours.frame;
    PutChar(s, r.top, r.left, FrameChar(s, 0), fa);
    FillCells(s, r.top, r.left + 1, width - 2, MakeCell(FrameChar(s, 1), fa));
    PutChar(s, r.top, r.right, FrameChar(s, 2), fa);
    int first_right_box = r.right;  // leftmost column used by a box on the right
    bool boxes = false;
    if (s.pointer_mode) {
      if (close_box) {
        // Records the cell of the letter, the middle of the three: top 3 and left 10 give 3 * 256
        // + 13 = 781.
        s.close_box_stack.push_back(static_cast<uint16_t>(r.top * 256 + r.left + 3));
        DrawBox(s, r.left + 2, r.top, s.close_box_char, fa);
        boxes = true;
      }
      if (help_box) {
        DrawBox(s, r.right - 4, r.top, 'H', fa);
        first_right_box = r.right - 4;
        boxes = true;
      }
      if (find_box) {
        // With a help box the find box sits directly to its left: for right edge 40, help takes
        // columns 36 to 38 and find 33 to 35.
        int col = r.right - 4 - 3 * (help_box ? 1 : 0);
        DrawBox(s, col, r.top, 'F', fa);
        first_right_box = col;
        boxes = true;
      }
    }
    if (!title.empty()) {
      std::string shown = " " + std::string(title) + " ";
      int len = static_cast<int>(shown.size());
      // Centred first, then pushed right of the close box's place and off the corner, and finally
      // cut before the boxes on the right. Left 10, width 20 and a 4-letter title (6 with blanks)
      // start at 17.
      int start = r.left + (width - len) / 2;
      if (boxes && start < r.left + 6) start = r.left + 6;
      if (start <= r.left) start = r.left + 1;
      int last = first_right_box - 1;
      if (first_right_box == r.right) last = r.right - 1;
      if (start + len - 1 > last) len = std::max(0, last - start + 1);
      WriteTextAttr(s, start, r.top,
                    std::string_view(shown).substr(0, static_cast<std::size_t>(len)), fa);
    }
    for (int row = r.top + 1; row < r.bottom; ++row) {
      PutChar(s, row, r.left, FrameChar(s, 3), fa);
      PutChar(s, row, r.right, FrameChar(s, 3), fa);
    }
    PutChar(s, r.bottom, r.left, FrameChar(s, 4), fa);
    FillCells(s, r.bottom, r.left + 1, width - 2, MakeCell(FrameChar(s, 1), fa));
    PutChar(s, r.bottom, r.right, FrameChar(s, 5), fa);
  }

  if (s.shadow) {
    // The shadow is shifted by one cell down and right and keeps the characters beneath it. A
    // window over columns 10 to 20 and rows 5 to 8 darkens column 21 in rows 6 to 9 and row 9 from
    // column 11 to 20.
    for (int row = r.top + 1; row <= r.bottom + 1; ++row) SetAttrs(s, row, r.right + 1, 1, 0x08);
    SetAttrs(s, r.bottom + 1, r.left + 1, width - 1, 0x08);
  }
  s.text_attr = saved_attr;
}

void CloseWindow(Screen& s, Rect r, SavedArea& save) {
  // Whether this window had a close box is read from the screen itself, so the test must come
  // before the covered cells return. It also runs for windows opened without a save area.
  if (s.pointer_mode && !s.close_box_stack.empty() &&
      CellChar(s, r.left + 3, r.top) == s.close_box_char)
    s.close_box_stack.pop_back();
  if (save.Empty()) return;
  const Rect& a = save.rect;
  std::size_t i = 0;
  for (int row = a.top; row <= a.bottom; ++row)
    for (int col = a.left; col <= a.right; ++col)
      if (i < save.cells.size()) s.video.cells[s.video.Index(col, row)] = save.cells[i++];
  // An emptied area makes a second close restore nothing.
  save.cells.clear();
}

void SetWindow(Screen& s, Rect r) {
  s.window = Clip(s, r);
}

void FullScreenWindow(Screen& s) {
  s.window = {1, 1, s.Cols(), s.Rows()};
}

void PushScreenState(Screen& s) {
  // The values follow the member order of ScreenStateRecord; swapping the two cursor numbers would
  // still compile.
  s.state_stack.push_back({s.video.cursor_shape, s.window, s.video.cursor_col, s.video.cursor_row});
}

void PopScreenState(Screen& s) {
  if (s.state_stack.empty()) return;
  // A reference into the stack, so the record may be popped only after its last field has been
  // copied.
  const ScreenStateRecord& rec = s.state_stack.back();
  s.window = rec.window;
  s.video.cursor_col = rec.cursor_col;
  s.video.cursor_row = rec.cursor_row;
  s.video.cursor_shape = rec.cursor_shape;
  s.state_stack.pop_back();
}

uint16_t GetCursorShape(const Screen& s) {
  return s.video.cursor_shape;
}
void SetCursorShape(Screen& s, uint16_t shape) {
  s.video.cursor_shape = shape;
}

void GotoCell(Screen& s, int col, int row) {
  s.video.cursor_col = col;
  s.video.cursor_row = row;
}

void SetCursorKind(Screen& s, int kind) {
  switch (kind) {
    case 0:
      s.video.cursor_shape = kCursorHidden;
      break;
    case 1:
      s.video.cursor_shape = s.monochrome ? 0x000D : 0x0007;
      break;
    default:
      s.video.cursor_shape = s.monochrome ? 0x0C0D : 0x0607;
      break;
  }
}

}  // namespace zentar
