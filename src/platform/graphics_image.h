// A picture for the graphics screen: indexed colour, one byte per pixel, with its palette and
// the texts drawn on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentar {

// What a pixel was drawn as, for a terminal that shows the picture in character cells: lines
// of data become dots that win their cell, grid lines only light, empty cells, texts stand as
// characters. The PNG file and the pixel images do not know of it.
enum PixelKind : uint8_t {
  kPixelPlain = 0,  // background, fills, and whatever is not said otherwise
  kPixelLine = 1,   // lines of data: moving averages, daily bars, marks, drawn trend lines
  kPixelPrice = 2,  // the line of a series itself: the price line, an indicator's line
  kPixelAxis = 3,   // axes, ticks, and the texts that belong to them (title, axis labels)
  kPixelGrid = 4,   // grid lines
  kPixelText = 5,   // the pixels of a text
};
// Toggled by every exclusive-or pixel (cursor lines), whatever kind lies beneath.
constexpr uint8_t kPixelXor = 0x80;

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// A text drawn on the picture, kept so that a terminal that shows the picture in character
// cells can put the text there as real characters. The box is in pixels of the picture.
struct ImageText {
  int x = 0;  // top left pixel of the text's box
  int y = 0;
  int width = 0;
  int height = 0;
  uint8_t colour = 0;  // palette index
  std::string text;    // code page 437
  // The edge that stays in place when the text is set in cells narrower or wider than the
  // font: 0 left, 1 centre, 2 right (the justification it was drawn with).
  uint8_t anchor = 0;
  // kPixelAxis: an axis label or title, which stands on the row of its line or not at all;
  // other texts (labels at the right edge) may move to a free row nearby.
  uint8_t kind = kPixelLine;
  // Texts of one label (a value with its name and days) share a number other than 0: set in
  // cells they move together, or are left out together.
  uint16_t group = 0;
  // The same text in the same place and colour (how it is to be set in cells aside).
  bool operator==(const ImageText& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height && colour == o.colour &&
           text == o.text;
  }
};

struct GraphicsImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;   // width * height palette indices, row by row from the top left
  std::vector<Rgb> palette;      // up to 256 colours; an index past its end is black
  std::vector<ImageText> texts;  // in the order drawn
  // PixelKind of each pixel, like pixels; empty: all plain.
  std::vector<uint8_t> kinds;
  // The enlarged characters drawn as symbols (columns of x and o), as texts of one character:
  // in cells they stand as that character in the cell of their centre.
  std::vector<ImageText> symbols;
  // The y of the top of every panel after the first (stacked charts): in cells a rule runs
  // there.
  std::vector<int> panel_tops;

  // The palette index of pixel (x, y), both 0-based; the caller checks the range.
  uint8_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  Rgb ColourOf(uint8_t index) const { return index < palette.size() ? palette[index] : Rgb{}; }
  uint8_t KindAt(int x, int y) const {
    return kinds.empty() ? static_cast<uint8_t>(kPixelPlain)
                         : kinds[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)];
  }
};

}  // namespace zentar
