// Graphics images on a terminal through libchafa: which way the terminal can show them, the
// picture in Unicode symbols with the image's texts as real characters, and the bytes of a
// sixel, kitty or iTerm2 image.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/graphics_image.h"

namespace zentar {

// What the environment says about the terminal.
struct TerminalTraits {
  std::string term;           // TERM
  std::string term_program;   // TERM_PROGRAM
  std::string lc_terminal;    // LC_TERMINAL (set by iTerm2, also through ssh)
  bool kitty_window = false;  // KITTY_WINDOW_ID is set
  bool multiplexer = false;   // TMUX or STY is set: images do not get through
};
TerminalTraits TerminalTraitsFromEnvironment();

// The mode the environment alone decides; kAutomatic when the terminal has to be asked whether
// it knows sixels (the primary device attributes).
ImageMode ImageModeOfTerminal(const TerminalTraits& traits);

// The primary device attributes query, and its answer ESC [ ? Ps ; ... c taken out of the
// bytes read from the terminal (keys typed meanwhile stay in input, in order). False while no
// whole answer is there.
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
bool TakeDeviceAttributes(std::string& input, std::string& answer);
// Whether an answer lists attribute 4 (sixel graphics).
bool AnswerHasSixel(std::string_view answer);

struct SymbolCell {
  char32_t ch = U' ';
  int fg = 7;  // terminal colour numbers
  int bg = 0;
  bool operator==(const SymbolCell&) const = default;
};

struct SymbolPicture {
  int cols = 0;
  int rows = 0;
  std::vector<SymbolCell> cells;  // row by row
  const SymbolCell& At(int col, int row) const {
    return cells[static_cast<std::size_t>(row * cols + col)];
  }
};

// The image stretched over cols x rows cells in symbols of the terminal's first `colours`
// colours (256, 16 or 8; fewer: foreground and background only). Then each of the image's
// texts in the row nearest to its vertical centre, starting in the column of its first
// character's centre (moved left when it would leave the picture).
SymbolPicture SymbolsOf(const GraphicsImage& image, int cols, int rows, int colours);

// The image as a sixel, kitty or iTerm2 image as large as fits into max_cols x max_rows cells
// with its proportions, for a terminal whose cells are cell_width x cell_height pixels; to be
// written at the cursor.
std::string PixelImageBytes(const GraphicsImage& image, ImageMode mode, int max_cols, int max_rows,
                            int cell_width, int cell_height);

}  // namespace zentar
