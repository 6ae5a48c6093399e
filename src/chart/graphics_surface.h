// The graphics screen of the charts: an indexed-colour frame buffer in memory with the drawing
// operations the charts use, a built-in bitmap font (code page 437), PNG output, and the way
// to show it on the Display.
//
// Coordinates are pixels, 0-based, x to the right and y downwards. Drawing coordinates and the
// current position are relative to the top left corner of the viewport (the whole screen until
// SetViewport); drawing is clipped to the screen always and to the viewport when its clip flag
// is set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/graphics_image.h"

namespace zentar {

// Error codes of StartGraphics.
constexpr int kGraphicsOk = 0;
constexpr int kGraphicsNotDetected = -2;
constexpr int kGraphicsInvalidDriver = -4;
constexpr int kGraphicsNoMemory = -5;

// The GRAFIK setting: 0 automatic detection (640 x 480, 16 colours), 1..10 the classic
// drivers with their fixed mode, 21..24 256 colours at 640 x 400, 640 x 480, 800 x 600 and
// 1024 x 768.
constexpr int kAutomaticDriver = 0;

enum class LineStyle : uint8_t { kSolid, kDotted, kDashed };
enum class WriteMode : uint8_t { kNormal, kXor };
// Where the text's box lies relative to the position given: left edge, centre or right edge
// at x; top edge, centre or bottom edge at y (the edge pixels are at x and y).
enum class HorizontalJustify : uint8_t { kLeft, kCenter, kRight };
enum class VerticalJustify : uint8_t { kTop, kCenter, kBottom };

struct GraphicsModeInfo {
  int driver = 0;
  int width = 0;
  int height = 0;
  int colours = 0;
};

// The size and colour count a driver number gives; false for numbers without one.
bool GraphicsModeOf(int driver, GraphicsModeInfo& mode);

// The palettes: the PC's 16 colours (black, blue, green, cyan, red, magenta, brown, light
// grey, dark grey, light blue ... white), and 256 colours that start with the same 16.
const std::vector<Rgb>& StandardPalette16();
const std::vector<Rgb>& StandardPalette256();

struct Viewport {
  int left = 0, top = 0, right = 0, bottom = 0;  // absolute pixels, inclusive
  bool clip = true;
};

struct GraphicsSurface {
  GraphicsImage image;  // the screen: pixels, palette and the texts drawn
  int driver = -1;      // the driver started; -1 before the first successful start
  bool on = false;      // in graphics mode (between start or GraphicsOn and GraphicsOff)
  int max_colour = 15;
  uint8_t colour = 15;       // lines, text
  uint8_t fill_colour = 15;  // bars
  LineStyle line_style = LineStyle::kSolid;
  WriteMode write_mode = WriteMode::kNormal;
  int x = 0, y = 0;  // current position, relative to the viewport
  Viewport viewport;
  int font_height = 16;       // 8 on screens of fewer than 400 lines
  uint8_t kind = kPixelLine;  // PixelKind of what is drawn next
  uint16_t text_group = 0;    // the group of the texts drawn next; 0: none
  uint16_t last_group = 0;
};

// Starts graphics with a driver number: the screen cleared to colour 0, colour and fill
// colour the highest colour, solid lines, normal writing, the whole screen as viewport.
// Returns kGraphicsOk or a negative error code (the surface is unchanged then).
int StartGraphics(GraphicsSurface& s, int driver);
// The first chart after text mode: StartGraphics with the GRAFIK setting; when that fails,
// grafik becomes 0 and automatic detection is tried once more. Returns the last code.
int StartChartGraphics(GraphicsSurface& s, uint8_t& grafik);
// "Grafik konnte nicht initialisiert werden, Fehlercode " and the code without its sign, in
// code page 437.
std::string GraphicsStartErrorText(int code);

// Back to text mode, and graphics on again in the mode started before (the screen cleared and
// the settings back to those after the start). GraphicsOn is false when graphics were never
// started.
void GraphicsOff(GraphicsSurface& s);
bool GraphicsOn(GraphicsSurface& s);

int MaxX(const GraphicsSurface& s);
int MaxY(const GraphicsSurface& s);
int MaxColour(const GraphicsSurface& s);

// Colour numbers above the highest are folded into the mode: any colour other than 0 is 1 on
// a two-colour screen; otherwise the colour modulo the colour count. SetColour sets the fill
// colour as well.
void SetColour(GraphicsSurface& s, int colour);
void SetFillColour(GraphicsSurface& s, int colour);
void SetLineStyle(GraphicsSurface& s, LineStyle style);
void SetWriteMode(GraphicsSurface& s, WriteMode mode);
// What the following lines, symbols and texts are (PixelKind), for the picture in character
// cells; the pixels do not change with it. Texts mark their pixels kPixelText and remember
// the kind; bars and clearing make their pixels plain.
void SetPixelKind(GraphicsSurface& s, uint8_t kind);
// The texts drawn between BeginTextGroup and EndTextGroup make one label, which the
// picture in character cells moves as a whole (ImageText::group).
void BeginTextGroup(GraphicsSurface& s);
void EndTextGroup(GraphicsSurface& s);
// Where a new panel begins (its top y, absolute): a rule in the picture in character cells.
void MarkPanelTop(GraphicsSurface& s, int y);

// One-pixel lines in the colour, line style and write mode; a line sets each of its pixels
// once, so an exclusive-or line drawn twice leaves the screen as it was. The style pattern
// starts at the first point.
void Line(GraphicsSurface& s, int x1, int y1, int x2, int y2);
void MoveTo(GraphicsSurface& s, int x, int y);
// A line from the current position to the point a step (dx, dy) away; the position moves there.
void LineRel(GraphicsSurface& s, int dx, int dy);
void LineTo(GraphicsSurface& s, int x, int y);

// A solid rectangle in the fill colour (corners included, in either order); always written,
// not exclusive-or. Texts it mostly covers are forgotten.
void Bar(GraphicsSurface& s, int left, int top, int right, int bottom);
// The whole screen, or the viewport, cleared to colour 0; the position goes to (0, 0).
void ClearScreen(GraphicsSurface& s);
void ClearViewport(GraphicsSurface& s);
// A solid one-pixel circle in the colour and write mode.
void Circle(GraphicsSurface& s, int x, int y, int radius);

// Text in the built-in font (8 x 16, or 8 x 8 on screens of fewer than 400 lines), in the
// colour and write mode, without background. The text is code page 437. It is remembered in
// image.texts with its box: a new text replaces remembered ones it mostly covers, and the same text
// drawn again exclusive-or at the same place is forgotten.
void DrawText(GraphicsSurface& s, int x, int y, std::string_view text,
              HorizontalJustify h = HorizontalJustify::kLeft,
              VerticalJustify v = VerticalJustify::kTop);
int TextWidth(const GraphicsSurface& s, std::string_view text);
int TextHeight(const GraphicsSurface& s, std::string_view text);

// A character of the font enlarged size times, centred at (x, y), in the colour and write
// mode; a drawing like a line's, not remembered among the texts but among the symbols.
void DrawSymbol(GraphicsSurface& s, int x, int y, uint8_t ch, int size);

// The colour number of a pixel; 0 outside the screen.
int GetPixel(const GraphicsSurface& s, int x, int y);
void PutPixel(GraphicsSurface& s, int x, int y, int colour);

// The viewport in absolute screen pixels; the position goes to its corner.
void SetViewport(GraphicsSurface& s, int left, int top, int right, int bottom, bool clip);

// A rectangle of the screen (relative to the viewport, corners included, cut to the screen)
// with the texts inside it, to be put back unchanged.
struct SavedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> kinds;
  std::vector<ImageText> texts;  // boxes relative to the rectangle's corner
};
SavedImage SaveImage(const GraphicsSurface& s, int left, int top, int right, int bottom);
// Puts a saved rectangle back with its top left corner at (x, y), replacing what is there
// (the texts mostly inside it too); clipped like all drawing.
void RestoreImage(GraphicsSurface& s, int x, int y, const SavedImage& saved);

// Writes the screen as an indexed-colour PNG file. False when the file cannot be written
// (errno tells why).
bool WriteSurfacePng(const GraphicsSurface& s, const std::string& path);

// Shows the screen on the display in place of the text screen; display.EndImage goes back.
void ShowSurface(const GraphicsSurface& s, Display& display);

}  // namespace zentar
