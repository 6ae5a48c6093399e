// The display contract for graphics images, on the headless display: an image stays on the
// screen while the text screen is presented, and EndImage brings the text screen back whole.
#include "platform/display.h"

#include <gtest/gtest.h>

namespace zentar {
namespace {

TEST(HeadlessDisplay, ImageStaysUntilEndImageThenTheTextScreenReturns) {
  HeadlessDisplay headless;
  Display& display = headless;
  VideoMemory text;
  text.cells[0] = 0x0741;  // "A"
  display.Present(text);

  GraphicsImage first{2, 1, {1, 0}, {{0, 0, 0}, {255, 255, 255}}};
  GraphicsImage second{1, 1, {0}, {{0, 0, 170}}};
  display.ShowImage(first);
  text.cells[0] = 0x0742;  // "B", written while the image is shown
  display.Present(text);
  display.ShowImage(second);  // replaces the first
  EXPECT_TRUE(headless.showing_image);
  EXPECT_EQ(headless.last.cells[0], 0x0741);
  ASSERT_EQ(headless.images.size(), 2u);
  EXPECT_EQ(headless.images[0].pixels, first.pixels);
  EXPECT_EQ(headless.images[1].palette, second.palette);
  EXPECT_EQ(headless.invalidations, 0);

  display.EndImage();
  EXPECT_FALSE(headless.showing_image);
  EXPECT_EQ(headless.invalidations, 1);  // the next Present sends everything
  display.Present(text);
  EXPECT_EQ(headless.last.cells[0], 0x0742);
}

}  // namespace
}  // namespace zentar
