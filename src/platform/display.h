// Where the text screen and the graphics images are shown: a terminal, or nowhere (tests and
// runs without a terminal).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics_image.h"
#include "platform/video.h"

namespace zentar {

// How a terminal shows images: chosen from what the terminal is, or forced by the user.
enum class ImageMode : uint8_t {
  kAutomatic = 0,
  kSymbols = 1,  // Unicode symbols in character cells, texts as real characters
  kSixel = 2,
  kKitty = 3,
  kIterm2 = 4,
};

class Display {
 public:
  virtual ~Display() = default;
  // Shows the cells; only what changed since the last call needs to go out.
  virtual void Present(const VideoMemory& video) = 0;
  // The terminal changed size or was garbled: the next Present sends everything.
  virtual void Invalidate() = 0;
  // False while the screen cannot show the whole text screen (terminal too small).
  virtual bool Usable() const = 0;
  // The terminal bell (the frequency and length of the tone are lost on a terminal).
  virtual void Bell(int frequency, int ms) = 0;
  // Asks the terminal to report the mouse; any_motion also reports moves without a button.
  // False when there is no mouse.
  virtual bool EnableMouse(bool any_motion) = 0;
  virtual void DisableMouse() = 0;
  // Shows the image in place of the text screen until EndImage; Present changes nothing on the
  // screen meanwhile. Another ShowImage replaces the image.
  virtual void ShowImage(const GraphicsImage& image) = 0;
  // Back to the text screen: the next Present shows all of it again.
  virtual void EndImage() = 0;
  // Asks the terminal to report keys with modifiers it otherwise sends plain (Ctrl-, Shift- and
  // Alt-Enter: xterm's modifyOtherKeys, the kitty keyboard protocol), and to stop again.
  virtual void ReportModifiedKeys(bool /*on*/) {}
  // How later images are shown; kAutomatic lets the display find out.
  void SetImageMode(ImageMode mode) { image_mode = mode; }
  ImageMode image_mode = ImageMode::kAutomatic;
};

class HeadlessDisplay : public Display {
 public:
  void Present(const VideoMemory& video) override {
    ++presents;
    if (showing_image) return;  // the image stays on the screen
    last = video;
    if (keep_history) history.push_back(video);
  }
  void Invalidate() override { ++invalidations; }
  bool Usable() const override { return true; }
  void Bell(int frequency, int ms) override {
    ++bells;
    last_bell_frequency = frequency;
    last_bell_ms = ms;
    tones.push_back({frequency, ms});
  }

  bool EnableMouse(bool) override { return mouse_available; }
  void DisableMouse() override {}
  void ShowImage(const GraphicsImage& image) override {
    images.push_back(image);
    showing_image = true;
  }
  void EndImage() override {
    showing_image = false;
    Invalidate();
  }

  bool mouse_available = true;
  int presents = 0;
  int invalidations = 0;
  int bells = 0;
  int last_bell_frequency = 0;
  int last_bell_ms = 0;
  std::vector<std::pair<int, int>> tones;  // frequency and length of every bell, in order
  VideoMemory last;
  bool keep_history = false;  // tests that look at screens shown earlier
  std::vector<VideoMemory> history;
  std::vector<GraphicsImage> images;  // every image shown, in order
  bool showing_image = false;         // between ShowImage and EndImage
};

}  // namespace zentar
