// The graphics surface: modes, lines and their styles, exclusive-or, bars, circles, the
// viewport, saved rectangles, text and its remembered boxes, PNG files.
#include "chart/graphics_surface.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "temp_dir.h"

namespace zentar {
namespace {

// Uses EXPECT since ASSERT cannot stand in a function that returns a value; after a failed start
// the test reports it and still runs on.
GraphicsSurface Started(int driver = kAutomaticDriver) {
  GraphicsSurface s;
  EXPECT_EQ(StartGraphics(s, driver), kGraphicsOk);
  return s;
}

// Pixels x0..x1 of row y as digits (colours below 10).
std::string Row(const GraphicsSurface& s, int y, int x0, int x1) {
  // GetPixel counts from the viewport's origin, so a test that has moved the viewport sets it back
  // to the full screen before it reads rows at absolute positions.
  std::string out;
  for (int x = x0; x <= x1; ++x) out += static_cast<char>('0' + GetPixel(s, x, y));
  return out;
}

// A screen full of different colours, so exclusive-or and restoring have something to keep.
void Scribble(GraphicsSurface& s) {
  // 7 and 3 have no factor in common with 16, so along a row and down a column all 16 values come
  // up before one repeats.
  for (int y = 0; y <= MaxY(s); ++y)
    for (int x = 0; x <= MaxX(s); ++x) PutPixel(s, x, y, (x * 7 + y * 3) % 16);
}

TEST(GraphicsSurface, EachGrafikSettingGivesItsSizeAndColours) {
  struct Case {
    int grafik, max_x, max_y, max_colour;
  } cases[] = {{0, 639, 479, 15},   {1, 639, 199, 1},    {2, 319, 199, 3},    {3, 639, 349, 15},
               {4, 639, 349, 3},    {5, 639, 349, 1},    {6, 1023, 767, 255}, {7, 719, 347, 1},
               {8, 639, 399, 1},    {9, 639, 479, 15},   {10, 719, 349, 1},   {21, 639, 399, 255},
               {22, 639, 479, 255}, {23, 799, 599, 255}, {24, 1023, 767, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grafik);
    GraphicsSurface s;
    uint8_t grafik = static_cast<uint8_t>(c.grafik);
    // The setting is passed by reference, as a fallback to detection overwrites it; for these
    // numbers it must come back unchanged.
    ASSERT_EQ(StartChartGraphics(s, grafik), kGraphicsOk);
    EXPECT_EQ(grafik, c.grafik);
    EXPECT_EQ(MaxX(s), c.max_x);
    EXPECT_EQ(MaxY(s), c.max_y);
    EXPECT_EQ(MaxColour(s), c.max_colour);
    EXPECT_EQ(s.image.palette.size(), static_cast<std::size_t>(c.max_colour + 1));
    // The taller font begins at 400 rows: max_y 349 gives 8, max_y 399 already gives 16.
    EXPECT_EQ(TextHeight(s, "X"), c.max_y < 399 ? 8 : 16);
    EXPECT_EQ(GetPixel(s, c.max_x, c.max_y), 0);
  }
}

TEST(GraphicsSurface, AnUnknownDriverFailsAndTheChartFallsBackToDetection) {
  // The numbers lie just outside the accepted ranges 0 to 10 and 21 to 24, plus the largest value
  // a byte can hold.
  for (int grafik : {11, 20, 25, 255}) {
    GraphicsSurface s;
    EXPECT_EQ(StartGraphics(s, grafik), kGraphicsInvalidDriver);
    EXPECT_EQ(s.driver, -1);
    EXPECT_FALSE(GraphicsOn(s));  // never started
    uint8_t setting = static_cast<uint8_t>(grafik);
    // The surface that has just failed is used again: a failed start must not keep a later one
    // from working. The caller's setting becomes 0, which gives 640 x 480.
    EXPECT_EQ(StartChartGraphics(s, setting), kGraphicsOk);
    EXPECT_EQ(setting, 0);
    EXPECT_EQ(MaxX(s), 639);
    EXPECT_EQ(MaxY(s), 479);
  }
  EXPECT_EQ(GraphicsStartErrorText(kGraphicsInvalidDriver),
            "Grafik konnte nicht initialisiert werden, Fehlercode 4");
}

TEST(GraphicsSurface, GraphicsOnAgainKeepsTheModeWithAFreshScreen) {
  GraphicsSurface s = Started(1);
  // Colour, line style, viewport and a remembered text are all moved away from their starting
  // state, so that the checks after GraphicsOn can tell a reset from values that were simply left
  // alone.
  SetColour(s, 1);
  SetLineStyle(s, LineStyle::kDotted);
  SetViewport(s, 10, 10, 20, 20, true);
  DrawText(s, 0, 0, "A");
  GraphicsOff(s);
  EXPECT_FALSE(s.on);
  ASSERT_TRUE(GraphicsOn(s));
  EXPECT_TRUE(s.on);
  EXPECT_EQ(MaxY(s), 199);
  EXPECT_EQ(s.line_style, LineStyle::kSolid);
  EXPECT_EQ(s.viewport.right, 639);
  EXPECT_TRUE(s.image.texts.empty());
  EXPECT_EQ(GetPixel(s, 10, 10), 0);
}

// Folding is neither clamping nor a plain remainder. With 16 colours 17 becomes 1, not 15; with
// two colours 14 becomes 1, although 14 % 2 is 0 and would draw in the background colour.
TEST(GraphicsSurface, ColoursAboveTheHighestFoldIntoTheMode) {
  struct Case {
    int driver, colour, drawn;
  } cases[] = {{0, 15, 15}, {0, 17, 1}, {1, 14, 1}, {1, 0, 0}, {2, 15, 3}, {22, 200, 200}};
  for (const Case& c : cases) {
    GraphicsSurface s = Started(c.driver);
    SetColour(s, c.colour);
    // A line whose two ends are the same point still sets that one pixel.
    Line(s, 0, 0, 0, 0);
    EXPECT_EQ(GetPixel(s, 0, 0), c.drawn) << c.driver << " " << c.colour;
  }
}

// Dotted is two pixels on and two off, dashed five on and three off. Twenty pixels hold five
// dotted periods, or two dashed ones and the five-pixel run's first four pixels.
TEST(GraphicsSurface, LineStylesRepeatTheirPatternFromTheFirstPoint) {
  struct Case {
    LineStyle style;
    const char* pixels;  // 20 pixels of a line from x 2 to 21 in colour 1
  } cases[] = {{LineStyle::kSolid, "11111111111111111111"},
               {LineStyle::kDotted, "11001100110011001100"},
               {LineStyle::kDashed, "11111000111110001111"}};
  for (const Case& c : cases) {
    for (bool backwards : {false, true}) {
      GraphicsSurface s = Started();
      SetColour(s, 1);
      SetLineStyle(s, c.style);
      if (backwards) {
        // The pattern starts at the first point given, here x 21, so reading from left to right
        // shows it mirrored.
        Line(s, 21, 5, 2, 5);
        std::string reversed(c.pixels);
        EXPECT_EQ(Row(s, 5, 2, 21), std::string(reversed.rbegin(), reversed.rend()));
      } else {
        Line(s, 2, 5, 21, 5);
        // Reads one pixel beyond either end to show that the line stops exactly at x 2 and x 21.
        EXPECT_EQ(Row(s, 5, 1, 22), "0" + std::string(c.pixels) + "0");
      }
      // vertical lines step the pattern along y
      Line(s, 40, 0, 40, 19);
      std::string column;
      for (int y = 0; y < 20; ++y) column += static_cast<char>('0' + GetPixel(s, 40, y));
      EXPECT_EQ(column, c.pixels);
    }
  }
}

TEST(GraphicsSurface, SlopedLinesSetOnePixelPerStepAndRelativeLinesMoveOn) {
  GraphicsSurface s = Started();
  SetColour(s, 2);
  // y follows the nearest row of x / 3: x 2 is at 0.67 and already goes to row 1, x 5 at 1.67 to
  // row 2. The seven columns get one pixel apiece.
  Line(s, 0, 0, 6, 2);
  EXPECT_EQ(Row(s, 0, 0, 7), "22000000");
  EXPECT_EQ(Row(s, 1, 0, 7), "00222000");
  EXPECT_EQ(Row(s, 2, 0, 7), "00000220");

  MoveTo(s, 100, 100);
  LineRel(s, 5, 0);
  LineRel(s, 0, -3);
  EXPECT_EQ(s.x, 105);
  EXPECT_EQ(s.y, 97);
  EXPECT_EQ(Row(s, 100, 99, 106), "02222220");
  EXPECT_EQ(GetPixel(s, 105, 97), 2);
  // Starts from the position the relative lines left, 105, 97, and includes both ends: 16 pixels
  // from x 90 to 105.
  LineTo(s, 90, 97);
  EXPECT_EQ(Row(s, 97, 89, 106), "022222222222222220");
}

TEST(GraphicsSurface, ExclusiveOrDrawnTwiceLeavesTheScreenAsBefore) {
  GraphicsSurface s = Started();
  Scribble(s);
  const std::vector<uint8_t> before = s.image.pixels;
  SetWriteMode(s, WriteMode::kXor);
  SetColour(s, 15);
  // Both calls must hit the same pixels, since a value returns only after two equal exclusive-ors.
  // The style is therefore set back to solid before the lambda ends; a dotted cross-hair in the
  // second pass would leave traces.
  auto draw = [&] {
    Line(s, 0, 240, 639, 240);  // cross-hair
    Line(s, 320, 0, 320, 479);
    SetLineStyle(s, LineStyle::kDotted);
    Line(s, 3, 7, 600, 411);
    SetLineStyle(s, LineStyle::kSolid);
    Line(s, 600, 20, 13, 470);
    Circle(s, 320, 240, 2);
    Circle(s, 100, 100, 37);
    DrawText(s, 300, 200, "12.03.97  1.234,50");
  };
  draw();
  EXPECT_NE(s.image.pixels, before);
  // Pixels are stored row by row, 640 to a row. Of the shapes only the vertical line crosses this
  // point: Scribble put 14 there, and 14 ^ 15 gives 1.
  EXPECT_EQ(GetPixel(s, 320, 10), (before[10 * 640 + 320]) ^ 15);
  draw();
  EXPECT_EQ(s.image.pixels, before);
  EXPECT_TRUE(s.image.texts.empty());  // the text drawn twice is gone again
}

TEST(GraphicsSurface, BarFillsItsRectangleInTheFillColourOnly) {
  GraphicsSurface s = Started();
  SetColour(s, 4);
  // Must come after SetColour, which sets the fill colour as well; the other way round the bar
  // would be drawn in 4.
  SetFillColour(s, 3);
  SetWriteMode(s, WriteMode::kXor);  // bars are always written
  Bar(s, 12, 6, 10, 4);              // corners in either order
  for (int y = 3; y <= 7; ++y) EXPECT_EQ(Row(s, y, 9, 13), y == 3 || y == 7 ? "00000" : "03330");
  SetColour(s, 5);  // sets the fill colour too
  // A bar of a single pixel, over the earlier one. Exclusive-or would give 3 ^ 5 = 6 here, so the
  // 5 proves that the write mode is ignored.
  Bar(s, 11, 5, 11, 5);
  EXPECT_EQ(Row(s, 5, 9, 13), "03530");
}

TEST(GraphicsSurface, CircleOfRadiusTwoIsAPriceMark) {
  GraphicsSurface s = Started();
  SetColour(s, 1);
  // Radius 2 spans five pixels, 8 to 12, with the four corners left out and the centre empty.
  Circle(s, 10, 10, 2);
  const char* expected[] = {"0000000", "0011100", "0100010", "0100010",
                            "0100010", "0011100", "0000000"};
  for (int dy = -3; dy <= 3; ++dy) EXPECT_EQ(Row(s, 10 + dy, 7, 13), expected[dy + 3]) << dy;
}

TEST(GraphicsSurface, TheViewportMovesTheOriginAndClipsWhenAsked) {
  GraphicsSurface s = Started();
  SetColour(s, 1);
  // Both corners belong to the viewport, so it is 10 x 10 pixels. The bar from 8, 8 thus keeps
  // just the 2 x 2 pixels at 108 to 109, 58 to 59.
  SetViewport(s, 100, 50, 109, 59, true);
  Line(s, -20, 5, 40, 5);  // absolute y 55
  Circle(s, 0, 0, 3);
  Bar(s, 8, 8, 30, 30);
  // The text box would cover absolute rows 30 to 45, above the viewport's first row 50, so it must
  // leave no remembered text either.
  DrawText(s, 5, -20, "W");
  EXPECT_EQ(GetPixel(s, 0, 5), 1);  // relative to the viewport
  SetViewport(s, 0, 0, 639, 479, true);
  EXPECT_EQ(Row(s, 55, 98, 111), "00111111111100");
  EXPECT_EQ(GetPixel(s, 103, 50), 1);  // the circle's lower right part only
  EXPECT_EQ(GetPixel(s, 97, 50), 0);
  EXPECT_EQ(GetPixel(s, 100, 47), 0);
  EXPECT_EQ(Row(s, 59, 107, 111), "01100");
  EXPECT_EQ(Row(s, 60, 107, 111), "00000");
  EXPECT_TRUE(s.image.texts.empty());  // wholly outside

  SetViewport(s, 100, 50, 109, 59, false);  // moves the origin, but no clipping
  Line(s, -20, 20, 40, 20);
  SetViewport(s, 0, 0, 639, 479, true);
  // x -20 to 40 becomes 80 to 140, 61 pixels, at row 20 + 50 = 70, which lies below the viewport.
  EXPECT_EQ(Row(s, 70, 79, 141), std::string(1, '0').append(61, '1').append("0"));
}

TEST(GraphicsSurface, ASavedRectangleComesBackUnchangedWithItsTexts) {
  GraphicsSurface s = Started();
  Scribble(s);
  SetColour(s, 14);
  DrawText(s, 205, 105, "DAX");
  const std::vector<uint8_t> before = s.image.pixels;
  const std::vector<ImageText> texts_before = s.image.texts;
  SetViewport(s, 100, 100, 400, 300, true);
  // Saving uses the viewport's origin but is not clipped by it: rows 90 to 99 lie above the
  // viewport and still belong to the 111 x 51 pixels.
  SavedImage saved = SaveImage(s, 90, -10, 200, 40);  // absolute 190..300, 90..140
  EXPECT_EQ(saved.width, 111);
  EXPECT_EQ(saved.height, 51);
  ASSERT_EQ(saved.texts.size(), 1u);
  SetColour(s, 0);
  SetFillColour(s, 0);
  // Covers absolute 190 to 300, 100 to 140, and with it the whole box of "DAX" at 205, 105, so the
  // remembered text goes too.
  Bar(s, 90, 0, 200, 40);
  Line(s, 90, 0, 200, 40);
  EXPECT_TRUE(s.image.texts.empty());
  RestoreImage(s, 90, -10, saved);  // clipped to the viewport
  SetViewport(s, 0, 0, 639, 479, true);
  // The same absolute place as the clipped restore before. Restoring twice must still leave one
  // entry for "DAX", as the comparison with texts_before shows.
  RestoreImage(s, 190, 90, saved);
  EXPECT_EQ(s.image.pixels, before);
  EXPECT_EQ(s.image.texts, texts_before);
}

TEST(GraphicsSurface, TextIsJustifiedAroundItsPositionAndItsBoxRemembered) {
  struct Case {
    HorizontalJustify h;
    VerticalJustify v;
    int left, top;  // of the box of "Kurs" (32 x 16) drawn at (100, 200)
  } cases[] = {
      {HorizontalJustify::kLeft, VerticalJustify::kTop, 100, 200},
      {HorizontalJustify::kCenter, VerticalJustify::kCenter, 84, 192},
      {HorizontalJustify::kRight, VerticalJustify::kBottom, 69, 185},
      {HorizontalJustify::kRight, VerticalJustify::kTop, 69, 200},
  };
  // Right and bottom put the last pixel of the box on the position: 100 - 32 + 1 = 69 and 200 - 16
  // + 1 = 185. Centring takes off half the size: 100 - 16 = 84 and 200 - 8 = 192.
  for (const Case& c : cases) {
    GraphicsSurface s = Started();
    SetColour(s, 12);
    EXPECT_EQ(TextWidth(s, "Kurs"), 32);
    EXPECT_EQ(TextHeight(s, "Kurs"), 16);
    DrawText(s, 100, 200, "Kurs", c.h, c.v);
    ASSERT_EQ(s.image.texts.size(), 1u);
    EXPECT_EQ(s.image.texts[0], (ImageText{c.left, c.top, 32, 16, 12, "Kurs"}));
    int lit = 0, outside = 0;
    // The window reaches beyond all four boxes, so a stray pixel next to one of them is counted as
    // outside.
    for (int y = 150; y < 250; ++y)
      for (int x = 40; x < 160; ++x) {
        bool in = x >= c.left && x < c.left + 32 && y >= c.top && y < c.top + 16;
        if (GetPixel(s, x, y)) (in ? lit : outside)++;
      }
    EXPECT_GT(lit, 40);
    EXPECT_EQ(outside, 0);
  }
}

TEST(GraphicsSurface, UmlautsHaveTheirOwnGlyphs) {
  // each umlaut and sharp s against the letter it comes from: dots above, or a glyph at all
  const std::pair<char, char> pairs[] = {{'\x84', 'a'}, {'\x94', 'o'}, {'\x81', 'u'}, {'\x8E', 'A'},
                                         {'\x99', 'O'}, {'\x9A', 'U'}, {'\xE1', 'B'}};
  GraphicsSurface s = Started();
  // Gives the 8 x 16 cell of one character and, row by row, whether anything in it is lit. The
  // screen is cleared first so that the previous glyph cannot mix with the new one.
  auto pixels = [&](char c) {
    ClearScreen(s);
    DrawText(s, 0, 0, std::string(1, c));
    std::vector<bool> lit_rows;
    for (int y = 0; y < 16; ++y) lit_rows.push_back(Row(s, y, 0, 7) != "00000000");
    return std::make_pair(SaveImage(s, 0, 0, 7, 15).pixels, lit_rows);
  };
  for (auto [umlaut, letter] : pairs) {
    auto [u_pixels, u_rows] = pixels(umlaut);
    auto [l_pixels, l_rows] = pixels(letter);
    EXPECT_NE(u_pixels, l_pixels) << int(static_cast<uint8_t>(umlaut));
    EXPECT_NE(u_pixels, std::vector<uint8_t>(128, 0));
    // The sharp s has no dots, so its height says nothing against the B.
    if (letter != 'B') {  // the dots stand above where the letter starts
      auto first = [](const std::vector<bool>& rows) {
        return std::find(rows.begin(), rows.end(), true) - rows.begin();
      };
      EXPECT_LT(first(u_rows), first(l_rows)) << int(static_cast<uint8_t>(umlaut));
    }
  }
}

TEST(GraphicsSurface, RememberedTextsFollowWhatCoversThem) {
  GraphicsSurface s = Started();
  DrawText(s, 0, 0, "Titel");
  DrawText(s, 600, 100, "123,4");
  DrawText(s, 600, 120, "120,0");
  DrawText(s, 604, 104, "125,0");  // over the first price: replaces it
  // The replaced price is removed and the new one goes to the end, after "Titel" and "120,0".
  ASSERT_EQ(s.image.texts.size(), 3u);
  EXPECT_EQ(s.image.texts[2].text, "125,0");
  SetFillColour(s, 0);
  // Hides rows 120 to 130, 11 of the 16 rows of "120,0", which is then forgotten. It also touches
  // the last two rows of "125,0", too little to lose it.
  Bar(s, 600, 118, 639, 130);  // most of "120,0"
  // Covers 11 of the title's 40 columns; a text that is mostly visible stays remembered.
  Bar(s, 0, 0, 10, 15);        // a corner of the title only
  ASSERT_EQ(s.image.texts.size(), 2u);
  EXPECT_EQ(s.image.texts[0].text, "Titel");
  ClearViewport(s);
  EXPECT_TRUE(s.image.texts.empty());
}

using PngFile = testing::InTempDir;

TEST_F(PngFile, WrittenAndReadBackGivesTheSamePixels) {
  // One mode for each palette size: 2, 4, 16 and 256 colours.
  for (int driver : {1, 2, 9, 23}) {
    SCOPED_TRACE(driver);
    GraphicsSurface s = Started(driver);
    Scribble(s);
    SetColour(s, 200);
    DrawText(s, 10, 10, "Kurs \x84\x94\x81");
    Line(s, 0, 0, MaxX(s), MaxY(s));
    ASSERT_TRUE(WriteSurfacePng(s, "chart.png"));

    png_image png;
    // libpng's simplified interface wants the structure zeroed and its version set before reading
    // begins.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, "chart.png")) << png.message;
    EXPECT_EQ(png.width, static_cast<png_uint_32>(MaxX(s) + 1));
    EXPECT_EQ(png.height, static_cast<png_uint_32>(MaxY(s) + 1));
    // Checked before the format is overwritten below: the file itself must hold palette indices,
    // not RGB values.
    EXPECT_TRUE(png.format & PNG_FORMAT_FLAG_COLORMAP);
    // Makes libpng convert to three bytes a pixel. It has to be set before PNG_IMAGE_SIZE, which
    // works out the buffer size from it.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows without gaps, so pixel i is found at byte 3 * i.
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) << png.message;
    // Differences are counted and checked once, so a broken file gives one message instead of one
    // per pixel.
    int wrong = 0;
    for (std::size_t i = 0; i < s.image.pixels.size(); ++i) {
      Rgb c = s.image.ColourOf(s.image.pixels[i]);
      wrong += rgb[3 * i] != c.r || rgb[3 * i + 1] != c.g || rgb[3 * i + 2] != c.b;
    }
    EXPECT_EQ(wrong, 0);
  }
  GraphicsSurface s = Started();
  // A file that cannot be created is reported through the return value.
  EXPECT_FALSE(WriteSurfacePng(s, "no/such/directory/chart.png"));
}

}  // namespace
}  // namespace zentar
