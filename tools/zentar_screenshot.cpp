// zentar-screenshot: draws a text screen as the PC showed it (the program's 8 x 16 font, its
// 16 colours) into a PNG picture. The screen comes as a terminal capture with colours, as
// `tmux capture-pane -p -e` prints it: UTF-8 text with SGR colour sequences.
// Usage: zentar-screenshot CAPTURE.txt OUT.png [COLUMNS ROWS]   (default 80 25)
// Exit codes: 0 written, 1 wrong command line or unreadable capture, 3 PNG not written.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "chart/graphics_surface.h"
#include "platform/cp437.h"

namespace {

using namespace zentar;

// One character position of the picture, with colours already in the PC's numbering. The defaults,
// a blank in light grey on black, remain wherever the capture has no text.
struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
};

// ANSI colour numbers (black, red, green, yellow, blue ...) as the PC's (black, blue, green,
// cyan, red ...).
uint8_t PcColour(int ansi) {
  // The two numberings swap the bits for red and blue: ANSI 1 (red) becomes 4, ANSI 3 (yellow)
  // becomes 6. Bright colours keep their offset of 8, so ANSI 9 becomes 4 + 8 = 12.
  static const uint8_t kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return static_cast<uint8_t>(kMap[ansi & 7] + (ansi >= 8 ? 8 : 0));
}

// The state that SGR sequences build up, in ANSI colour numbers. Bold and reverse are kept apart
// from the colours and applied only when a cell is stored, so codes 22 and 27 can undo them
// without losing the colour underneath.
struct Pen {
  int fg = 7, bg = 0;
  bool bold = false, reverse = false;
};

// Applies the codes between "ESC[" and "m" to the pen from left to right, so a later code
// overrides an earlier one: "0;1;33" resets, then sets bold, then yellow. Codes not handled here
// leave the pen as it is.
void ApplySgr(const std::string& params, Pen& pen) {
  std::vector<int> p;
  std::stringstream in(params);
  std::string item;
  while (std::getline(in, item, ';')) p.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
  // "ESC[m" without parameters means reset, the same as "ESC[0m".
  if (p.empty()) p.push_back(0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0)
      pen = Pen{};
    else if (v == 1)
      pen.bold = true;
    else if (v == 22)
      pen.bold = false;
    else if (v == 7)
      pen.reverse = true;
    else if (v == 27)
      pen.reverse = false;
    else if (v >= 30 && v <= 37)
      pen.fg = v - 30;
    else if (v >= 90 && v <= 97)
      pen.fg = v - 90 + 8;
    else if (v == 39)
      pen.fg = 7;
    else if (v >= 40 && v <= 47)
      pen.bg = v - 40;
    else if (v >= 100 && v <= 107)
      pen.bg = v - 100 + 8;
    else if (v == 49)
      pen.bg = 0;
    else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      int n = p[i + 2] < 16 ? p[i + 2] : 7;  // the program uses the first 16 only
      (v == 38 ? pen.fg : pen.bg) = n;
      // Skips the 5 and the colour number. Otherwise they would be read as codes of their own: the
      // 1 in "38;5;1" would switch on bold.
      i += 2;
    }
  }
}

// Returns exactly rows x columns cells whatever the capture holds: missing lines and short lines
// leave default cells, surplus text is dropped.
std::vector<std::vector<Cell>> ReadCapture(std::istream& in, int columns, int rows) {
  std::vector<std::vector<Cell>> screen(static_cast<std::size_t>(rows),
                                        std::vector<Cell>(static_cast<std::size_t>(columns)));
  // Lives outside the row loop because a colour stays in force across line ends until another
  // sequence changes it.
  Pen pen;
  std::string line;
  for (int row = 0; row < rows && std::getline(in, line); ++row) {
    int col = 0;
    for (std::size_t i = 0; i < line.size() && col < columns;) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        // Finds the letter that ends the sequence. Only "m" changes the pen; other sequences are
        // skipped without taking up a column. If no ending letter follows, the rest of the line is
        // given up.
        std::size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') ApplySgr(line.substr(i + 2, end - i - 2), pen);
        i = end + 1;
        continue;
      }
      // The lead byte tells how many bytes the UTF-8 character has, so that several bytes fill one
      // column. At the end of a line substr cuts the length to what is there.
      std::size_t len = 1;
      unsigned char lead = static_cast<unsigned char>(line[i]);
      if (lead >= 0xF0)
        len = 4;
      else if (lead >= 0xE0)
        len = 3;
      else if (lead >= 0xC0)
        len = 2;
      std::string cp = Utf8ToCp437(line.substr(i, len));
      i += len;
      Cell& c = screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(col++)];
      c.ch = cp.empty() ? '?' : static_cast<uint8_t>(cp[0]);
      // Bold brightens the eight basic colours only: bold yellow is 3 + 8 = 11, which PcColour
      // turns into 14. This happens before the swap for reverse, so a reversed bold cell gets the
      // bright colour as its background.
      int fg = pen.fg + (pen.bold && pen.fg < 8 ? 8 : 0);
      c.fg = PcColour(pen.reverse ? pen.bg : fg);
      c.bg = PcColour(pen.reverse ? fg : pen.bg);
    }
  }
  return screen;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::cerr << "usage: zentar-screenshot CAPTURE.txt OUT.png [COLUMNS ROWS]\n";
    return 1;
  }
  int columns = argc == 5 ? std::atoi(argv[3]) : 80;
  int rows = argc == 5 ? std::atoi(argv[4]) : 25;
  // Also catches arguments that are no numbers, for which atoi gives 0. The upper limits keep the
  // pixel count, at most 2400 x 1920, well within an int.
  if (columns < 1 || columns > 300 || rows < 1 || rows > 120) {
    std::cerr << "zentar-screenshot: columns 1..300, rows 1..120\n";
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "zentar-screenshot: cannot read " << argv[1] << "\n";
    return 1;
  }
  auto screen = ReadCapture(in, columns, rows);
  GraphicsSurface s;
  // The surface is set up by hand to fit the text: each cell takes 8 x 16 pixels, so 80 x 25 gives
  // 640 x 400 with a viewport from 0,0 to 639,399.
  s.image.width = columns * 8;
  s.image.height = rows * 16;
  s.image.pixels.assign(static_cast<std::size_t>(s.image.width * s.image.height), 0);
  s.image.palette = StandardPalette16();
  s.on = true;
  s.font_height = 16;
  s.viewport = {0, 0, s.image.width - 1, s.image.height - 1, true};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const Cell& cell = screen[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      // The background goes first, since the bar covers the whole cell and would wipe out a
      // character drawn before it. A blank needs nothing more.
      SetFillColour(s, cell.bg);
      Bar(s, c * 8, r * 16, c * 8 + 7, r * 16 + 15);
      if (cell.ch == ' ') continue;
      SetColour(s, cell.fg);
      DrawText(s, c * 8, r * 16, std::string(1, static_cast<char>(cell.ch)));
    }
  if (!WriteSurfacePng(s, argv[2])) {
    std::cerr << "zentar-screenshot: cannot write " << argv[2] << "\n";
    return 3;
  }
  return 0;
}
