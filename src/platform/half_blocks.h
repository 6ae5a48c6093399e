// A graphics image as character cells: each cell is an upper half block whose foreground is
// the upper pixel and whose background is the lower one, in the terminal's own colours.
#pragma once

#include <vector>

#include "platform/graphics_image.h"

namespace zentar {

// The colour a terminal shows for a colour number, for terminals with 8, 16 or 256 colours.
// Numbers 0..15 are taken to look like the PC's 16 colours (the text screen relies on that as
// well); 16..255 are the usual 6 x 6 x 6 colour cube and the 24 greys.
Rgb TerminalColourRgb(int colour);

// The nearest of the first `colours` terminal colours to c (ties go to the lower number).
int NearestTerminalColour(Rgb c, int colours);

struct HalfBlockCell {
  int upper = 0;  // terminal colour numbers
  int lower = 0;
};

struct HalfBlockPicture {
  int cols = 0;
  int rows = 0;
  std::vector<HalfBlockCell> cells;  // row by row
  int background = 0;                // terminal colour of the image's most common colour

  const HalfBlockCell& At(int col, int row) const {
    return cells[static_cast<std::size_t>(row * cols + col)];
  }
};

// The image shrunk (never enlarged) to fit max_cols x max_rows cells, two pixels to a cell
// vertically, keeping its proportions. Where several pixels meet in one, a colour other than
// the image's most common one (its background) wins, so that the thin lines of a chart
// survive the shrinking. An odd last pixel row gets the background below it.
HalfBlockPicture HalfBlocksOf(const GraphicsImage& image, int max_cols, int max_rows, int colours);

}  // namespace zentar
