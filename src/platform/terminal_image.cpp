#include "platform/terminal_image.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/cp437.h"
#include "platform/half_blocks.h"

namespace zentar {

namespace {

// An unset variable and an empty one both give "", so the traits can be compared without a null
// check. Where mere presence counts, getenv is asked directly.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// On a tie the lowest index wins, as max_element returns the first maximum. SymbolsOf treats the
// result as the background.
uint8_t MostCommonIndex(const GraphicsImage& image) {
  std::array<long, 256> counts{};
  for (uint8_t p : image.pixels) ++counts[p];
  return static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// Four bytes a pixel in the order red, green, blue, alpha, with alpha fully opaque, as the pixel
// type given to chafa expects.
std::vector<uint8_t> Rgba(const GraphicsImage& image) {
  std::vector<uint8_t> rgba(image.pixels.size() * 4);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    Rgb c = image.ColourOf(image.pixels[i]);
    rgba[4 * i] = c.r, rgba[4 * i + 1] = c.g, rgba[4 * i + 2] = c.b, rgba[4 * i + 3] = 255;
  }
  return rgba;
}

// Has to hold before pixels are read or the image's sides are used as divisors. Surplus pixels are
// accepted.
bool Valid(const GraphicsImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() >= static_cast<std::size_t>(image.width) * image.height;
}

// Owns one reference to each chafa object and drops it on every way out of the function. Null
// members are skipped, so a pixel image can do without a symbol map. A copy would release the
// references twice, so keep it a plain local.
struct Canvas {
  ChafaSymbolMap* map = nullptr;
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  ~Canvas() {
    if (canvas) chafa_canvas_unref(canvas);
    if (config) chafa_canvas_config_unref(config);
    if (map) chafa_symbol_map_unref(map);
  }
};

}  // namespace

TerminalTraits TerminalTraitsFromEnvironment() {
  TerminalTraits t;
  t.term = Env("TERM");
  t.term_program = Env("TERM_PROGRAM");
  t.lc_terminal = Env("LC_TERMINAL");
  t.kitty_window = std::getenv("KITTY_WINDOW_ID") != nullptr;
  t.multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr;
  return t;
}

ImageMode ImageModeOfTerminal(const TerminalTraits& t) {
  // Must come before the tests below: variables such as KITTY_WINDOW_ID are inherited by programs
  // inside tmux or screen, where the image would not get through. The prefixes also catch names
  // like "screen.xterm-256color".
  if (t.multiplexer || StartsWith(t.term, "screen") || StartsWith(t.term, "tmux") ||
      t.term == "linux" || t.term == "dumb" || t.term.empty())
    return ImageMode::kSymbols;
  if (t.kitty_window || t.term == "xterm-kitty" || t.term_program == "ghostty")
    return ImageMode::kKitty;
  if (t.term_program == "iTerm.app" || t.lc_terminal == "iTerm2" || t.term_program == "WezTerm")
    return ImageMode::kIterm2;
  return ImageMode::kAutomatic;
}

bool TakeDeviceAttributes(std::string& input, std::string& answer) {
  for (std::size_t start = input.find("\x1b[?"); start != std::string::npos;
       start = input.find("\x1b[?", start + 1)) {
    std::size_t i = start + 3;
    while (i < input.size() &&
           (std::isdigit(static_cast<unsigned char>(input[i])) || input[i] == ';'))
      ++i;
    if (i < input.size() && input[i] == 'c') {
      answer = input.substr(start, i + 1 - start);
      input.erase(start, i + 1 - start);
      return true;
    }
  }
  return false;
}

bool AnswerHasSixel(std::string_view answer) {
  // The prefix test comes first so that back() never sees an empty view. Passing both tests means
  // at least four characters, so size() - 4 below cannot wrap around.
  if (!StartsWith(answer, "\x1b[?") || answer.back() != 'c') return false;
  std::string_view params = answer.substr(3, answer.size() - 4);
  // the first number is the terminal class; the attributes follow
  std::size_t semi = params.find(';');
  // Each round drops one number with its semicolon and compares the next as a whole, so "14" or
  // "42" does not count as 4. For "62;4;22" the 62 is dropped and the 4 matches.
  while (semi != std::string_view::npos) {
    params.remove_prefix(semi + 1);
    semi = params.find(';');
    if (params.substr(0, semi) == "4") return true;
  }
  return false;
}

namespace {

struct DotGeometry {
  int w, h;  // dots a cell across and down
};

DotGeometry GeometryOf(SymbolSet set) {
  switch (set) {
    case SymbolSet::kHalfBlocks:
      return {1, 2};
    case SymbolSet::kAscii:
      return {2, 3};
    case SymbolSet::kBraille:
      break;
  }
  return {2, 4};
}

// The bits of the braille dots by row and column of the cell.
constexpr uint8_t kBrailleBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// ASCII characters by the dots they stand for: 2 x 3, bit row * 2 + column. A cell takes the
// nearest one (the fewest dots different; the first of equals).
struct AsciiShape {
  char ch;
  uint8_t mask;
};
constexpr AsciiShape kAsciiShapes[] = {
    {' ', 0b000000}, {'\'', 0b000011}, {'\'', 0b000001}, {'\'', 0b000010}, {'-', 0b001100},
    {'-', 0b000100}, {'-', 0b001000},  {'_', 0b110000},  {'.', 0b010000},  {'.', 0b100000},
    {'|', 0b010101}, {'|', 0b101010},  {'/', 0b011110},  {'/', 0b010010},  {'/', 0b011010},
    {'/', 0b010110}, {'\\', 0b101101}, {'\\', 0b100001}, {'\\', 0b100101}, {'\\', 0b101001},
    {':', 0b010001}, {':', 0b100010},  {'=', 0b110011},  {'#', 0b111111}};

const std::array<char, 64>& AsciiOfMask() {
  static const std::array<char, 64> table = [] {
    std::array<char, 64> t{};
    for (int mask = 0; mask < 64; ++mask) {
      int best = 99;
      for (const AsciiShape& a : kAsciiShapes) {
        int d = __builtin_popcount(static_cast<unsigned>(mask ^ a.mask));
        if (d < best) best = d, t[static_cast<std::size_t>(mask)] = a.ch;
      }
    }
    return t;
  }();
  return table;
}

// The character of a cell's lit dots (bit row * w + column).
char32_t CharOfDots(unsigned mask, SymbolSet set) {
  switch (set) {
    case SymbolSet::kBraille: {
      unsigned bits = 0;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
          if (mask & (1u << (r * 2 + c))) bits |= kBrailleBit[r][c];
      return bits ? U'\u2800' + bits : U' ';
    }
    case SymbolSet::kHalfBlocks:
      return mask == 3 ? U'\u2588' : mask == 1 ? U'\u2580' : mask == 2 ? U'\u2584' : U' ';
    case SymbolSet::kAscii:
      return static_cast<char32_t>(AsciiOfMask()[mask & 63]);
  }
  return U' ';
}

// How strongly a pixel claims its dot and its cell's colour; 0: not at all.
enum DotClass : uint8_t { kNoDot, kGridDot, kAxisDot, kLineDot, kPriceDot, kXorDot };

DotClass ClassOf(uint8_t kind) {
  if (kind & kPixelXor) return kXorDot;
  switch (kind) {
    case kPixelText:
      return kNoDot;
    case kPixelGrid:
      return kGridDot;
    case kPixelAxis:
      return kAxisDot;
    case kPixelPrice:
      return kPriceDot;
    default:
      return kLineDot;
  }
}

// What the pixels of one cell left there.
struct CellDots {
  unsigned mask = 0;       // lit dots of lines and axes
  uint8_t top = kNoDot;    // the strongest class among them
  uint8_t grid_rows = 0;   // dot rows with a horizontal grid line
  uint8_t grid_cols = 0;   // dot columns with a vertical one
  bool series = false;     // a series' line passes, though its dots may lie elsewhere
  uint8_t colour[4] = {};  // the colours of the strongest class, with their pixel counts
  uint16_t count[4] = {};
  void Add(DotClass c, uint8_t p) {
    if (c < top) return;
    if (c > top) {
      top = c;
      std::fill(std::begin(count), std::end(count), uint16_t{0});
    }
    for (int i = 0; i < 4; ++i) {
      if (count[i] && colour[i] == p) {
        ++count[i];
        return;
      }
      if (!count[i]) {
        colour[i] = p;
        count[i] = 1;
        return;
      }
    }
  }
  uint8_t Colour() const {
    int best = 0;
    for (int i = 1; i < 4; ++i)
      if (count[i] > count[best]) best = i;
    return colour[best];
  }
};

// A character for a terminal without UTF-8: umlauts as their vowel, other letters beyond
// ASCII as "?".
char32_t AsciiOf(char32_t ch) {
  if (ch < 0x7F) return ch;
  switch (ch) {
    case U'ä':
      return U'a';
    case U'ö':
      return U'o';
    case U'ü':
      return U'u';
    case U'Ä':
      return U'A';
    case U'Ö':
      return U'O';
    case U'Ü':
      return U'U';
    case U'ß':
      return U's';
    default:
      return U'?';
  }
}

}  // namespace

SymbolSet SymbolSetOf(bool utf8_locale, std::string_view term) {
  if (!utf8_locale) return SymbolSet::kAscii;
  return term == "linux" ? SymbolSet::kHalfBlocks : SymbolSet::kBraille;
}

int DotsOf(char32_t ch, SymbolSet set) {
  switch (set) {
    case SymbolSet::kBraille:
      return ch >= U'\u2800' && ch <= U'\u28FF' ? __builtin_popcount(ch - U'\u2800') : 0;
    case SymbolSet::kHalfBlocks:
      return ch == U'\u2588' ? 2 : ch == U'\u2580' || ch == U'\u2584' ? 1 : 0;
    case SymbolSet::kAscii:
      for (const AsciiShape& a : kAsciiShapes)
        if (static_cast<char32_t>(a.ch) == ch) return __builtin_popcount(a.mask);
      return 0;
  }
  return 0;
}

namespace {

// Where the pixels of an image fall among the cells of a picture and their dots.
struct DotLayout {
  const GraphicsImage& image;
  DotGeometry g;
  int cols, rows;
  int dots_w, dots_h;
  std::vector<int> dot_x, dot_y;  // the dot each pixel column and row falls in

  DotLayout(const GraphicsImage& im, int c, int r, SymbolSet set)
      : image(im), g(GeometryOf(set)), cols(c), rows(r), dots_w(c * g.w), dots_h(r * g.h) {
    // the dot each pixel falls in, by the pixel's centre
    dot_x.resize(static_cast<std::size_t>(image.width));
    dot_y.resize(static_cast<std::size_t>(image.height));
    for (int x = 0; x < image.width; ++x)
      dot_x[static_cast<std::size_t>(x)] =
          static_cast<int>((2L * x + 1) * dots_w / (2L * image.width));
    for (int y = 0; y < image.height; ++y)
      dot_y[static_cast<std::size_t>(y)] =
          static_cast<int>((2L * y + 1) * dots_h / (2L * image.height));
  }
};

// A series' line in one dot column: its pixels there, of one panel and colour.
struct LineColumn {
  uint8_t panel, colour;
  long sum;  // of the dot rows of its pixels
  int count;
  int lo, hi;  // the highest and lowest of them
};

// The dots of an image's pixels, cell by cell, before the characters are chosen.
struct DotCells {
  std::vector<CellDots> cells;
  std::vector<std::vector<LineColumn>> line_columns;  // by dot column
  std::array<int, 256> xor_count{};                   // exclusive-or pixels by colour
};

void LightDot(DotCells& dots, const DotLayout& l, int dx, int dy, DotClass c, uint8_t p) {
  CellDots& cell = dots.cells[static_cast<std::size_t>(dy / l.g.h) * l.cols + dx / l.g.w];
  cell.mask |= 1u << (dy % l.g.h * l.g.w + dx % l.g.w);
  cell.Add(c, p);
}

// A pixel of a series' own line: gathered in its dot column for JoinSeriesLines.
void GatherLinePixel(DotCells& dots, const DotLayout& l, uint8_t panel, uint8_t p, int dx, int dy) {
  std::vector<LineColumn>& at = dots.line_columns[static_cast<std::size_t>(dx)];
  auto it = std::find_if(at.begin(), at.end(),
                         [&](const LineColumn& c) { return c.panel == panel && c.colour == p; });
  if (it == at.end()) at.push_back({panel, p, 0, 0, dy, dy}), it = at.end() - 1;
  it->sum += dy;
  ++it->count;
  it->lo = std::min(it->lo, dy);
  it->hi = std::max(it->hi, dy);
  dots.cells[static_cast<std::size_t>(dy / l.g.h) * l.cols + dx / l.g.w].series = true;
}

// A pixel of a dotted grid line: which way the line runs, its next pixels beside or above
// and below.
void GatherGridPixel(CellDots& cell, const DotLayout& l, uint8_t background_index, int x, int y,
                     int dx, int ry) {
  const GraphicsImage& image = l.image;
  auto is_grid = [&](int gx, int gy) {
    if (gx < 0 || gy < 0 || gx >= image.width || gy >= image.height) return false;
    std::size_t i = static_cast<std::size_t>(gy) * image.width + gx;
    return image.kinds[i] == kPixelGrid && image.pixels[i] != background_index;
  };
  if (is_grid(x - 1, y) || is_grid(x + 1, y) || is_grid(x - 2, y) || is_grid(x + 2, y))
    cell.grid_rows |= static_cast<uint8_t>(1u << ry);
  if (is_grid(x, y - 1) || is_grid(x, y + 1) || is_grid(x, y - 2) || is_grid(x, y + 2))
    cell.grid_cols |= static_cast<uint8_t>(1u << (dx % l.g.w));
}

// The dots: every pixel that is not background lights the dot it falls in, except those of
// a series' own line. Where a day is narrower than a dot, that line fills a band a pixel
// picture shows as the day-to-day swing; in dots it becomes one dot a column, at the mean
// height of its pixels there, joined to the column before (JoinSeriesLines).
// Exclusive-or lines (the cursor) are of one colour, but where they cross another line
// their pixels are the mixture: their cells take the colour most of their pixels have.
DotCells GatherDots(const DotLayout& l, uint8_t background_index) {
  const GraphicsImage& image = l.image;
  const DotGeometry g = l.g;
  const bool have_kinds = image.kinds.size() == image.pixels.size();
  DotCells dots;
  dots.cells.resize(static_cast<std::size_t>(l.cols) * static_cast<std::size_t>(l.rows));
  dots.line_columns.resize(static_cast<std::size_t>(l.dots_w));
  std::vector<int> panel_tops = image.panel_tops;
  std::sort(panel_tops.begin(), panel_tops.end());
  uint8_t panel = 0;
  for (int y = 0; y < image.height; ++y) {
    while (panel < panel_tops.size() && panel_tops[panel] <= y) ++panel;
    const int dy = l.dot_y[static_cast<std::size_t>(y)];
    const int row = dy / g.h, ry = dy % g.h;
    const std::size_t line = static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      const uint8_t p = image.pixels[line + static_cast<std::size_t>(x)];
      if (p == background_index) continue;
      const DotClass c =
          have_kinds ? ClassOf(image.kinds[line + static_cast<std::size_t>(x)]) : kLineDot;
      if (c == kNoDot) continue;
      const int dx = l.dot_x[static_cast<std::size_t>(x)];
      if (c == kPriceDot) {
        GatherLinePixel(dots, l, panel, p, dx, dy);
        continue;
      }
      if (c == kXorDot) ++dots.xor_count[p];
      CellDots& cell = dots.cells[static_cast<std::size_t>(row) * l.cols + dx / g.w];
      if (c == kGridDot) {
        GatherGridPixel(cell, l, background_index, x, y, dx, ry);
        continue;
      }
      cell.mask |= 1u << (ry * g.w + dx % g.w);
      cell.Add(c, p);
    }
  }
  return dots;
}

// The lines of the series, column by column, each joined to its dot in the column before:
// the join lies in both columns, each part within the rows its own pixels fill there.
void JoinSeriesLines(DotCells& dots, const DotLayout& layout) {
  struct LastDot {
    int dx, dy, lo, hi;
  };
  std::map<std::pair<uint8_t, uint8_t>, LastDot> last;
  for (int dx = 0; dx < layout.dots_w; ++dx)
    for (const LineColumn& l : dots.line_columns[static_cast<std::size_t>(dx)]) {
      const int dy = static_cast<int>((2 * l.sum + l.count) / (2 * l.count));
      auto [it, fresh] = last.try_emplace({l.panel, l.colour}, LastDot{dx, dy, l.lo, l.hi});
      int from = dy;
      if (!fresh && it->second.dx == dx - 1) {
        const LastDot& b = it->second;
        from = std::clamp(b.dy, l.lo, l.hi);
        const int to = std::clamp(dy, b.lo, b.hi);
        for (int r = std::min(b.dy, to); r <= std::max(b.dy, to); ++r)
          LightDot(dots, layout, b.dx, r, kPriceDot, l.colour);
      }
      for (int r = std::min(from, dy); r <= std::max(from, dy); ++r)
        LightDot(dots, layout, dx, r, kPriceDot, l.colour);
      it->second = {dx, dy, l.lo, l.hi};
    }
}

// The terminal's colours for the image's: of every index, the background, the grid's.
struct CellColours {
  std::array<int, 256> terminal{};
  int background = 0;
  int dim = 0;
  // a colour that shows on the background
  int Visible(int fg) const { return fg != background ? fg : background == 7 ? 0 : 7; }
};

CellColours CellColoursOf(const GraphicsImage& image, int colours, uint8_t background_index) {
  CellColours c;
  for (int i = 0; i < 256; ++i)
    c.terminal[static_cast<std::size_t>(i)] =
        colours >= 8 ? NearestTerminalColour(image.ColourOf(static_cast<uint8_t>(i)), colours)
                     : (i == background_index ? 0 : 7);
  c.background = c.terminal[background_index];
  c.dim = colours >= 16 ? 8 : colours >= 8 ? 7 : c.background == 7 ? 0 : 7;
  return c;
}

// The character of a cell with grid alone: one dot of it a cell (in the coarser sets every
// other cell).
char32_t GridCharOf(const CellDots& d, const DotGeometry& g, int row, int col, SymbolSet set) {
  if (set == SymbolSet::kAscii) {
    if (d.grid_cols) return U':';
    if (col % 2 == 0) return d.grid_rows & 1 ? U'\'' : d.grid_rows & 2 ? U'-' : U'.';
    return U' ';
  }
  // a horizontal line's dot in the left column, a vertical one's in the top row, both
  // lines' in the one dot where they cross
  int r = -1, c = -1;
  for (int k = 0; k < g.h && r < 0; ++k)
    if (d.grid_rows & (1u << k) && (g.w == 2 || col % 2 == 0)) r = k;
  for (int k = 0; k < g.w && c < 0; ++k)
    if (d.grid_cols & (1u << k) && (g.h == 4 || row % 2 == 0)) c = k;
  unsigned mask = r < 0 && c < 0 ? 0u : 1u << (std::max(r, 0) * g.w + std::max(c, 0));
  return CharOfDots(mask, set);
}

// The characters of the dots, cell by cell; data marks the cells that show lines, axes or
// series.
void PaintDots(SymbolPicture& picture, std::vector<bool>& data, const DotCells& dots,
               const DotLayout& l, const CellColours& colours, SymbolSet set) {
  const auto xor_colour = static_cast<uint8_t>(
      std::max_element(dots.xor_count.begin(), dots.xor_count.end()) - dots.xor_count.begin());
  for (int row = 0; row < l.rows; ++row)
    for (int col = 0; col < l.cols; ++col) {
      const std::size_t i = static_cast<std::size_t>(row) * l.cols + col;
      const CellDots& d = dots.cells[i];
      SymbolCell& out = picture.cells[i];
      out.bg = colours.background;
      if (d.mask) {
        out.ch = CharOfDots(d.mask, set);
        out.fg = colours.Visible(colours.terminal[d.top == kXorDot ? xor_colour : d.Colour()]);
        data[i] = true;
        continue;
      }
      if (d.series || (!d.grid_rows && !d.grid_cols)) continue;
      out.fg = colours.dim;
      out.ch = GridCharOf(d, l.g, row, col, set);
    }
}

// Rules where panels meet, across the cells without data.
void PaintPanelRules(SymbolPicture& picture, const std::vector<bool>& data, const DotLayout& l,
                     const CellColours& colours, SymbolSet set) {
  for (int top : l.image.panel_tops) {
    if (top < 0 || top >= l.image.height) continue;
    const int row = l.dot_y[static_cast<std::size_t>(top)] / l.g.h;
    for (int col = 0; col < l.cols; ++col) {
      const std::size_t i = static_cast<std::size_t>(row) * l.cols + col;
      if (data[i]) continue;
      picture.cells[i] = {set == SymbolSet::kAscii ? U'-' : U'\u2500', colours.dim,
                          colours.background};
    }
  }
}

// The symbols, each as its character in the cell of its centre.
void PaintSymbols(SymbolPicture& picture, std::vector<bool>& data, const DotLayout& l,
                  const CellColours& colours, SymbolSet set) {
  const GraphicsImage& image = l.image;
  for (const ImageText& t : image.symbols) {
    const int cx = t.x + t.width / 2, cy = t.y + t.height / 2;
    if (t.text.empty() || cx < 0 || cy < 0 || cx >= image.width || cy >= image.height) continue;
    const std::size_t i =
        static_cast<std::size_t>(l.dot_y[static_cast<std::size_t>(cy)] / l.g.h) * l.cols +
        l.dot_x[static_cast<std::size_t>(cx)] / l.g.w;
    char32_t ch = kCp437ToUnicode[static_cast<uint8_t>(t.text[0])];
    picture.cells[i] = {set == SymbolSet::kAscii ? AsciiOf(ch) : ch,
                        colours.Visible(colours.terminal[t.colour]), colours.background};
    data[i] = true;
  }
}

// Where a text stands in cells before it finds room: its first column and length, the row
// of its vertical centre and which way it moves first when that row is taken.
struct TextCells {
  int col, n, row;
  int first_side;  // -1 up, 1 down: towards the nearer neighbour of its centre
};

TextCells CellsOfText(const ImageText& t, const DotLayout& l) {
  const GraphicsImage& image = l.image;
  auto column_of = [&](int x) {
    return l.dot_x[static_cast<std::size_t>(std::clamp(x, 0, image.width - 1))] / l.g.w;
  };
  const int n = std::min(static_cast<int>(t.text.size()), l.cols);
  const int char_width = std::max(1, t.width / static_cast<int>(t.text.size()));
  const int centre_y = t.y + t.height / 2;
  int col = t.anchor == 1   ? column_of(t.x + t.width / 2) - n / 2
            : t.anchor == 2 ? column_of(t.x + t.width - 1 - char_width / 2) - (n - 1)
                            : column_of(t.x + char_width / 2);
  col = std::clamp(col, 0, l.cols - n);
  const double exact = (centre_y + 0.5) * l.rows / l.image.height;
  const int row = l.dot_y[static_cast<std::size_t>(centre_y)] / l.g.h;
  return {col, n, row, exact - row < 0.5 ? -1 : 1};
}

bool Visible(const ImageText& t, const GraphicsImage& image) {
  const int centre_y = t.y + t.height / 2;
  return !t.text.empty() && centre_y >= 0 && centre_y < image.height;
}

// Whether cells [col, col + n) of a row, and margin more to either side, hold no text.
bool FreeAt(const std::vector<bool>& taken, const DotLayout& l, int row, int col, int n,
            int margin) {
  if (row < 0 || row >= l.rows) return false;
  for (int i = std::max(col - margin, 0); i < std::min(col + n + margin, l.cols); ++i)
    if (taken[static_cast<std::size_t>(row) * l.cols + i]) return false;
  return true;
}

// The columns [first, end) a label's texts span.
std::pair<int, int> LabelColumns(const std::vector<TextCells>& cells) {
  int lo = cells[0].col, hi = cells[0].col + cells[0].n;
  for (const TextCells& c : cells) lo = std::min(lo, c.col), hi = std::max(hi, c.col + c.n);
  return {lo, hi};
}

// The rows the texts of one label go to, all moved alike, or empty when they find no room.
// An axis text stands on the row of its line or not at all; the others (labels at the right
// edge, one font height above their value, or crowded where rows are taller than the font)
// take the nearest free rows up to three away, on the first text's side first. Within a
// label, a text whose row an earlier one of it takes moves on away from the first text, so
// that a name above its value keeps a row of its own. Axis texts keep a blank cell to either
// side, so that dates do not run together.
std::vector<int> LabelRows(const std::vector<const ImageText*>& label,
                           const std::vector<TextCells>& cells, const std::vector<bool>& taken,
                           const DotLayout& l) {
  std::vector<int> rows;
  for (std::size_t k = 0; k < label.size(); ++k) {
    int row = cells[k].row;
    const int away = k == 0                                                                    ? 0
                     : label[k]->y + label[k]->height / 2 < label[0]->y + label[0]->height / 2 ? -1
                                                                                               : 1;
    auto clash = [&](int r) {
      for (std::size_t j = 0; j < k; ++j)
        if (rows[j] == r && cells[j].col < cells[k].col + cells[k].n &&
            cells[k].col < cells[j].col + cells[j].n)
          return true;
      return false;
    };
    for (int step = 0; step < 3 && away != 0 && clash(row); ++step) row += away;
    if (clash(row)) return {};
    rows.push_back(row);
  }
  const bool axis = label[0]->kind == kPixelAxis;
  const int margin = axis ? 1 : 0;
  // a label needs the columns of all its texts in each of its rows, so that no other text
  // stands beside a part of it as if it belonged there
  const std::pair<int, int> span = LabelColumns(cells);
  auto fits = [&](int shift, int margin_now) {
    for (int r : rows)
      if (!FreeAt(taken, l, r + shift, span.first, span.second - span.first, margin_now))
        return false;
    return true;
  };
  int shift = fits(0, margin) ? 0 : -99;
  if (shift != 0 && !axis) {
    const int first = cells[0].first_side;
    for (int away = 1; away <= 3 && shift == -99; ++away)
      for (int side : {first, -first})
        if (shift == -99 && fits(side * away, 0)) shift = side * away;
  }
  if (shift == -99) return {};
  for (int& r : rows) r += shift;
  return rows;
}

// The texts, as characters, each label in the rows LabelRows gives it (a text of no group
// makes a label of its own).
void PaintTexts(SymbolPicture& picture, const DotLayout& l, const CellColours& colours,
                uint8_t background_index, SymbolSet set) {
  const GraphicsImage& image = l.image;
  const int cols = l.cols;
  std::vector<bool> taken(picture.cells.size(), false);
  std::vector<bool> done(image.texts.size(), false);
  for (std::size_t first = 0; first < image.texts.size(); ++first) {
    if (done[first]) continue;
    std::vector<const ImageText*> label;
    std::vector<TextCells> cells;
    const uint16_t group = image.texts[first].group;
    for (std::size_t k = first; k < image.texts.size(); ++k) {
      if (k != first && (group == 0 || image.texts[k].group != group)) continue;
      done[k] = true;
      if (!Visible(image.texts[k], image)) continue;
      label.push_back(&image.texts[k]);
      cells.push_back(CellsOfText(image.texts[k], l));
    }
    if (label.empty()) continue;
    const std::vector<int> rows = LabelRows(label, cells, taken, l);
    const auto [lo, hi] = LabelColumns(cells);
    for (int r : rows)
      for (int c = lo; c < hi; ++c) taken[static_cast<std::size_t>(r) * cols + c] = true;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const ImageText& t = *label[k];
      // a text in the image's background colour is not seen there either; any other shows,
      // in the foreground where there are fewer colours than it needs
      const bool hidden = t.colour == background_index;
      const int fg = colours.Visible(colours.terminal[t.colour]);
      for (int i = 0; i < cells[k].n; ++i) {
        const std::size_t c = static_cast<std::size_t>(rows[k]) * cols + cells[k].col + i;
        char32_t ch =
            hidden
                ? U' '
                : static_cast<char32_t>(
                      kCp437ToUnicode[static_cast<uint8_t>(t.text[static_cast<std::size_t>(i)])]);
        if (set == SymbolSet::kAscii) ch = AsciiOf(ch);
        picture.cells[c] = {ch, fg, colours.background};
      }
    }
  }
}

}  // namespace

SymbolPicture SymbolsOf(const GraphicsImage& image, int cols, int rows, int colours,
                        SymbolSet set) {
  SymbolPicture picture;
  if (!Valid(image) || cols <= 0 || rows <= 0) return picture;
  const DotLayout layout(image, cols, rows, set);
  const uint8_t background_index = MostCommonIndex(image);
  DotCells dots = GatherDots(layout, background_index);
  JoinSeriesLines(dots, layout);
  const CellColours cell_colours = CellColoursOf(image, colours, background_index);

  picture.cols = cols;
  picture.rows = rows;
  picture.cells.resize(dots.cells.size());
  std::vector<bool> data(dots.cells.size(), false);
  PaintDots(picture, data, dots, layout, cell_colours, set);
  PaintPanelRules(picture, data, layout, cell_colours, set);
  PaintSymbols(picture, data, layout, cell_colours, set);
  PaintTexts(picture, layout, cell_colours, background_index, set);
  return picture;
}

TerminalSymbols SymbolsForTerminal(const GraphicsImage& image, int cols, int rows, SymbolSet set,
                                   int terminal_colours, int own_pairs, bool wide_text_pairs) {
  TerminalSymbols out;
  int colours = terminal_colours >= 256  ? 256
                : terminal_colours >= 16 ? 16
                : terminal_colours >= 8  ? 8
                                         : 0;
  if (colours > 16 && image.palette.size() <= 16) colours = 16;
  bool text_pairs = colours > 0 && own_pairs <= 0;
  if (text_pairs) colours = 16;
  for (;;) {
    out.picture = SymbolsOf(image, cols, rows, colours, set);
    out.colours = colours;
    out.text_pairs = text_pairs;
    out.own_pairs.clear();
    if (colours == 0) break;
    if (text_pairs) {
      // 8 backgrounds: a bright one needs the colours of 8
      const bool fits = wide_text_pairs || colours == 8 ||
                        std::all_of(out.picture.cells.begin(), out.picture.cells.end(),
                                    [](const SymbolCell& c) { return c.bg < 8; });
      if (fits) break;
      colours = 8;
      continue;
    }
    for (const SymbolCell& cell : out.picture.cells)
      out.own_pairs.try_emplace({cell.fg, cell.bg}, static_cast<int>(out.own_pairs.size()));
    if (static_cast<int>(out.own_pairs.size()) <= own_pairs) break;
    if (colours > 16) {
      colours = 16;
    } else {
      text_pairs = true;
      colours = 16;
    }
  }
  if (out.text_pairs) out.own_pairs.clear();
  return out;
}

std::string PixelImageBytes(const GraphicsImage& image, ImageMode mode, int max_cols, int max_rows,
                            int cell_width, int cell_height) {
  if (!Valid(image) || max_cols <= 0 || max_rows <= 0) return {};
  cell_width = std::max(cell_width, 1);
  cell_height = std::max(cell_height, 1);
  int cols = max_cols, rows = max_rows;
  chafa_calc_canvas_geometry(image.width, image.height, &cols, &rows,
                             static_cast<float>(cell_width) / static_cast<float>(cell_height), TRUE,
                             FALSE);
  ChafaPixelMode pixel_mode = mode == ImageMode::kKitty    ? CHAFA_PIXEL_MODE_KITTY
                              : mode == ImageMode::kIterm2 ? CHAFA_PIXEL_MODE_ITERM2
                                                           : CHAFA_PIXEL_MODE_SIXELS;
  std::vector<uint8_t> rgba = Rgba(image);
  Canvas c;
  c.config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(c.config, cols, rows);
  chafa_canvas_config_set_cell_geometry(c.config, cell_width, cell_height);
  chafa_canvas_config_set_pixel_mode(c.config, pixel_mode);
  chafa_canvas_config_set_canvas_mode(c.config, CHAFA_CANVAS_MODE_TRUECOLOR);
  c.canvas = chafa_canvas_new(c.config);
  chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), image.width,
                               image.height, image.width * 4);
  ChafaTermDb* db = chafa_term_db_get_default();
  ChafaTermInfo* info = chafa_term_db_get_fallback_info(db);
  GString* out = chafa_canvas_print(c.canvas, info);
  std::string bytes(out->str, out->len);
  g_string_free(out, TRUE);
  chafa_term_info_unref(info);
  return bytes;
}

}  // namespace zentar
