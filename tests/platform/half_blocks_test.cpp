// Graphics images as half-block cells: shrinking to the terminal, the terminal's colours.
#include "platform/half_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentar {
namespace {

// The PC's 16 colours, in the PC's order (blue is 1, red 4).
const std::vector<Rgb> kPcPalette = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};

int Hex(char c) {
  return c <= '9' ? c - '0' : c - 'a' + 10;
}

// An image drawn as rows of hex digits, each a PC colour.
GraphicsImage ImageOf(const std::vector<std::string>& rows) {
  GraphicsImage image;
  image.height = static_cast<int>(rows.size());
  image.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const std::string& row : rows)
    for (char c : row) image.pixels.push_back(static_cast<uint8_t>(Hex(c)));
  image.palette = kPcPalette;
  return image;
}

GraphicsImage FilledImage(int width, int height) {
  GraphicsImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width * height), 1);
  image.palette = kPcPalette;
  return image;
}

// The picture as pixel rows of terminal colours in hex: upper halves, then lower halves.
std::vector<std::string> PixelRows(const HalfBlockPicture& p) {
  std::vector<std::string> rows;
  for (int r = 0; r < p.rows; ++r) {
    std::string upper, lower;
    for (int c = 0; c < p.cols; ++c) {
      upper += "0123456789abcdef"[p.At(c, r).upper & 15];
      lower += "0123456789abcdef"[p.At(c, r).lower & 15];
    }
    rows.push_back(upper);
    rows.push_back(lower);
  }
  return rows;
}

TEST(HalfBlocks, ShrinkingAndColours) {
  struct Case {
    const char* what;
    GraphicsImage image;
    int max_cols, max_rows;
    int cols, rows;
    std::vector<std::string> pixels;  // empty: only the size is checked
  } cases[] = {
      {"fits: shown as it is, PC colours in terminal order",
       ImageOf({"0123", "4567", "89ab", "cdef"}),
       80,
       25,
       4,
       2,
       {"0426", "1537", "8cae", "9dbf"}},
      {"odd height: the background below the last row",
       ImageOf({"11", "11", "12"}),
       80,
       25,
       2,
       2,
       {"44", "44", "42", "44"}},
      {"shrunk: thin lines survive, a tie goes to the lower colour",
       ImageOf({"00040000", "00040000", "22242222", "00000000"}),
       4,
       1,
       4,
       1,
       {"0100", "2222"}},
      {"the background is the most common colour, not black",
       ImageOf({"ffff", "0fff"}),
       2,
       1,
       2,
       1,
       {"0f", "ff"}},
      {"a chart screen on 80 x 24 keeps its proportions", FilledImage(640, 480), 80, 24, 64, 24},
      {"a wide image is limited by the columns", FilledImage(100, 10), 10, 10, 10, 1},
      {"a small image is not enlarged", FilledImage(3, 3), 80, 25, 3, 2},
      {"a one-pixel sliver stays one pixel", FilledImage(1000, 1), 10, 10, 10, 1},
      {"no image", GraphicsImage{}, 80, 25, 0, 0},
      {"no room", FilledImage(4, 4), 0, 25, 0, 0},
  };
  for (const Case& c : cases) {
    HalfBlockPicture p = HalfBlocksOf(c.image, c.max_cols, c.max_rows, 16);
    EXPECT_EQ(p.cols, c.cols) << c.what;
    EXPECT_EQ(p.rows, c.rows) << c.what;
    EXPECT_EQ(p.cells.size(), static_cast<std::size_t>(c.cols * c.rows)) << c.what;
    if (!c.pixels.empty()) {
      EXPECT_EQ(PixelRows(p), c.pixels) << c.what;
    }
  }
}

TEST(HalfBlocks, NearestTerminalColour) {
  struct Case {
    Rgb colour;
    int colours;
    int expect;
  } cases[] = {
      {{0, 0, 170}, 16, 4},         // PC blue is terminal blue
      {{170, 85, 0}, 8, 3},         // brown
      {{0, 0, 170}, 256, 4},        // exact in the first 16: the lower number
      {{170, 170, 170}, 16, 7},     // light grey
      {{255, 255, 255}, 8, 7},      // no bright colours: light grey
      {{255, 255, 255}, 16, 15},    //
      {{255, 0, 0}, 16, 1},         // nearer to dark red than to light red
      {{255, 0, 0}, 256, 196},      // the colour cube
      {{95, 135, 175}, 256, 67},    //
      {{128, 128, 128}, 16, 7},     //
      {{128, 128, 128}, 256, 244},  // the greys
      {{1, 2, 3}, 1, 0},            // one colour: always black
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestTerminalColour(c.colour, c.colours), c.expect)
        << int{c.colour.r} << "," << int{c.colour.g} << "," << int{c.colour.b} << " of "
        << c.colours;
  }
  // every terminal colour finds itself (or the lower number showing the same colour)
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(TerminalColourRgb(NearestTerminalColour(TerminalColourRgb(i), 256)),
              TerminalColourRgb(i))
        << i;
}

TEST(HalfBlocks, IndexPastThePaletteIsBlack) {
  GraphicsImage image = ImageOf({"12", "12"});
  image.palette.resize(2);  // black and blue only: green is missing
  HalfBlockPicture p = HalfBlocksOf(image, 80, 25, 16);
  EXPECT_EQ(PixelRows(p), (std::vector<std::string>{"40", "40"}));
}

}  // namespace
}  // namespace zentar
