// The text screen as the program sees it: a row-major buffer of cells (character in the low
// byte, attribute in the high byte), the cursor and its shape. ui/ writes into it; a Display
// shows it.
#pragma once

#include <cstdint>
#include <vector>

namespace zentar {

constexpr uint16_t kCursorHidden = 0x2000;

struct VideoMemory {
  int rows = 25;
  int cols = 80;
  std::vector<uint16_t> cells = std::vector<uint16_t>(25 * 80, 0x0720);
  int cursor_col = 1;  // 1-based, full screen
  int cursor_row = 1;
  uint16_t cursor_shape = 0x0607;  // start line * 256 + end line; bit 13 hides it

  void Resize(int new_rows, int new_cols) {
    rows = new_rows;
    cols = new_cols;
    cells.assign(static_cast<std::size_t>(rows * cols), 0x0720);
  }
  // Index of (column, row), both 1-based; the caller checks the range.
  int Index(int col, int row) const { return (row - 1) * cols + (col - 1); }
  bool Contains(int col, int row) const {
    return col >= 1 && col <= cols && row >= 1 && row <= rows;
  }
};

enum class CursorLook { kHidden, kUnderline, kBlock };

// Underline shapes start low in the character cell (0x0607, 0x0C0D); block shapes at the top.
inline CursorLook LookOfCursorShape(uint16_t shape) {
  if (shape & kCursorHidden) return CursorLook::kHidden;
  int start = (shape >> 8) & 0x1F;
  int end = shape & 0x1F;
  if (start > end) return CursorLook::kHidden;
  return start >= 5 ? CursorLook::kUnderline : CursorLook::kBlock;
}

}  // namespace zentar
