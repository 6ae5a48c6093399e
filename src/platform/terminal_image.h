// Graphics images on a terminal: which way the terminal can show them, the picture drawn for
// the cell grid (dots of braille, half blocks or ASCII, with the image's texts as real
// characters), and the bytes of a sixel, kitty or iTerm2 image (through libchafa).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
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

// The characters a cell picture is drawn with: braille (2 x 4 dots a cell), half blocks (1 x 2)
// or ASCII (2 x 3 dots a cell, each cell the nearest of a few characters), for terminals
// whose locale has no UTF-8.
enum class SymbolSet : uint8_t { kBraille, kHalfBlocks, kAscii };

// The set for a terminal: braille in a UTF-8 locale, half blocks on the Linux console (whose
// fonts have no braille), ASCII without UTF-8.
SymbolSet SymbolSetOf(bool utf8_locale, std::string_view term);

// The image drawn for cols x rows cells in the terminal's first `colours` colours (256, 16 or
// 8; fewer: foreground and background only). Each cell is a grid of dots over the image's
// pixels; a dot is lit by the lines drawn through it, by what they are (the image's pixel
// kinds): the line of a series wins its cell's colour over moving averages and marks, those
// over the axes, and a cell with nothing but grid shows a dotted line in a dim colour, one
// dot of it a cell. Each text stands as characters in the row of its vertical centre, from
// the column of its anchored edge, in its colour (with fewer colours than it needs, in the
// foreground); a text that finds its cells taken by an earlier one moves to the nearest free
// row up to three away, except the axis texts, which stay on the row of their line or are
// left out. The texts of one label (ImageText::group) move together, each in the label's
// columns, or are left out together; within it a text that meets an earlier one of it moves
// on away from the label's first. Where a panel begins, its row is ruled across its free
// cells.
SymbolPicture SymbolsOf(const GraphicsImage& image, int cols, int rows, int colours,
                        SymbolSet set = SymbolSet::kBraille);

// A cell picture with the colour pairs a terminal shows it in. The picture takes pairs of
// its own (own_pairs of them free) in as many colours as the terminal has, fewer when they do
// not suffice; at last it takes the text screen's fixed pairs, which every terminal with
// colours has: 16 foregrounds on 16 backgrounds (wide_text_pairs), else on 8, the bright
// foregrounds bold (as on the Linux console). Without colours (terminal_colours 0):
// foreground and background only.
struct TerminalSymbols {
  SymbolPicture picture;
  int colours = 0;                               // drawn in the terminal's first `colours`; 0: none
  bool text_pairs = false;                       // in the text screen's pairs
  std::map<std::pair<int, int>, int> own_pairs;  // foreground and background: pair 0, 1, ...
};
TerminalSymbols SymbolsForTerminal(const GraphicsImage& image, int cols, int rows, SymbolSet set,
                                   int terminal_colours, int own_pairs, bool wide_text_pairs);

// The number of lit dots of a cell's character in its set (0 for texts and blanks), for the
// tests and the benchmarks that read a picture back.
int DotsOf(char32_t ch, SymbolSet set);

// The image as a sixel, kitty or iTerm2 image as large as fits into max_cols x max_rows cells
// with its proportions, for a terminal whose cells are cell_width x cell_height pixels; to be
// written at the cursor.
std::string PixelImageBytes(const GraphicsImage& image, ImageMode mode, int max_cols, int max_rows,
                            int cell_width, int cell_height);

}  // namespace zentar
