// A chart picture in character cells: lines as symbols, the texts drawn on the surface as
// real characters in the cells nearest to them.
#include <gtest/gtest.h>

#include <set>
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

namespace zentar {
namespace {

// A chart's labels at the right edge as RightLabel draws them: the value, "GD" beside it and
// the days below "GD", one font height lower, as one label; "Hoch" above its value.
void AverageLabel(GraphicsSurface& s, int y, const char* value, const char* days) {
  BeginTextGroup(s);
  DrawText(s, 561, y, value, HorizontalJustify::kLeft, VerticalJustify::kCenter);
  DrawText(s, 621, y, "GD", HorizontalJustify::kLeft, VerticalJustify::kCenter);
  DrawText(s, 621, y + 16, days, HorizontalJustify::kLeft, VerticalJustify::kCenter);
  EndTextGroup(s);
}

int RowOf(const SymbolPicture& p, int col, const std::string& text) {
  for (int row = 0; row < p.rows; ++row)
    if (CellsText(p, row, col, static_cast<int>(text.size())) == text) return row;
  return -1;
}

// The columns 70..79 of a row without blanks at either end.
std::string RightEdge(const SymbolPicture& p, int row) {
  std::string s = CellsText(p, row, 70, 10);
  std::size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// Rows of 19.2 pixels take a label of two font lines into one or two rows: wherever the
// labels fall, each stands whole, its days right below its "GD", and no text of another
// label beside a part of it; a label that finds no room is left out whole.
TEST(Symbols, ALabelStaysTogetherOrIsLeftOutTogether) {
  for (int y = 150; y < 190; ++y) {
    SCOPED_TRACE(y);
    GraphicsSurface s;
    StartGraphics(s, kAutomaticDriver);
    BeginTextGroup(s);
    DrawText(s, 561, y - 48, "103,50", HorizontalJustify::kLeft, VerticalJustify::kCenter);
    DrawText(s, 561, y - 64, "Hoch", HorizontalJustify::kLeft, VerticalJustify::kCenter);
    EndTextGroup(s);
    AverageLabel(s, y, "109,41", "200");
    AverageLabel(s, y + 32, "107,33", "100");
    for (SymbolSet set : {SymbolSet::kBraille, SymbolSet::kHalfBlocks, SymbolSet::kAscii}) {
      SCOPED_TRACE(static_cast<int>(set));
      SymbolPicture p = SymbolsOf(s.image, 80, 25, 16, set);
      const int hoch = RowOf(p, 70, "Hoch");
      ASSERT_NE(hoch, -1);
      EXPECT_EQ(RightEdge(p, hoch), "Hoch");
      EXPECT_EQ(RightEdge(p, hoch + 1), "103,50");
      int shown = 0;
      for (const char* value : {"109,41", "107,33"}) {
        const int row = RowOf(p, 70, value);
        if (row < 0) {
          // none of its parts either
          for (int r = 0; r < 25; ++r) EXPECT_EQ(RightEdge(p, r).find(value), std::string::npos);
          continue;
        }
        ++shown;
        std::string line = value;
        line += "  GD";
        EXPECT_EQ(RightEdge(p, row), line);
        EXPECT_EQ(RightEdge(p, row + 1), value[2] == '9' ? "200" : "100");
      }
      EXPECT_GE(shown, 1);
    }
  }
}

// Each label keeps its colour where the terminal has few, and a text in a colour the
// terminal lacks shows in the foreground rather than as blanks.
TEST(Symbols, TextsShowInEveryColourCount) {
  GraphicsSurface s;
  StartGraphics(s, kAutomaticDriver);
  struct Case {
    int colour;  // of the surface
    const char* text;
  } cases[] = {{1, "GD 200"}, {8, "GD 100"}, {14, "96,74"}, {4, "Tief"}};
  int y = 40;
  for (const Case& c : cases) {
    SetColour(s, c.colour);
    DrawText(s, 0, y, c.text);
    y += 96;
  }
  for (int colours : {0, 2, 8, 16, 256}) {
    SCOPED_TRACE(colours);
    for (SymbolSet set : {SymbolSet::kBraille, SymbolSet::kAscii}) {
      SymbolPicture p = SymbolsOf(s.image, 80, 25, colours, set);
      int row = 0;
      for (const Case& c : cases) {
        std::string text = c.text;
        row = RowOf(p, 0, text);
        EXPECT_NE(row, -1) << text;
        if (row >= 0) {
          EXPECT_NE(p.At(0, row).fg, p.At(0, row).bg) << text;
        }
      }
    }
  }
}

// The Linux console: 8 colours in 64 pairs, which the text screen takes all of. The picture
// takes the text screen's pairs then, in 16 colours (the bright ones bold) on 8 backgrounds,
// so that the series, its averages and the grid keep colours of their own.
TEST(Symbols, ATerminalWithoutPairsToSpareShowsTheChartInTheTextScreensPairs) {
  auto chart = [](int background) {
    GraphicsSurface s;
    StartGraphics(s, kAutomaticDriver);
    SetColour(s, background);
    SetFillColour(s, background);
    Bar(s, 0, 0, 639, 479);
    SetPixelKind(s, kPixelGrid);
    SetLineStyle(s, LineStyle::kDotted);
    SetColour(s, 7);
    Line(s, 0, 100, 639, 100);
    SetLineStyle(s, LineStyle::kSolid);
    SetPixelKind(s, kPixelPrice);
    SetColour(s, 15);
    Line(s, 0, 300, 639, 300);
    SetPixelKind(s, kPixelLine);
    SetColour(s, 3);
    Line(s, 0, 400, 639, 400);
    SetColour(s, 10);
    Line(s, 0, 200, 639, 200);
    return s;
  };
  struct Case {
    int background;
    int terminal_colours, own_pairs;
    bool wide;
    int colours;
    bool text_pairs;
  } cases[] = {
      {0, 8, 64 - 257, false, 16, true},       // TERM=linux
      {15, 8, 64 - 257, false, 8, true},       // a bright background: 8 only
      {0, 256, 32767 - 257, true, 16, false},  // 16 colours of the palette, pairs of its own
      {0, 256, 2, true, 16, true},             // too few pairs of its own
      {0, 0, 0, false, 0, false},              // no colours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background * 1000 + c.terminal_colours);
    GraphicsSurface s = chart(c.background);
    TerminalSymbols t = SymbolsForTerminal(s.image, 80, 25, SymbolSet::kAscii, c.terminal_colours,
                                           c.own_pairs, c.wide);
    EXPECT_EQ(t.colours, c.colours);
    EXPECT_EQ(t.text_pairs, c.text_pairs);
    EXPECT_EQ(t.own_pairs.empty(), c.text_pairs || c.colours == 0);
    if (c.colours == 0) continue;
    std::set<int> backgrounds;
    for (const SymbolCell& cell : t.picture.cells) backgrounds.insert(cell.bg);
    if (!c.wide) {
      EXPECT_LT(*backgrounds.rbegin(), 8);
    }
    if (c.colours < 16) continue;
    const int grid = t.picture.At(10, 5).fg, price = t.picture.At(10, 15).fg,
              cyan = t.picture.At(10, 20).fg, green = t.picture.At(10, 10).fg;
    EXPECT_EQ((std::set<int>{grid, price, cyan, green}.size()), 4u)
        << grid << " " << price << " " << cyan << " " << green;
  }
}

}  // namespace
}  // namespace zentar
