// A picture for the graphics screen: indexed colour, one byte per pixel, with its palette and
// the texts drawn on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentar {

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
  bool operator==(const ImageText&) const = default;
};

struct GraphicsImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;   // width * height palette indices, row by row from the top left
  std::vector<Rgb> palette;      // up to 256 colours; an index past its end is black
  std::vector<ImageText> texts;  // in the order drawn

  // The palette index of pixel (x, y), both 0-based; the caller checks the range.
  uint8_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  Rgb ColourOf(uint8_t index) const { return index < palette.size() ? palette[index] : Rgb{}; }
};

}  // namespace zentar
