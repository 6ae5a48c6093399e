/*
 * Shrinks a palette image to a grid of character cells, each holding two pixels one above the
 * other as terminal colour numbers. HalfBlocksOf first settles the size in pixels, then maps the
 * whole palette to terminal colours once, and at last picks one palette index for the block of
 * source pixels behind each shown pixel. The choice is made among palette indices, before the
 * mapping, so two indices that end up as the same terminal colour are still counted apart.
 */
#include "platform/half_blocks.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zentar {

namespace {

// The PC's 16 colours in terminal order (red is 1, blue 4).
constexpr Rgb kTerminalBasic[16] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                                    {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                                    {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                                    {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The squared distance is enough, as it is only compared; its largest value, 3 * 255 * 255 =
// 195075, fits an int.
int Distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// The size the image is shown at, in pixels: as it is when it fits, else shrunk to fit.
void FitInto(int width, int height, int max_width, int max_height, int& out_width,
             int& out_height) {
  out_width = width;
  out_height = height;
  if (width <= max_width && height <= max_height) return;
  // Compares the proportions by cross multiplication, without fractions, to find the side that
  // limits the size. For 640 x 350 into 80 x 50, 32000 >= 28000, so the width becomes 80 and the
  // height 28000 / 640 = 43.
  if (static_cast<long>(width) * max_height >= static_cast<long>(height) * max_width) {
    out_width = max_width;
    out_height = static_cast<int>(static_cast<long>(height) * max_width / width);
  } else {
    out_height = max_height;
    out_width = static_cast<int>(static_cast<long>(width) * max_height / height);
  }
  // A very flat or narrow image could round to 0: 1000 x 2 into 80 x 50 gives a height of 160 /
  // 1000 = 0. The callers divide by these sizes.
  out_width = std::max(out_width, 1);
  out_height = std::max(out_height, 1);
}

uint8_t MostCommonIndex(const GraphicsImage& image) {
  std::array<long, 256> counts{};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) ++counts[image.At(x, y)];
  // max_element returns the first maximum, so on a tie the lower index wins.
  return static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// The colour of the pixels [x0, x1) x [y0, y1) shown as one: the most frequent one other
// than the background, or the background when there is no other.
uint8_t BlockIndex(const GraphicsImage& image, int x0, int x1, int y0, int y1, uint8_t background) {
  std::array<int, 256> counts{};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++counts[image.At(x, y)];
  // With its count cleared, the background loses to even a single pixel of another colour.
  counts[background] = 0;
  auto best = std::max_element(counts.begin(), counts.end());
  return *best == 0 ? background : static_cast<uint8_t>(best - counts.begin());
}

}  // namespace

Rgb TerminalColourRgb(int colour) {
  if (colour < 0 || colour > 255) return {};
  if (colour < 16) return kTerminalBasic[colour];
  if (colour < 232) {
    int n = colour - 16;
    // The number is read as three base 6 digits, red first. Colour 110 gives n = 94 and the digits
    // 2, 3, 4, so the levels 135, 175, 215.
    return {kCubeLevels[n / 36], kCubeLevels[n / 6 % 6], kCubeLevels[n % 6]};
  }
  // The greys run from 8 for colour 232 to 238 for colour 255.
  auto grey = static_cast<uint8_t>(8 + 10 * (colour - 232));
  return {grey, grey, grey};
}

int NearestTerminalColour(Rgb c, int colours) {
  colours = std::clamp(colours, 1, 256);
  int best = 0, best_distance = Distance(c, TerminalColourRgb(0));
  // An exact match ends the search early, since no later colour could be nearer.
  for (int i = 1; i < colours && best_distance > 0; ++i) {
    int d = Distance(c, TerminalColourRgb(i));
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

HalfBlockPicture HalfBlocksOf(const GraphicsImage& image, int max_cols, int max_rows, int colours) {
  HalfBlockPicture picture;
  if (image.width <= 0 || image.height <= 0 || max_cols <= 0 || max_rows <= 0 ||
      image.pixels.size() <
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return picture;
  int width = 0, height = 0;
  // The height limit is in pixels, two to each row of cells.
  FitInto(image.width, image.height, max_cols, 2 * max_rows, width, height);

  std::array<int, 256> terminal_colour;
  for (int i = 0; i < 256; ++i)
    terminal_colour[static_cast<std::size_t>(i)] =
        NearestTerminalColour(image.ColourOf(static_cast<uint8_t>(i)), colours);
  uint8_t background = MostCommonIndex(image);
  picture.background = terminal_colour[background];

  // pixel (x, y) of the shrunk image in terminal colours
  auto pixel = [&](int x, int y) {
    // Each block ends where the next one begins, so no source pixel is skipped or counted twice.
    // From 640 to 80 columns, column 3 covers the pixels 24 to 31.
    int x0 = static_cast<int>(static_cast<long>(x) * image.width / width);
    int x1 = static_cast<int>(static_cast<long>(x + 1) * image.width / width);
    int y0 = static_cast<int>(static_cast<long>(y) * image.height / height);
    int y1 = static_cast<int>(static_cast<long>(y + 1) * image.height / height);
    return terminal_colour[BlockIndex(image, x0, std::max(x1, x0 + 1), y0, std::max(y1, y0 + 1),
                                      background)];
  };
  picture.cols = width;
  // Rounds up so that an odd last pixel row gets a cell row: 43 pixels make 22 rows.
  picture.rows = (height + 1) / 2;
  picture.cells.resize(static_cast<std::size_t>(picture.cols * picture.rows));
  for (int row = 0; row < picture.rows; ++row)
    for (int col = 0; col < picture.cols; ++col) {
      HalfBlockCell& cell = picture.cells[static_cast<std::size_t>(row * picture.cols + col)];
      cell.upper = pixel(col, 2 * row);
      cell.lower = 2 * row + 1 < height ? pixel(col, 2 * row + 1) : picture.background;
    }
  return picture;
}

}  // namespace zentar
