// Helpers for scenario tests: a Ui on a headless screen with scripted keys and a fake clock.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "ui/ui.h"

namespace zentar::testing {

struct UiFixture {
  HeadlessDisplay display;
  ScriptedKeys keys;
  FakeClock clock;
  Ui ui;
  explicit UiFixture(int rows = 25, int cols = 80) {
    InitUi(ui, &display, &keys, &clock, rows, cols);
  }

  // The text of a screen row from col, count cells (whole row by default).
  std::string Row(int row, int col = 1, int count = -1) const {
    const Screen& s = ui.screen;
    if (count < 0) count = s.Cols() - col + 1;
    std::string out;
    for (int c = col; c < col + count; ++c) out += static_cast<char>(CellChar(s, c, row));
    return out;
  }
  // The screens presented while the display keeps its history, as text.
  std::vector<std::string> Shown() const {
    std::vector<std::string> screens;
    for (const VideoMemory& v : display.history) {
      std::string text;
      for (uint16_t c : v.cells) text += static_cast<char>(c & 0xFF);
      screens.push_back(text);
    }
    return screens;
  }
  bool WasShown(const std::string& text) const {
    for (const std::string& s : Shown())
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  uint8_t Attr(int col, int row) const { return CellAttr(ui.screen, col, row); }
  // Finds text on the screen; returns true and the position when found.
  bool Find(const std::string& text, int* col = nullptr, int* row = nullptr) const {
    for (int r = 1; r <= ui.screen.video.rows; ++r) {
      std::size_t p = Row(r).find(text);
      if (p != std::string::npos) {
        if (col) *col = static_cast<int>(p) + 1;
        if (row) *row = r;
        return true;
      }
    }
    return false;
  }
};

}  // namespace zentar::testing
