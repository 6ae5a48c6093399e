// A chart picture in character cells: lines as symbols, the texts drawn on the surface as
// real characters in the cells nearest to them.
#include <gtest/gtest.h>

#include <string>

#include "chart/graphics_surface.h"
#include "platform/cp437.h"
#include "platform/terminal_image.h"

namespace zentar {
namespace {

std::string CellsText(const SymbolPicture& p, int row, int col, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>(p.At(col + i, row).ch);
  return out;
}

bool ShowsBackground(const SymbolCell& c) {
  return (c.ch == U' ' && c.bg == 0) || (c.ch == U'\u2588' && c.fg == 0);
}

struct Label {
  int x, y;
  HorizontalJustify h;
  VerticalJustify v;
  const char* text;
  int row, col;  // where its first character goes on 80 x 25 cells
};

const Label kLabels[] = {
    {320, 2, HorizontalJustify::kCenter, VerticalJustify::kTop, "DAX 1991-1998", 0, 34},
    {631, 240, HorizontalJustify::kRight, VerticalJustify::kCenter, "2000", 12, 75},
    {320, 470, HorizontalJustify::kCenter, VerticalJustify::kBottom, "1.1.95", 24, 37},
    {639, 300, HorizontalJustify::kLeft, VerticalJustify::kTop, "1850,5", 16, 74},  // pulled in
};

GraphicsSurface SmallChart() {
  GraphicsSurface s;
  StartGraphics(s, kAutomaticDriver);
  SetColour(s, 14);
  for (const Label& l : kLabels) DrawText(s, l.x, l.y, l.text, l.h, l.v);
  SetColour(s, 10);
  Line(s, 0, 479, 639, 0);
  SetColour(s, 7);
  SetLineStyle(s, LineStyle::kDotted);
  Line(s, 0, 100, 559, 100);
  return s;
}

TEST(ChartSymbols, TextsStandAsCharactersInTheNearestCells) {
  GraphicsSurface s = SmallChart();
  for (int colours : {16, 256, 8, 0}) {
    SCOPED_TRACE(colours);
    SymbolPicture p = SymbolsOf(s.image, 80, 25, colours);
    ASSERT_EQ(p.cols, 80);
    ASSERT_EQ(p.rows, 25);
    for (const Label& l : kLabels) {
      std::string text = l.text;
      EXPECT_EQ(CellsText(p, l.row, l.col, static_cast<int>(text.size())), text);
      if (colours >= 16) {
        EXPECT_EQ(p.At(l.col, l.row).fg, 11);  // yellow in the terminal's numbering
        EXPECT_NE(p.At(l.col, l.row).bg, 11);
      }
    }
  }
}

TEST(ChartSymbols, OnePixelLinesSurviveAndTheRestIsBackground) {
  GraphicsSurface s = SmallChart();
  SymbolPicture p = SymbolsOf(s.image, 80, 25, 16);
  // the diagonal: cell (40, 12) holds pixels 320..327 x 230..249
  const SymbolCell& mid = p.At(40, 12);
  EXPECT_FALSE(ShowsBackground(mid));
  EXPECT_TRUE(mid.fg == 10 || mid.bg == 10);
  // the dotted grid line at y 100 (row 5) shows in each of its cells away from the diagonal
  for (int col = 0; col < 70; ++col) {
    if (col >= 61 && col <= 64) continue;  // where the diagonal crosses it (x 492..517)
    const SymbolCell& c = p.At(col, 5);
    EXPECT_TRUE(!ShowsBackground(c) && (c.fg == 7 || c.bg == 7)) << col;
  }
  EXPECT_TRUE(ShowsBackground(p.At(5, 3)));
  EXPECT_TRUE(ShowsBackground(p.At(75, 20)));
}

TEST(Symbols, ALabelAboveItsValueKeepsARowOfItsOwn) {
  // a right-edge label: "Hoch" one font height (16 pixels) above its value; on 25 rows of
  // 19.2 pixels both would fall in one row
  GraphicsSurface s;
  StartGraphics(s, kAutomaticDriver);
  for (int y : {40, 47, 52}) {
    s.image.texts.clear();
    DrawText(s, 560, y, "137,04", HorizontalJustify::kLeft, VerticalJustify::kCenter);
    DrawText(s, 560, y - 16, "Hoch", HorizontalJustify::kLeft, VerticalJustify::kCenter);
    SymbolPicture p = SymbolsOf(s.image, 80, 25, 16);
    int value_row = -1, label_row = -1;
    for (int row = 0; row < 25; ++row) {
      if (CellsText(p, row, 70, 6) == "137,04") value_row = row;
      if (CellsText(p, row, 70, 4) == "Hoch") label_row = row;
    }
    EXPECT_NE(value_row, -1) << y;
    EXPECT_EQ(label_row, value_row - 1) << y;
  }
}

}  // namespace
}  // namespace zentar

namespace zentar {
namespace {

// Each set of characters draws the same line in its own repertoire, with the texts whole;
// without UTF-8 the umlauts of the texts become their vowels.
TEST(Symbols, EachSetDrawsTheLineInItsOwnCharacters) {
  GraphicsSurface s;
  StartGraphics(s, kAutomaticDriver);
  SetColour(s, 10);
  Line(s, 0, 479, 639, 0);
  SetColour(s, 15);
  DrawText(s, 0, 0, Utf8ToCp437("Relative Stärke"));
  struct Case {
    SymbolSet set;
    std::u32string repertoire;
    const char* title;
  } cases[] = {
      {SymbolSet::kBraille, U"", "Relative Stärke"},
      {SymbolSet::kHalfBlocks, U"\u2580\u2584\u2588", "Relative Stärke"},
      {SymbolSet::kAscii, U"'-_.|/\\:=#", "Relative Starke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.set));
    SymbolPicture p = SymbolsOf(s.image, 80, 25, 16, c.set);
    int lit = 0;
    for (int row = 1; row < 25; ++row)
      for (int col = 0; col < 80; ++col) {
        char32_t ch = p.At(col, row).ch;
        if (ch == U' ') continue;
        ++lit;
        EXPECT_EQ(p.At(col, row).fg, 10);
        if (c.set == SymbolSet::kBraille)
          EXPECT_TRUE(ch > U'\u2800' && ch <= U'\u28FF');
        else
          EXPECT_NE(c.repertoire.find(ch), std::u32string::npos) << static_cast<int>(ch);
        EXPECT_GT(DotsOf(ch, c.set), 0);
      }
    // the line crosses every row once or twice, and no more than two cells of each
    EXPECT_GE(lit, 24);
    EXPECT_LE(lit, 24 * 6);
    std::u32string title;
    for (int col = 0; col < 15; ++col) title += p.At(col, 0).ch;
    std::u32string want;
    for (const char* t = c.title; *t;) {  // the expected title, decoded from UTF-8
      unsigned char b = static_cast<unsigned char>(*t);
      if (b < 0x80) {
        want += b, ++t;
      } else {
        want += static_cast<char32_t>((b & 0x1F) << 6 | (t[1] & 0x3F)), t += 2;
      }
    }
    EXPECT_EQ(title, want);
  }
  EXPECT_EQ(SymbolSetOf(true, "xterm-256color"), SymbolSet::kBraille);
  EXPECT_EQ(SymbolSetOf(true, "linux"), SymbolSet::kHalfBlocks);
  EXPECT_EQ(SymbolSetOf(false, "xterm"), SymbolSet::kAscii);
}

}  // namespace
}  // namespace zentar
