// How the terminal shows images: what the environment tells, the device attributes answer
// among typed keys, and the bytes of real images.
#include "platform/terminal_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zentar {
namespace {

// Covers the way from recognising a terminal to sending it an image, with literals in place of a
// real terminal. ImageModeOfTerminal picks a mode from environment traits, and kAutomatic leaves
// the choice to the terminal's own answer. TakeDeviceAttributes cuts that answer out of the
// pending input and AnswerHasSixel reads it. PixelImageBytes then encodes a palette image for the
// chosen mode.
TEST(TerminalImage, TheEnvironmentDecidesUnlessOnlyTheTerminalCanTell) {
  // The last flag outranks the rest: "xterm-kitty" with both flags set still gives kSymbols.
  struct Case {
    TerminalTraits traits;
    ImageMode mode;
  } cases[] = {
      {{"xterm-256color", "", "", false, false}, ImageMode::kAutomatic},  // ask for sixel
      {{"xterm-kitty", "", "", false, false}, ImageMode::kKitty},
      {{"xterm-256color", "", "", true, false}, ImageMode::kKitty},
      {{"xterm-256color", "iTerm.app", "", false, false}, ImageMode::kIterm2},
      {{"xterm-256color", "", "iTerm2", false, false}, ImageMode::kIterm2},
      {{"xterm-256color", "WezTerm", "", false, false}, ImageMode::kIterm2},
      {{"tmux-256color", "tmux", "", false, true}, ImageMode::kSymbols},
      {{"xterm-kitty", "", "", true, true}, ImageMode::kSymbols},  // inside tmux in kitty
      {{"screen", "", "", false, false}, ImageMode::kSymbols},
      {{"linux", "", "", false, false}, ImageMode::kSymbols},
      {{"", "", "", false, false}, ImageMode::kSymbols},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImageModeOfTerminal(c.traits), c.mode)
        << c.traits.term << " " << c.traits.term_program;
}

TEST(TerminalImage, TheDeviceAttributesAnswerIsTakenFromAmongKeys) {
  std::string input = "a\x1b[A";  // a key, then Up
  std::string answer;
  input += "\x1b[?62;4";
  // An incomplete answer must leave the input untouched, so that the next bytes can simply be
  // appended.
  EXPECT_FALSE(TakeDeviceAttributes(input, answer));  // not whole yet
  EXPECT_EQ(input, "a\x1b[A\x1b[?62;4");
  input += ";22cx\x1b[<0;5;7M";  // then a key and a mouse click
  ASSERT_TRUE(TakeDeviceAttributes(input, answer));
  EXPECT_EQ(answer, "\x1b[?62;4;22c");
  // The keys before and the click after the answer close up in their old order; Up and the click
  // also start with "\x1b[" and must not be taken for it.
  EXPECT_EQ(input, "a\x1b[Ax\x1b[<0;5;7M");
}

TEST(TerminalImage, SixelIsAttributeFourAfterTheClass) {
  // The first number is the class, so "?4c" does not count, and numbers are compared whole: 14 is
  // not 4.
  struct Case {
    const char* answer;
    bool sixel;
  } cases[] = {{"\x1b[?62;4;6c", true},
               {"\x1b[?63;1;2;4;6;9;15;22c", true},
               {"\x1b[?64;1;2;6;9;15;18;21;22c", false},
               {"\x1b[?6c", false},
               {"\x1b[?4c", false},
               {"\x1b[?63;14c", false},
               {"\x1b[?1;2c", false}};
  for (const Case& c : cases) EXPECT_EQ(AnswerHasSixel(c.answer), c.sixel) << c.answer + 1;
}

TEST(TerminalImage, RealImagesInEachProtocolFitTheTerminal) {
  GraphicsImage image;
  image.width = 640;
  image.height = 480;
  image.pixels.assign(640 * 480, 0);
  // Row 240 starts at index 240 * 640 = 153600; it gets the second palette colour, so both entries
  // are in use.
  for (int x = 0; x < 640; ++x) image.pixels[240 * 640 + x] = 1;
  image.palette = {{0, 0, 0}, {255, 255, 85}};
  struct Case {
    ImageMode mode;
    const char* start;
    const char* end;
  } cases[] = {{ImageMode::kSixel, "\x1bP", "\x1b\\"},
               {ImageMode::kKitty, "\x1b_G", "\x1b\\"},
               {ImageMode::kIterm2, "\x1b]1337;File=", "\a"}};
  for (const Case& c : cases) {
    // 80 x 24 cells of 10 x 20 pixels leave an area of 800 x 480.
    std::string bytes = PixelImageBytes(image, c.mode, 80, 24, 10, 20);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(c.start), 0u) << static_cast<int>(c.mode);
    EXPECT_NE(bytes.rfind(c.end), std::string::npos);
  }
  // a sixel image says its size: 4:3 in at most 800 x 480 pixels
  std::string sixel = PixelImageBytes(image, ImageMode::kSixel, 80, 24, 10, 20);
  // In sixel data a double quote introduces the raster attributes: two aspect numbers, then width
  // and height in pixels.
  std::size_t raster = sixel.find('"');
  ASSERT_NE(raster, std::string::npos);
  int pan = 0, pad = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(sixel.c_str() + raster, "\"%d;%d;%d;%d", &pan, &pad, &width, &height), 4);
  EXPECT_LE(width, 800);
  EXPECT_LE(height, 480);
  // The tolerance leaves room for rounding: at height 480, widths from 616 to 664 pass.
  EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.05);
}

}  // namespace
}  // namespace zentar
