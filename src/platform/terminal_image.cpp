#include "platform/terminal_image.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/half_blocks.h"

namespace zentar {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

uint8_t MostCommonIndex(const GraphicsImage& image) {
  std::array<long, 256> counts{};
  for (uint8_t p : image.pixels) ++counts[p];
  return static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// The image shrunk to width x height pixels (palette indices); where several pixels become
// one, the most frequent colour other than the background wins, so one-pixel lines survive.
std::vector<uint8_t> Shrunk(const GraphicsImage& image, int width, int height, uint8_t background) {
  std::vector<uint8_t> out(static_cast<std::size_t>(width) * height);
  std::array<int, 256> counts{};
  for (int y = 0; y < height; ++y) {
    int y0 = static_cast<int>(static_cast<long>(y) * image.height / height);
    int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long>(y + 1) * image.height / height));
    for (int x = 0; x < width; ++x) {
      int x0 = static_cast<int>(static_cast<long>(x) * image.width / width);
      int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long>(x + 1) * image.width / width));
      uint8_t best = background;
      if (x1 - x0 == 1 && y1 - y0 == 1) {
        best = image.At(x0, y0);
      } else {
        int best_count = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) {
            uint8_t p = image.At(xx, yy);
            if (p != background && ++counts[p] > best_count) best_count = counts[p], best = p;
          }
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) counts[image.At(xx, yy)] = 0;
      }
      out[static_cast<std::size_t>(y) * width + x] = best;
    }
  }
  return out;
}

std::vector<uint8_t> Rgba(const GraphicsImage& image) {
  std::vector<uint8_t> rgba(image.pixels.size() * 4);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    Rgb c = image.ColourOf(image.pixels[i]);
    rgba[4 * i] = c.r, rgba[4 * i + 1] = c.g, rgba[4 * i + 2] = c.b, rgba[4 * i + 3] = 255;
  }
  return rgba;
}

bool Valid(const GraphicsImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() >= static_cast<std::size_t>(image.width) * image.height;
}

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
  if (!StartsWith(answer, "\x1b[?") || answer.back() != 'c') return false;
  std::string_view params = answer.substr(3, answer.size() - 4);
  // the first number is the terminal class; the attributes follow
  std::size_t semi = params.find(';');
  while (semi != std::string_view::npos) {
    params.remove_prefix(semi + 1);
    semi = params.find(';');
    if (params.substr(0, semi) == "4") return true;
  }
  return false;
}

SymbolPicture SymbolsOf(const GraphicsImage& image, int cols, int rows, int colours) {
  SymbolPicture picture;
  if (!Valid(image) || cols <= 0 || rows <= 0) return picture;
  const uint8_t background_index = MostCommonIndex(image);
  // The texts come as characters: their pixels go, so they leave no symbols around them.
  GraphicsImage without_texts;
  const GraphicsImage* source = &image;
  if (!image.texts.empty()) {
    without_texts.width = image.width;
    without_texts.height = image.height;
    without_texts.pixels = image.pixels;
    for (const ImageText& t : image.texts)
      for (int y = std::max(t.y, 0); y < std::min(t.y + t.height, image.height); ++y)
        for (int x = std::max(t.x, 0); x < std::min(t.x + t.width, image.width); ++x) {
          uint8_t& p = without_texts.pixels[static_cast<std::size_t>(y) * image.width + x];
          if (p == t.colour) p = background_index;
        }
    source = &without_texts;
  }
  // Eight by eight pixels a cell, as chafa works, so it does not scale the picture again.
  // chafa chooses the symbols from the shape alone (lit or background); the colours are the
  // picture's own, the most frequent one besides the background in each cell.
  const int width = cols * 8, height = rows * 8;
  const std::vector<uint8_t> shrunk = Shrunk(*source, width, height, background_index);
  // The shape chafa sees: lit pixels grown by one in each direction, so that one-pixel and
  // dotted lines come out as the line symbols rather than as nothing.
  std::vector<uint8_t> rgba(shrunk.size() * 4, 255);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool lit = false;
      for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, height - 1) && !lit; ++yy)
        for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, width - 1) && !lit; ++xx)
          lit = shrunk[static_cast<std::size_t>(yy) * width + xx] != background_index;
      uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      out[0] = out[1] = out[2] = lit ? 255 : 0;
    }
  std::array<int, 256> terminal_colour;
  for (int i = 0; i < 256; ++i)
    terminal_colour[static_cast<std::size_t>(i)] =
        colours >= 8 ? NearestTerminalColour(image.ColourOf(static_cast<uint8_t>(i)), colours)
                     : (i == background_index ? 0 : 7);

  Canvas c;
  c.map = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(
      c.map, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                          CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_DIAGONAL));
  c.config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(c.config, cols, rows);
  chafa_canvas_config_set_symbol_map(c.config, c.map);
  chafa_canvas_config_set_preprocessing_enabled(c.config, FALSE);
  chafa_canvas_config_set_canvas_mode(c.config, CHAFA_CANVAS_MODE_FGBG);
  c.canvas = chafa_canvas_new(c.config);
  chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width, height,
                               width * 4);

  const int background = terminal_colour[background_index];
  picture.cols = cols;
  picture.rows = rows;
  picture.cells.resize(static_cast<std::size_t>(cols) * rows);
  std::array<int, 256> counts{};
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col) {
      SymbolCell& cell = picture.cells[static_cast<std::size_t>(row * cols + col)];
      cell.ch = chafa_canvas_get_char_at(c.canvas, col, row);
      int best = background_index, best_count = 0;
      for (int y = row * 8; y < row * 8 + 8; ++y)
        for (int x = col * 8; x < col * 8 + 8; ++x) {
          uint8_t p = shrunk[static_cast<std::size_t>(y) * width + x];
          if (p != background_index && ++counts[p] > best_count) best_count = counts[p], best = p;
        }
      for (int y = row * 8; y < row * 8 + 8; ++y)
        for (int x = col * 8; x < col * 8 + 8; ++x)
          counts[shrunk[static_cast<std::size_t>(y) * width + x]] = 0;
      cell.bg = background;
      cell.fg = best == background_index ? (background == 7 ? 0 : 7)
                                         : terminal_colour[static_cast<std::size_t>(best)];
      if (best_count == 0) cell.ch = U' ';
    }

  // The texts, as characters in the cells nearest to them. Texts closer together than a
  // cell (a label one font height above its value, on a screen of more than 16 pixels a
  // row) would land in one row: a text whose row is taken by an earlier one goes to the
  // neighbouring row on its side when that is free.
  std::vector<bool> taken(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), false);
  auto free_at = [&](int row, int col, int n) {
    if (row < 0 || row >= rows) return false;
    for (int i = std::max(col, 0); i < col + n && i < cols; ++i)
      if (taken[static_cast<std::size_t>(row * cols + i)]) return false;
    return true;
  };
  for (const ImageText& t : image.texts) {
    if (t.text.empty()) continue;
    const int n = static_cast<int>(t.text.size());
    const int char_width = std::max(1, t.width / n);
    const double exact = (t.y + t.height / 2.0) * rows / image.height;
    int row = static_cast<int>(exact);
    int col = static_cast<int>((t.x + char_width / 2.0) * cols / image.width);
    if (row < 0 || row >= rows) continue;
    col = std::clamp(col, 0, std::max(0, cols - n));
    if (!free_at(row, col, n)) {
      int nearer = exact - row < 0.5 ? row - 1 : row + 1, farther = 2 * row - nearer;
      if (free_at(nearer, col, n))
        row = nearer;
      else if (free_at(farther, col, n))
        row = farther;
    }
    for (int i = std::max(col, 0); i < col + n && i < cols; ++i)
      taken[static_cast<std::size_t>(row * cols + i)] = true;
    const int fg = NearestTerminalColour(image.ColourOf(t.colour), std::max(colours, 2));
    for (int i = 0; i < n && col + i < cols; ++i) {
      if (col + i < 0) continue;
      SymbolCell& cell = picture.cells[static_cast<std::size_t>(row * cols + col + i)];
      int bg = cell.bg != fg ? cell.bg : fg == 0 ? 7 : 0;
      cell = {static_cast<char32_t>(
                  kCp437ToUnicode[static_cast<uint8_t>(t.text[static_cast<std::size_t>(i)])]),
              fg, bg};
    }
  }
  return picture;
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
