// The text screen: cell operations, framed pop-up windows that save what they cover, the
// screen-state stack and the cursor. Coordinates are 1-based columns and rows of the screen.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/video.h"

namespace zentar {

struct Rect {
  int left = 1, top = 1, right = 80, bottom = 25;
};

// Text attributes: high nibble background, low nibble foreground, bit 7 a bright background.
struct ColourSlots {
  uint8_t window = 0x70;
  uint8_t selection = 0x6E;
  uint8_t frame = 0x1F;
  uint8_t menu_text = 0x30;
  uint8_t marked_hotkey = 0x4E;
  uint8_t help_frame = 0x1F;
  uint8_t help_window = 0x70;
  uint8_t error = 0x4F;
  uint8_t message = 0x1F;
  uint8_t desktop = 0x70;
  uint8_t hotkey = 1;  // foreground colour of hotkey letters
};

// What a window covered, with the rectangle (shadow included) it came from.
struct SavedArea {
  Rect rect;
  std::vector<uint16_t> cells;
  bool Empty() const { return cells.empty(); }
};

struct ScreenStateRecord {
  uint16_t cursor_shape;
  Rect window;
  int cursor_col, cursor_row;
};

constexpr uint8_t kFrameNone = 0;
constexpr uint8_t kFrameSingle = 1;
constexpr uint8_t kFrameDouble = 2;

struct Screen {
  VideoMemory video;
  int rows = 25;  // rows in use: one less while the bottom row holds key legends
  uint8_t text_attr = 7;
  Rect window;  // the text window: cursor and usable area
  uint8_t desktop_fill = ' ';
  uint8_t frame_style = kFrameDouble;
  bool shadow = false;
  uint8_t close_box_char = 0xFE;
  ColourSlots colours;
  bool monochrome = false;
  // the mode found at start-up, which text mode 0 returns to
  int start_rows = 25;
  bool start_monochrome = false;
  bool pointer_mode = false;  // the mouse is used by pointing: windows get boxes
  int last_window_right = 0;
  std::vector<uint16_t> close_box_stack;  // row * 256 + column of open close boxes
  std::vector<ScreenStateRecord> state_stack;
  const uint8_t* output_table = nullptr;  // optional 256-byte translation for WriteText

  int Rows() const { return rows; }
  int Cols() const { return video.cols; }
};

// Screen set-up: size, empty stacks, full-screen window.
void InitScreen(Screen& s, int rows = 25, int cols = 80, bool monochrome = false);

inline uint16_t MakeCell(uint8_t ch, uint8_t attr) {
  return static_cast<uint16_t>(attr << 8 | ch);
}
uint8_t CellChar(const Screen& s, int col, int row);
uint8_t CellAttr(const Screen& s, int col, int row);

void FillCells(Screen& s, int row, int col, int count, uint16_t cell);
void PutCells(Screen& s, const uint16_t* cells, int row, int col, int count);
void PutChar(Screen& s, int row, int col, uint8_t ch, uint8_t attr, bool char_only = false);
// Sets the attribute of count cells, keeping their characters.
void SetAttrs(Screen& s, int row, int col, int count, uint8_t attr);
// Writes at (col, row) in the current text attribute; the cursor ends after the text.
void WriteText(Screen& s, int col, int row, std::string_view text);
// Same in a given attribute, cursor untouched.
void WriteTextAttr(Screen& s, int col, int row, std::string_view text, uint8_t attr);
void FillRows(Screen& s, int first_row, int last_row, uint8_t attr);

// Opens a framed window in the window colour. save (may be null) receives what it covers.
void OpenWindow(Screen& s, Rect r, std::string_view title, SavedArea* save, bool close_box = false,
                bool help_box = false, bool find_box = false);
void CloseWindow(Screen& s, Rect r, SavedArea& save);

void SetWindow(Screen& s, Rect r);
void FullScreenWindow(Screen& s);
void PushScreenState(Screen& s);
void PopScreenState(Screen& s);

uint16_t GetCursorShape(const Screen& s);
void SetCursorShape(Screen& s, uint16_t shape);
void GotoCell(Screen& s, int col, int row);
// 0 hides the cursor, 1 a block, 2 an underline.
void SetCursorKind(Screen& s, int kind);

}  // namespace zentar
