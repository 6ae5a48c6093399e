/*
 * Keeps an indexed-colour picture in memory, draws into it and writes it out as a PNG file or
 * hands it to the display. StartGraphics has to succeed first, because it sets the size, palette,
 * font height and drawing state that the drawing calls read. Drawing calls add the viewport corner
 * to their coordinates, cut the result to ClipRect and then write through Set, Fill or a row copy.
 * Next to the colour numbers runs a second array of the same size with the kind of each pixel, and
 * the image also holds lists of texts and symbols with their boxes. Whatever overwrites an area
 * has to keep all of these in step, which is why bars, clearing and restoring also call
 * ForgetTextsIn.
 */
#include "chart/graphics_surface.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/cp437.h"
#include "platform/safe_file.h"

namespace zentar {

namespace {

#include "chart/font_data.inc"

// Indexed by the value of LineStyle, so the order has to match that enum. AbsoluteLine reads each
// pattern from its highest bit: 0xCCCC gives two pixels on and two off, 0xF8F8 five on and three
// off.
constexpr uint16_t kPatterns[] = {0xFFFF, 0xCCCC, 0xF8F8};  // solid, dotted, dashed

struct ModeRow {
  int driver, width, height, colours;
};
// GraphicsModeOf searches this by driver number, so rows may stand in any order and numbers may
// have gaps. Heights below 400 also select the 8-line font in StartGraphics, and the colour count
// selects the palette there.
constexpr ModeRow kModes[] = {
    {0, 640, 480, 16},    // automatic detection: VGA
    {1, 640, 200, 2},     // CGA
    {2, 320, 200, 4},     // MCGA
    {3, 640, 350, 16},    // EGA
    {4, 640, 350, 4},     // EGA with 64 KB
    {5, 640, 350, 2},     // EGA monochrome
    {6, 1024, 768, 256},  // 8514
    {7, 720, 348, 2},     // Hercules
    {8, 640, 400, 2},     // AT&T 400 lines
    {9, 640, 480, 16},    // VGA
    {10, 720, 350, 2},    // 3270
    {21, 640, 400, 256}, {22, 640, 480, 256}, {23, 800, 600, 256}, {24, 1024, 768, 256},
};

struct Rect {
  // Both edges belong to the rectangle, so a width is right - left + 1, and a single pixel has
  // left == right.
  int left, top, right, bottom;  // inclusive; empty when left > right or top > bottom
  bool Empty() const { return left > right || top > bottom; }
  long Area() const { return Empty() ? 0 : long(right - left + 1) * (bottom - top + 1); }
};

// Rectangles that do not meet give a result with left > right or top > bottom, which Empty
// recognises. Callers test that before they use the edges as loop bounds or indices.
Rect Intersect(Rect a, Rect b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

Rect BoxOf(const ImageText& t) {
  return {t.x, t.y, t.x + t.width - 1, t.y + t.height - 1};
}

// Where drawing may go, in absolute pixels.
Rect ClipRect(const GraphicsSurface& s) {
  // The screen bounds apply even with viewport clipping off. Set and Fill index the arrays without
  // a check of their own and rely on this.
  Rect screen{0, 0, s.image.width - 1, s.image.height - 1};
  if (!s.viewport.clip) return screen;
  return Intersect(screen, {s.viewport.left, s.viewport.top, s.viewport.right, s.viewport.bottom});
}

// Brings a colour number into 0..max_colour. With 16 colours, 17 becomes 1; for -1 the first
// remainder is -1, and adding 16 before the second makes it 15. Two-colour screens are handled
// apart because a modulo would turn colour 2 into 0, the background.
uint8_t Fold(const GraphicsSurface& s, int colour) {
  int colours = s.max_colour + 1;
  if (colours == 2) return colour ? 1 : 0;
  return static_cast<uint8_t>(((colour % colours) + colours) % colours);
}

// There is no bounds check: x and y must already be clipped to the screen.
uint8_t& PixelRef(GraphicsSurface& s, int x, int y) {
  return s.image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.image.width) +
                        static_cast<std::size_t>(x)];
}

// A surface whose image was put together by hand gets its kinds with the first drawing.
uint8_t& KindRef(GraphicsSurface& s, int x, int y) {
  // After StartGraphics the sizes agree and nothing happens here. The reference returned is good
  // only until the kinds array is next resized.
  if (s.image.kinds.size() != s.image.pixels.size())
    s.image.kinds.assign(s.image.pixels.size(), kPixelPlain);
  return s.image.kinds[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.image.width) +
                       static_cast<std::size_t>(x)];
}

// One pixel in the colour and write mode, of the kind given.
void Set(GraphicsSurface& s, int x, int y, uint8_t colour, uint8_t kind) {
  uint8_t& k = KindRef(s, x, y);
  uint8_t& p = PixelRef(s, x, y);
  // Both the colour and the kPixelXor mark are toggled, so a second identical drawing restores the
  // colour number and the kind underneath. The kind passed in is not used in this mode.
  if (s.write_mode == WriteMode::kXor) {
    p = static_cast<uint8_t>(p ^ colour);
    k = static_cast<uint8_t>(k ^ kPixelXor);
  } else {
    p = colour;
    k = kind;
  }
}

// A row of pixels set in normal mode.
void Fill(GraphicsSurface& s, int left, int right, int y, uint8_t colour, uint8_t kind) {
  // Rows lie contiguous in both arrays, so one run covers the span. Needs left <= right and both
  // ends on the screen; the write mode is not consulted.
  std::fill_n(&KindRef(s, left, y), right - left + 1, kind);
  std::fill_n(&PixelRef(s, left, y), right - left + 1, colour);
}

// Takes the clip rectangle from the caller so that loops over many pixels work it out once.
void Plot(GraphicsSurface& s, const Rect& clip, int x, int y, uint8_t colour) {
  if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return;
  Set(s, x, y, colour, s.kind);
}

// Forgets the texts of which at least half lies in r.
void ForgetTextsIn(GraphicsSurface& s, Rect r) {
  // Compares twice the shared area with the whole area to stay in integers. A text of five
  // characters in the 16-line font has 40 x 16 = 640 pixels: 20 covered columns give 2 * 320 = 640
  // and it goes, 19 give 608 and it stays.
  std::erase_if(s.image.texts, [&](const ImageText& t) {
    return 2 * Intersect(BoxOf(t), r).Area() >= BoxOf(t).Area();
  });
  std::erase_if(s.image.symbols, [&](const ImageText& t) {
    return 2 * Intersect(BoxOf(t), r).Area() >= BoxOf(t).Area();
  });
}

// Reads max_colour and the image size, so both must be set before the call. The pixel kind and the
// text group are not touched and carry over.
void ResetDrawingState(GraphicsSurface& s) {
  s.colour = s.fill_colour = static_cast<uint8_t>(s.max_colour);
  s.line_style = LineStyle::kSolid;
  s.write_mode = WriteMode::kNormal;
  s.viewport = {0, 0, s.image.width - 1, s.image.height - 1, true};
  s.x = s.y = 0;
}

// Absolute line with clipping; each pixel set once. Lines far outside are cut to a range that
// still covers the clip rectangle, keeping the pattern's phase.
void AbsoluteLine(GraphicsSurface& s, long x1, long y1, long x2, long y2) {
  Rect clip = ClipRect(s);
  if (clip.Empty()) return;
  // Only compares the line's bounding box with the clip rectangle. A slanted line can pass this
  // and still miss, so the loop below tests every pixel again.
  if (std::max(x1, x2) < clip.left || std::min(x1, x2) > clip.right ||
      std::max(y1, y2) < clip.top || std::min(y1, y2) > clip.bottom)
    return;
  const uint16_t pattern = kPatterns[static_cast<int>(s.line_style)];
  const uint8_t colour = s.colour;
  long dx = std::labs(x2 - x1), dy = std::labs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Fill knows neither patterns nor exclusive-or, so only solid lines in normal mode may take this
  // path.
  if (pattern == 0xFFFF && s.write_mode == WriteMode::kNormal && (dx == 0 || dy == 0)) {
    // straight solid lines, the most common in charts: no stepping
    Rect r = Intersect(clip, {int(std::min(x1, x2)), int(std::min(y1, y2)), int(std::max(x1, x2)),
                              int(std::max(y1, y2))});
    if (r.Empty()) return;
    for (int y = r.top; y <= r.bottom; ++y) Fill(s, r.left, r.right, y, colour, s.kind);
    return;
  }
  // Bresenham's method: err holds the balance between the two axes, and each pass moves one step
  // along the longer axis and, when due, one along the shorter. From (0,0) to (3,1) err starts at
  // 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
  long err = dx - dy;
  long steps = std::max(dx, dy);
  long x = x1, y = y1;
  for (long i = 0; i <= steps; ++i) {
    // The step number picks the bit, highest first, and starts again after 16 steps. It counts
    // clipped pixels too, so the pattern does not shift when part of the line is hidden.
    if ((pattern >> (15 - (i & 15))) & 1) {
      if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
        Set(s, int(x), int(y), colour, s.kind);
    }
    // Both tests must use the value from before either step, hence the copy.
    long e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

// Returns one byte per glyph row, font_height rows in all, with the leftmost pixel in the highest
// bit.
const uint8_t* Glyph(const GraphicsSurface& s, uint8_t c) {
  return s.font_height == 8 ? kFont8x8[c] : kFont8x16[c];
}

}  // namespace

// Leaves mode as it was when the number is not in the table.
bool GraphicsModeOf(int driver, GraphicsModeInfo& mode) {
  for (const ModeRow& m : kModes)
    if (m.driver == driver) {
      mode = {m.driver, m.width, m.height, m.colours};
      return true;
    }
  return false;
}

const std::vector<Rgb>& StandardPalette16() {
  static const std::vector<Rgb> palette = {
      {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};
  return palette;
}

const std::vector<Rgb>& StandardPalette256() {
  // Runs once, on the first call. The 16 standard colours are followed by a 6 x 6 x 6 colour cube
  // and 24 greys, 256 in all.
  static const std::vector<Rgb> palette = [] {
    std::vector<Rgb> p = StandardPalette16();
    constexpr uint8_t kLevels[6] = {0, 51, 102, 153, 204, 255};
    // Red changes slowest and blue fastest. For i = 100 the levels are 100 / 36 = 2, 16 % 6 = 4
    // and 100 % 6 = 4, so entry 116 is (102, 204, 204).
    for (int i = 0; i < 216; ++i)
      p.push_back({kLevels[i / 36], kLevels[i / 6 % 6], kLevels[i % 6]});
    for (int i = 0; i < 24; ++i) {
      // Greys run from 8 to 238 in steps of 10; black and white are already in the cube.
      auto g = static_cast<uint8_t>(8 + 10 * i);
      p.push_back({g, g, g});
    }
    return p;
  }();
  return palette;
}

int StartGraphics(GraphicsSurface& s, int driver) {
  GraphicsModeInfo mode;
  if (!GraphicsModeOf(driver, mode)) return kGraphicsInvalidDriver;
  // The pixels are allocated in a local and moved in afterwards, so an unknown driver or a failed
  // allocation here returns before the surface is touched.
  std::vector<uint8_t> pixels;
  try {
    pixels.assign(static_cast<std::size_t>(mode.width) * static_cast<std::size_t>(mode.height), 0);
  } catch (const std::bad_alloc&) {
    return kGraphicsNoMemory;
  }
  s.image.width = mode.width;
  s.image.height = mode.height;
  s.image.pixels = std::move(pixels);
  s.image.kinds.assign(s.image.pixels.size(), kPixelPlain);
  s.image.texts.clear();
  s.image.symbols.clear();
  s.image.panel_tops.clear();
  switch (mode.colours) {
    case 2:
      s.image.palette = {{0, 0, 0}, {255, 255, 255}};
      break;
    case 4:
      s.image.palette = {{0, 0, 0}, {85, 255, 255}, {255, 85, 255}, {255, 255, 255}};
      break;
    case 16:
      s.image.palette = StandardPalette16();
      break;
    default:
      s.image.palette = StandardPalette256();
  }
  s.driver = driver;
  s.max_colour = mode.colours - 1;
  s.font_height = mode.height < 400 ? 8 : 16;
  s.on = true;
  // Comes last because it derives the colours and the viewport from the values set above.
  ResetDrawingState(s);
  return kGraphicsOk;
}

int StartChartGraphics(GraphicsSurface& s, uint8_t& grafik) {
  int code = StartGraphics(s, grafik);
  // The caller's setting is overwritten as well, so later starts with it use the automatic mode
  // directly. A setting of 15, for instance, has no row in the table and ends as 0 with 640 x 480.
  if (code < 0) {
    grafik = kAutomaticDriver;
    code = StartGraphics(s, kAutomaticDriver);
  }
  return code;
}

std::string GraphicsStartErrorText(int code) {
  return std::string("Grafik konnte nicht initialisiert werden, Fehlercode "_cp) +
         std::to_string(std::abs(code));
}

// Only the flag changes. Picture, palette and driver stay, which lets GraphicsOn resume in the
// same mode, and the drawing functions here do not test the flag.
void GraphicsOff(GraphicsSurface& s) {
  s.on = false;
}

bool GraphicsOn(GraphicsSurface& s) {
  // The driver stays -1 until a start succeeds, so there is no mode to return to.
  if (s.driver < 0) return false;
  std::fill(s.image.pixels.begin(), s.image.pixels.end(), 0);
  s.image.kinds.assign(s.image.pixels.size(), kPixelPlain);
  s.image.texts.clear();
  s.image.symbols.clear();
  s.image.panel_tops.clear();
  ResetDrawingState(s);
  s.on = true;
  return true;
}

int MaxX(const GraphicsSurface& s) {
  return s.image.width - 1;
}
int MaxY(const GraphicsSurface& s) {
  return s.image.height - 1;
}
int MaxColour(const GraphicsSurface& s) {
  return s.max_colour;
}

void SetColour(GraphicsSurface& s, int colour) {
  s.colour = s.fill_colour = Fold(s, colour);
}
void SetFillColour(GraphicsSurface& s, int colour) {
  s.fill_colour = Fold(s, colour);
}
void SetLineStyle(GraphicsSurface& s, LineStyle style) {
  s.line_style = style;
}
void SetWriteMode(GraphicsSurface& s, WriteMode mode) {
  s.write_mode = mode;
}
void SetPixelKind(GraphicsSurface& s, uint8_t kind) {
  s.kind = kind;
}
void BeginTextGroup(GraphicsSurface& s) {
  // Group 0 means no group, so the counter goes from 65535 to 1. last_group survives EndTextGroup,
  // which gives the next label a different number.
  s.last_group = static_cast<uint16_t>(s.last_group == 0xFFFF ? 1 : s.last_group + 1);
  s.text_group = s.last_group;
}
void EndTextGroup(GraphicsSurface& s) {
  s.text_group = 0;
}
void MarkPanelTop(GraphicsSurface& s, int y) {
  s.image.panel_tops.push_back(y);
}

void Line(GraphicsSurface& s, int x1, int y1, int x2, int y2) {
  long ox = s.viewport.left, oy = s.viewport.top;
  AbsoluteLine(s, ox + x1, oy + y1, ox + x2, oy + y2);
}

void MoveTo(GraphicsSurface& s, int x, int y) {
  s.x = x;
  s.y = y;
}

void LineTo(GraphicsSurface& s, int x, int y) {
  Line(s, s.x, s.y, x, y);
  // The position moves even when the line was clipped away entirely, so a chain of segments
  // continues from the right point.
  MoveTo(s, x, y);
}

void LineRel(GraphicsSurface& s, int dx, int dy) {
  LineTo(s, s.x + dx, s.y + dy);
}

void Bar(GraphicsSurface& s, int left, int top, int right, int bottom) {
  int ox = s.viewport.left, oy = s.viewport.top;
  // The corners are sorted before clipping, as Intersect would take a reversed rectangle for an
  // empty one.
  Rect r = Intersect(ClipRect(s), {ox + std::min(left, right), oy + std::min(top, bottom),
                                   ox + std::max(left, right), oy + std::max(top, bottom)});
  if (r.Empty()) return;
  for (int y = r.top; y <= r.bottom; ++y) Fill(s, r.left, r.right, y, s.fill_colour, kPixelPlain);
  ForgetTextsIn(s, r);
}

// Unlike GraphicsOn, this keeps the colours, line style, write mode and viewport.
void ClearScreen(GraphicsSurface& s) {
  std::fill(s.image.pixels.begin(), s.image.pixels.end(), 0);
  std::fill(s.image.kinds.begin(), s.image.kinds.end(), kPixelPlain);
  s.image.texts.clear();
  s.image.symbols.clear();
  s.image.panel_tops.clear();
  s.x = s.y = 0;
}

void ClearViewport(GraphicsSurface& s) {
  // Cut to the screen but independent of the clip flag: the viewport's rectangle is cleared even
  // when drawing may leave it.
  Rect r = Intersect({0, 0, s.image.width - 1, s.image.height - 1},
                     {s.viewport.left, s.viewport.top, s.viewport.right, s.viewport.bottom});
  if (!r.Empty()) {
    for (int y = r.top; y <= r.bottom; ++y) Fill(s, r.left, r.right, y, 0, kPixelPlain);
    ForgetTextsIn(s, r);
  }
  s.x = s.y = 0;
}

void Circle(GraphicsSurface& s, int cx, int cy, int radius) {
  if (radius < 0) return;
  Rect clip = ClipRect(s);
  cx += s.viewport.left;
  cy += s.viewport.top;
  // Midpoint circle; the points where octants meet are set once.
  int x = radius, y = 0, err = 1 - radius;
  // Walks one octant and mirrors it eight times. For radius 2, (2,0) gives 4 different points and
  // (2,1) gives 8, then x drops below y and the loop ends with 12 pixels.
  while (x >= y) {
    const int px[8] = {x, -x, x, -x, y, -y, y, -y};
    const int py[8] = {y, y, -y, -y, x, x, -x, -x};
    for (int i = 0; i < 8; ++i) {
      // Mirrored points coincide when y is 0 or x equals y. Setting one twice in exclusive-or mode
      // would erase it again.
      bool repeat = false;
      // a point equal to one already set in this step
      for (int j = 0; j < i && !repeat; ++j) repeat = px[j] == px[i] && py[j] == py[i];
      if (!repeat) Plot(s, clip, cx + px[i], cy + py[i], s.colour);
    }
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

// Every byte of the text is one character cell 8 pixels wide, whatever the font height.
int TextWidth(const GraphicsSurface&, std::string_view text) {
  return 8 * static_cast<int>(text.size());
}

int TextHeight(const GraphicsSurface& s, std::string_view) {
  return s.font_height;
}

void DrawText(GraphicsSurface& s, int x, int y, std::string_view text, HorizontalJustify h,
              VerticalJustify v) {
  if (text.empty()) return;
  const int w = TextWidth(s, text), height = s.font_height;
  int left = s.viewport.left + x, top = s.viewport.top + y;
  // With five characters w is 40: centred text covers x - 20 to x + 19, and right-justified text
  // moves by 39 so that its last column falls on x.
  if (h == HorizontalJustify::kCenter) left -= w / 2;
  if (h == HorizontalJustify::kRight) left -= w - 1;
  if (v == VerticalJustify::kCenter) top -= height / 2;
  if (v == VerticalJustify::kBottom) top -= height - 1;
  Rect clip = ClipRect(s);
  Rect box{left, top, left + w - 1, top + height - 1};
  Rect visible = Intersect(clip, box);
  // A text with no visible part is not remembered either.
  if (visible.Empty()) return;
  for (int row = visible.top; row <= visible.bottom; ++row) {
    for (int px = visible.left; px <= visible.right; ++px) {
      // Counted from the unclipped left edge, so a text cut at the left starts in the middle of
      // the right glyph. Offset 19 is character 2, column 3, mask 0x10.
      int i = (px - left) / 8;
      uint8_t bits = Glyph(s, static_cast<uint8_t>(text[static_cast<std::size_t>(i)]))[row - top];
      if (bits & (0x80 >> ((px - left) % 8))) Set(s, px, row, s.colour, kPixelText);
    }
  }
  const uint8_t anchor = h == HorizontalJustify::kLeft     ? 0
                         : h == HorizontalJustify::kCenter ? 1
                                                           : 2;
  // Keeps the full box, not the visible part, and the current kind, although the pixels themselves
  // are marked kPixelText.
  ImageText t{left, top, w, height, s.colour, std::string(text), anchor, s.kind, s.text_group};
  auto& texts = s.image.texts;
  // A match means the pixels have just been toggled back, so the entry goes too. Returning here
  // keeps the erased text from displacing its neighbours below.
  if (s.write_mode == WriteMode::kXor) {
    auto same = std::find(texts.begin(), texts.end(), t);
    if (same != texts.end()) {
      texts.erase(same);
      return;
    }
  }
  // a text drawn over most of an older one takes its place; texts that only touch (labels at
  // the right edge a little less than a line apart) both stay
  std::erase_if(texts, [&](const ImageText& old) {
    // For equal labels 16 lines high and 9 apart, 7 lines overlap and both stay; at 8 apart the
    // older one is dropped.
    return 2 * Intersect(BoxOf(old), box).Area() >= BoxOf(old).Area();
  });
  texts.push_back(std::move(t));
}

void DrawSymbol(GraphicsSurface& s, int x, int y, uint8_t ch, int size) {
  // The glyph lookup divides by size, so it must be at least 1.
  size = std::max(size, 1);
  const int w = 8 * size, h = s.font_height * size;
  int left = s.viewport.left + x - w / 2, top = s.viewport.top + y - h / 2;
  Rect clip = ClipRect(s);
  const uint8_t* glyph = Glyph(s, ch);
  const uint8_t kind = s.kind;
  // Plot takes the kind from the surface, so it is switched for the pixels and put back
  // afterwards. The symbol's entry records the caller's kind.
  s.kind = kPixelText;
  // Each font pixel becomes a size x size block: at size 3, columns 0 to 2 all read the highest
  // bit.
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      if (glyph[row / size] & (0x80 >> (col / size)))
        Plot(s, clip, left + col, top + row, s.colour);
  s.kind = kind;
  Rect box = Intersect(clip, {left, top, left + w - 1, top + h - 1});
  if (!box.Empty())
    s.image.symbols.push_back(
        {left, top, w, h, s.colour, std::string(1, static_cast<char>(ch)), 1, kind, 0});
}

int GetPixel(const GraphicsSurface& s, int x, int y) {
  x += s.viewport.left;
  y += s.viewport.top;
  // Only the screen limits reading; pixels outside a clipping viewport can still be read.
  if (x < 0 || y < 0 || x >= s.image.width || y >= s.image.height) return 0;
  return s.image.At(x, y);
}

// Follows the write mode and pixel kind like a line does, but leaves the current colour alone.
void PutPixel(GraphicsSurface& s, int x, int y, int colour) {
  Plot(s, ClipRect(s), s.viewport.left + x, s.viewport.top + y, Fold(s, colour));
}

void SetViewport(GraphicsSurface& s, int left, int top, int right, int bottom, bool clip) {
  // Stored as given, even if it reaches beyond the screen; the cut is made at each drawing by
  // ClipRect.
  s.viewport = {left, top, right, bottom, clip};
  s.x = s.y = 0;
}

SavedImage SaveImage(const GraphicsSurface& s, int left, int top, int right, int bottom) {
  int ox = s.viewport.left, oy = s.viewport.top;
  // The saved corner is that of the cut rectangle. With the viewport at 0 and left = -10, the
  // first saved column is screen column 0, and that is the place to give RestoreImage. A rectangle
  // wholly outside returns width 0, which RestoreImage ignores.
  Rect r = Intersect({0, 0, s.image.width - 1, s.image.height - 1},
                     {ox + std::min(left, right), oy + std::min(top, bottom),
                      ox + std::max(left, right), oy + std::max(top, bottom)});
  SavedImage saved;
  if (r.Empty()) return saved;
  // The surface is const, so missing kinds cannot be filled in as KindRef does; they are saved as
  // plain.
  const bool kinds = s.image.kinds.size() == s.image.pixels.size();
  saved.width = r.right - r.left + 1;
  saved.height = r.bottom - r.top + 1;
  saved.pixels.reserve(static_cast<std::size_t>(saved.width) * saved.height);
  saved.kinds.reserve(saved.pixels.capacity());
  for (int y = r.top; y <= r.bottom; ++y) {
    std::size_t at = static_cast<std::size_t>(y) * s.image.width + r.left;
    saved.pixels.insert(saved.pixels.end(), &s.image.pixels[at], &s.image.pixels[at] + saved.width);
    if (kinds)
      saved.kinds.insert(saved.kinds.end(), &s.image.kinds[at], &s.image.kinds[at] + saved.width);
    else
      saved.kinds.insert(saved.kinds.end(), static_cast<std::size_t>(saved.width), kPixelPlain);
  }
  for (const ImageText& t : s.image.texts)
    if (2 * Intersect(BoxOf(t), r).Area() >= BoxOf(t).Area()) {
      ImageText inside = t;
      inside.x -= r.left;
      inside.y -= r.top;
      saved.texts.push_back(std::move(inside));
    }
  return saved;
}

void RestoreImage(GraphicsSurface& s, int x, int y, const SavedImage& saved) {
  if (saved.width <= 0 || saved.height <= 0) return;
  int left = s.viewport.left + x, top = s.viewport.top + y;
  Rect target{left, top, left + saved.width - 1, top + saved.height - 1};
  Rect r = Intersect(ClipRect(s), target);
  if (r.Empty()) return;
  for (int row = r.top; row <= r.bottom; ++row) {
    // Skips the rows and columns cut off at the top and left. With width 10, left = -3 and the
    // third saved row, copying starts at 2 * 10 + 3 = 23. Pixels are copied as they are, whatever
    // the write mode.
    std::size_t from = static_cast<std::size_t>(row - top) * saved.width + (r.left - left);
    std::copy_n(&saved.pixels[from], r.right - r.left + 1, &PixelRef(s, r.left, row));
    if (saved.kinds.size() == saved.pixels.size())
      std::copy_n(&saved.kinds[from], r.right - r.left + 1, &KindRef(s, r.left, row));
  }
  // Must come before the saved texts are added, or it would remove them as well. It takes the
  // whole target, not the clipped part, to match the rectangle used when saving.
  ForgetTextsIn(s, target);
  for (ImageText t : saved.texts) {
    t.x += left;
    t.y += top;
    s.image.texts.push_back(std::move(t));
  }
}

namespace {

// The libpng calls, apart from anything with a destructor (libpng reports errors by longjmp).
bool WritePngImage(png_structp png, png_infop info, std::FILE* f, const GraphicsImage& image,
                   const png_color* palette, int colours, int depth) {
  // An error in any libpng call below jumps back here with a value other than 0. The caller owns
  // png and info and frees them in either case.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  png_set_filter(png, 0, PNG_FILTER_NONE);  // the usual choice for palette images
  png_write_info(png, info);
  png_set_packing(png);  // one byte per pixel in, packed to the depth
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, &image.pixels[static_cast<std::size_t>(y) * image.width]);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WriteSurfacePng(const GraphicsSurface& s, const std::string& path) {
  const GraphicsImage& image = s.image;
  if (image.width <= 0 || image.height <= 0) {
    errno = EINVAL;
    return false;
  }
  // A PNG palette needs at least one entry and may have at most 256.
  const int colours = static_cast<int>(std::clamp<std::size_t>(image.palette.size(), 1, 256));
  // The smallest PNG depth that can number all colours: 4 colours take 2 bits, 16 take 4, and 17
  // already take 8.
  const int depth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
  std::vector<png_color> palette(static_cast<std::size_t>(colours));
  for (int i = 0; i < colours; ++i) {
    Rgb c = image.ColourOf(static_cast<uint8_t>(i));
    palette[static_cast<std::size_t>(i)] = {c.r, c.g, c.b};
  }
  // an old picture of the name is replaced only by a complete new one
  SafeFile out;
  if (int error = BeginReplace(out, path)) {
    errno = error;
    return false;
  }
  std::FILE* f = out.file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Cleared so that a value found after a failure stems from this write. libpng can also fail
  // without a system error, and then EIO is reported.
  errno = 0;
  bool ok = info && WritePngImage(png, info, f, image, palette.data(), colours, depth);
  // Needed on success and failure alike, since the error jump skips any cleanup inside
  // WritePngImage.
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) {
    if (errno == 0) errno = EIO;
    return false;  // the temporary goes with out
  }
  // Errors can still appear at this point, so success is reported only after the replacement has
  // gone through.
  if (int error = CommitReplace(out)) {
    errno = error;
    return false;
  }
  return true;
}

void ShowSurface(const GraphicsSurface& s, Display& display) {
  display.ShowImage(s.image);
}

}  // namespace zentar
