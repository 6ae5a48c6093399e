// The real terminal: ncursesw shows the text screen, and the keyboard and mouse are read as
// raw bytes from standard input and decoded by TerminalInputParser.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/key_parser.h"

namespace zentar {

// True when standard input and output are both a terminal.
bool HaveTerminal();
// Why the terminal that TERM names cannot show the program (unknown, or it cannot move the
// cursor), as a German message; empty when it can. Sends nothing to the terminal.
std::string TerminalProblem();

class TerminalKeys;

class TerminalDisplay : public Display {
 public:
  TerminalDisplay();
  ~TerminalDisplay() override;
  // Takes over the terminal (alternate screen, raw mode, colours, mouse). False when the
  // terminal cannot be used.
  bool Start();
  // Gives the terminal back as it was; safe to call more than once and from an atexit handler.
  void Stop();

  void Present(const VideoMemory& video) override;
  void Invalidate() override;
  bool Usable() const override { return usable_; }
  void Bell(int frequency, int ms) override;
  bool EnableMouse(bool any_motion) override;
  void DisableMouse() override;
  void ShowImage(const GraphicsImage& image) override;
  void EndImage() override;
  void ReportModifiedKeys(bool on) override;
  // Where keys typed while the terminal is asked about itself go.
  void AttachKeys(TerminalKeys* keys) { keys_ = keys; }

 private:
  void DrawImage();
  void DrawSymbols();
  short TextPair(int fg, int bg, bool& bold);
  void DrawPixels();
  ImageMode ShownImageMode();
  bool TerminalHasSixel();

  struct State;
  std::unique_ptr<State> s_;
  bool usable_ = true;
  TerminalKeys* keys_ = nullptr;
};

class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(int fd = 0) : fd_(fd) {}
  bool Next(InputEvent& event, int timeout_ms) override;
  // Bytes read from the terminal by someone else, to be decoded after those read before.
  void Feed(std::string_view bytes) { pending_.append(bytes); }

 private:
  bool TakeParsed(InputEvent& event, bool more_may_follow);
  // Waits for bytes or a signal; false on time-out. Sets gone_ when the terminal went away.
  bool Fill(int timeout_ms);

  int fd_;
  std::string pending_;
  TerminalInputParser parser_;
  bool gone_ = false;
};

}  // namespace zentar
