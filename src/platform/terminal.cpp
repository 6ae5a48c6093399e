#include "platform/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/signals.h"
#include "platform/terminal_image.h"

namespace zentar {

namespace {

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseAnyMotion = "\x1b[?1003h";
constexpr const char* kMouseOff = "\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l";
constexpr const char* kCursorDefault = "\x1b[0 q";
// Bracketed paste: the terminal marks pasted text, which the key parser takes as text only.
constexpr const char* kPasteMarksOn = "\x1b[?2004h";
constexpr const char* kPasteMarksOff = "\x1b[?2004l";
constexpr const char* kKittyDeleteImages = "\x1b_Ga=d\x1b\\";
// Written by a crash signal: mouse off, colours off, cursor shown, normal screen.
constexpr const char* kCrashReset =
    "\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l\x1b[?2004l\x1b[0m\x1b[0 q\x1b[?25h"
    "\x1b[?1049l\r\n";

// PC colour numbers (blue is 1, red 4) to terminal colour numbers (red 1, blue 4).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Colour pairs of the text screen are 1..256; images take theirs from here on.
constexpr int kFirstImagePair = 257;

TerminalDisplay* g_active = nullptr;

void RestoreAtExit() {
  if (g_active) g_active->Stop();
}

void WriteAll(const char* s) {
  fputs(s, stdout);
  fflush(stdout);
}

// Bytes of the first `columns` characters of a UTF-8 text (the texts here have no wide ones).
std::size_t BytesOfColumns(std::string_view text, int columns) {
  std::size_t i = 0;
  for (int n = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == columns) break;
  }
  return i;
}

// The message while the terminal is smaller than the screen: short lines, so it fits even a
// small terminal whole; a line wider than the terminal is broken at its spaces.
void ShowTooSmall(int need_cols, int need_rows) {
  char need[64], now[64];
  snprintf(need, sizeof need, "Mindestens %d x %d Zeichen.", need_cols, need_rows);
  snprintf(now, sizeof now, "Jetzt sind es %d x %d.", COLS, LINES);
  const std::string_view lines[] = {"Das Terminal ist zu klein.", need, now,
                                    "Bitte das Fenster vergrößern."};
  erase();
  attrset(A_NORMAL);
  int row = 0;
  for (std::string_view rest : lines) {
    while (!rest.empty() && row < LINES) {
      std::size_t cut = BytesOfColumns(rest, COLS);
      if (cut < rest.size()) {
        std::size_t space = rest.rfind(' ', cut);
        if (space != std::string_view::npos && space > 0) cut = space;
      }
      mvaddnstr(row++, 0, rest.data(), static_cast<int>(cut));
      rest.remove_prefix(cut);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
  }
  curs_set(0);
  refresh();
}

}  // namespace

bool HaveTerminal() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

struct TerminalDisplay::State {
  SCREEN* screen = nullptr;
  bool started = false;
  bool wide_colours = false;  // 16 colours and 256 pairs
  bool colours = false;
  std::bitset<257> pair_ready;
  std::vector<uint16_t> shown;  // cells as last sent; empty forces a full repaint
  int shown_rows = 0, shown_cols = 0;
  CursorLook shown_cursor = CursorLook::kBlock;
  bool cursor_known = false;
  bool mouse_on = false;
  bool modified_keys = false;  // modifyOtherKeys and the kitty keyboard flags are on
  bool too_small_shown = false;
  int too_small_cols = 0, too_small_rows = 0;  // the terminal's size when it was shown
  int image_colours = 0;  // colours an image may use; 0: none, the image in black and white
  bool image_shown = false;
  bool utf8_locale = true;  // the user's locale, before the program took C.UTF-8 for itself
  GraphicsImage image;      // kept to draw it again after a resize
  ImageMode shown_mode = ImageMode::kSymbols;
  ImageMode detected_mode = ImageMode::kAutomatic;  // not found out yet
  struct termios start_mode;
  bool have_start_mode = false;
};

TerminalDisplay::TerminalDisplay() : s_(std::make_unique<State>()) {}

TerminalDisplay::~TerminalDisplay() {
  Stop();
}

bool TerminalDisplay::Start() {
  if (s_->started) return true;
  // Wide characters need a UTF-8 locale; C.UTF-8 is always there.
  std::setlocale(LC_ALL, "");
  s_->utf8_locale = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!s_->utf8_locale) std::setlocale(LC_CTYPE, "C.UTF-8");
  s_->have_start_mode = tcgetattr(STDIN_FILENO, &s_->start_mode) == 0;
  InstallSignalHandlers(kCrashReset, s_->have_start_mode ? &s_->start_mode : nullptr);
  s_->screen = newterm(nullptr, stdout, stdin);
  if (!s_->screen) return false;
  set_term(s_->screen);
  s_->started = true;
  g_active = this;
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(RestoreAtExit);
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    s_->colours = true;
    s_->wide_colours = COLORS >= 16 && COLOR_PAIRS >= 257;
    s_->image_colours = COLORS >= 256 ? 256 : COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
  }
  s_->shown.clear();
  WriteAll(kPasteMarksOn);
  return true;
}

void TerminalDisplay::Stop() {
  if (!s_->started) return;
  s_->started = false;
  WriteAll(kPasteMarksOff);
  DisableMouse();
  ReportModifiedKeys(false);
  WriteAll(kCursorDefault);
  curs_set(1);
  endwin();
  delscreen(s_->screen);
  s_->screen = nullptr;
  if (s_->have_start_mode) tcsetattr(STDIN_FILENO, TCSANOW, &s_->start_mode);
  ForgetTerminalReset();
  if (g_active == this) g_active = nullptr;
}

// Reads the terminal size again (after SIGWINCH) and sends everything with the next Present.
void TerminalDisplay::Invalidate() {
  s_->shown.clear();
  if (!s_->started) return;
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);
  if (s_->image_shown) DrawImage();
}

void TerminalDisplay::Bell(int, int) {
  if (s_->started) beep();
}

bool TerminalDisplay::EnableMouse(bool any_motion) {
  if (!s_->started) return false;
  WriteAll(kMouseOn);
  if (any_motion) WriteAll(kMouseAnyMotion);
  s_->mouse_on = true;
  return true;
}

void TerminalDisplay::DisableMouse() {
  if (!s_->mouse_on) return;
  WriteAll(kMouseOff);
  s_->mouse_on = false;
}

// modifyOtherKeys 1 leaves every key that has a plain form alone; kitty flag 1 reports
// ambiguous keys (Esc, Ctrl- and Alt-letters too) as "CSI key ; m u", which the parser reads.
void TerminalDisplay::ReportModifiedKeys(bool on) {
  if (!s_->started || on == s_->modified_keys) return;
  WriteAll(on ? "\x1b[>4;1m\x1b[>1u" : "\x1b[>4;0m\x1b[<u");
  s_->modified_keys = on;
}

void TerminalDisplay::ShowImage(const GraphicsImage& image) {
  if (!s_->started) return;
  s_->image = image;
  s_->image_shown = true;
  DrawImage();
}

void TerminalDisplay::EndImage() {
  bool was_shown = s_->image_shown;
  s_->image_shown = false;
  s_->image = {};
  if (s_->started && was_shown) {
    if (s_->shown_mode == ImageMode::kKitty) WriteAll(kKittyDeleteImages);
    erase();  // the image may reach beyond the text screen
  }
  Invalidate();
}

// Asks the terminal for its primary device attributes and waits for the answer, a second at
// most: it comes within milliseconds, later only on a loaded machine, and the wait ends with
// it. Keys typed meanwhile go to the key reader; an answer that comes later is ignored by it.
bool TerminalDisplay::TerminalHasSixel() {
  constexpr int kWaitMs = 1000;
  WriteAll(std::string(kDeviceAttributesQuery).c_str());
  std::string input, answer;
  bool found = false;
  for (int waited = 0; !found && waited < kWaitMs; waited += 10) {
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 10) > 0 && (fd.revents & POLLIN)) {
      char buf[256];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      input.append(buf, static_cast<std::size_t>(n));
      found = TakeDeviceAttributes(input, answer);
    }
  }
  if (keys_ && !input.empty()) keys_->Feed(input);
  return found && AnswerHasSixel(answer);
}

// The mode of the setting, or else what the terminal was found to be (found out once).
ImageMode TerminalDisplay::ShownImageMode() {
  if (image_mode != ImageMode::kAutomatic) return image_mode;
  if (s_->detected_mode == ImageMode::kAutomatic) {
    ImageMode mode = ImageModeOfTerminal(TerminalTraitsFromEnvironment());
    if (mode == ImageMode::kAutomatic)
      mode = TerminalHasSixel() ? ImageMode::kSixel : ImageMode::kSymbols;
    s_->detected_mode = mode;
  }
  return s_->detected_mode;
}

void TerminalDisplay::DrawImage() {
  ImageMode mode = ShownImageMode();
  s_->shown_mode = mode;
  if (mode == ImageMode::kSymbols)
    DrawSymbols();
  else
    DrawPixels();
}

// A real image at the top left, as large as fits above the last line (so that the terminal
// does not scroll); ncurses is told nothing but that the screen is empty.
void TerminalDisplay::DrawPixels() {
  erase();
  curs_set(0);
  refresh();
  int cell_width = 8, cell_height = 16;  // when the terminal does not tell
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0 &&
      ws.ws_col > 0 && ws.ws_row > 0) {
    cell_width = ws.ws_xpixel / ws.ws_col;
    cell_height = ws.ws_ypixel / ws.ws_row;
  }
  std::string bytes = PixelImageBytes(s_->image, s_->shown_mode, COLS, std::max(LINES - 1, 1),
                                      cell_width, cell_height);
  WriteAll("\x1b[H");
  fwrite(bytes.data(), 1, bytes.size(), stdout);
  fflush(stdout);
}

// The image in symbols over the whole terminal with its texts as characters, in colour pairs
// of its own as far as they suffice, else in the text screen's (SymbolsForTerminal).
void TerminalDisplay::DrawSymbols() {
  State& s = *s_;
  const int own_pairs = s.colours ? std::min(COLOR_PAIRS, 32767) - kFirstImagePair : 0;
  const char* term = std::getenv("TERM");
  const SymbolSet symbols = SymbolSetOf(s.utf8_locale, term ? term : "");
  const TerminalSymbols shown = SymbolsForTerminal(
      s.image, COLS, LINES, symbols, s.colours ? s.image_colours : 0, own_pairs, s.wide_colours);
  for (const auto& [colour, n] : shown.own_pairs)
    init_pair(static_cast<short>(kFirstImagePair + n), static_cast<short>(colour.first),
              static_cast<short>(colour.second));

  erase();
  attrset(A_NORMAL);
  const SymbolPicture& picture = shown.picture;
  for (int row = 0; row < picture.rows; ++row)
    for (int col = 0; col < picture.cols; ++col) {
      const SymbolCell& cell = picture.At(col, row);
      wchar_t wc[2] = {static_cast<wchar_t>(cell.ch), 0};
      short pair = 0;
      attr_t a = A_NORMAL;
      if (shown.text_pairs) {
        // terminal colour numbers to the PC's (the same exchange of red and blue)
        bool bold = false;
        pair = TextPair(kPcToCurses[cell.fg & 7] | (cell.fg & 8),
                        kPcToCurses[cell.bg & 7] | (cell.bg & 8), bold);
        if (bold) a |= A_BOLD;
      } else if (shown.colours) {
        pair = static_cast<short>(kFirstImagePair + shown.own_pairs.at({cell.fg, cell.bg}));
      } else if (cell.bg != 0) {
        a = A_REVERSE;
      }
      cchar_t cc;
      setcchar(&cc, wc, a, pair, nullptr);
      mvadd_wch(row, col, &cc);
    }
  curs_set(0);
  refresh();
}

// The text screen's pair of PC colours fg on bg, set up when first used: 16 on 16 where
// the terminal has them, else 8 on 8 with the bright foregrounds bold.
short TerminalDisplay::TextPair(int fg, int bg, bool& bold) {
  State& s = *s_;
  short pair = 0;
  bold = false;
  if (s.wide_colours) {
    pair = static_cast<short>(1 + bg * 16 + fg);
    if (!s.pair_ready[static_cast<std::size_t>(pair)]) {
      init_pair(pair, static_cast<short>(kPcToCurses[fg & 7] + (fg & 8)),
                static_cast<short>(kPcToCurses[bg & 7] + (bg & 8)));
      s.pair_ready[static_cast<std::size_t>(pair)] = true;
    }
  } else {
    pair = static_cast<short>(1 + (bg & 7) * 8 + (fg & 7));
    if (!s.pair_ready[static_cast<std::size_t>(pair)]) {
      init_pair(pair, kPcToCurses[fg & 7], kPcToCurses[bg & 7]);
      s.pair_ready[static_cast<std::size_t>(pair)] = true;
    }
    bold = (fg & 8) != 0;
  }
  return pair;
}

void TerminalDisplay::Present(const VideoMemory& video) {
  if (!s_->started || s_->image_shown) return;
  State& s = *s_;
  if (LINES < video.rows || COLS < video.cols) {
    usable_ = false;
    if (!s.too_small_shown || s.too_small_cols != COLS || s.too_small_rows != LINES) {
      ShowTooSmall(video.cols, video.rows);
      s.too_small_shown = true;
      s.too_small_cols = COLS;
      s.too_small_rows = LINES;
    }
    s.shown.clear();
    return;
  }
  usable_ = true;
  if (s.too_small_shown) {
    s.too_small_shown = false;
    clear();
  }
  if (s.shown.size() != video.cells.size() || s.shown_rows != video.rows ||
      s.shown_cols != video.cols) {
    s.shown.assign(video.cells.size(), 0);
    s.shown_rows = video.rows;
    s.shown_cols = video.cols;
    // make every cell differ from what is shown
    for (std::size_t i = 0; i < video.cells.size(); ++i)
      s.shown[i] = static_cast<uint16_t>(~video.cells[i]);
  }
  for (int r = 0; r < video.rows; ++r) {
    for (int c = 0; c < video.cols; ++c) {
      std::size_t i = static_cast<std::size_t>(r * video.cols + c);
      uint16_t cell = video.cells[i];
      if (s.shown[i] == cell) continue;
      s.shown[i] = cell;
      uint8_t attr = static_cast<uint8_t>(cell >> 8);
      int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
      attr_t a = A_NORMAL;
      short pair = 0;
      if (s.colours) {
        bool bold = false;
        pair = TextPair(fg, bg, bold);
        if (bold) a |= A_BOLD;
      } else {
        if (bg > fg) a |= A_REVERSE;
        if (fg & 8) a |= A_BOLD;
      }
      wchar_t wc[2] = {static_cast<wchar_t>(kCp437ToUnicode[cell & 0xFF]), 0};
      cchar_t cc;
      setcchar(&cc, wc, a, pair, nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  CursorLook look = LookOfCursorShape(video.cursor_shape);
  if (look != CursorLook::kHidden && video.Contains(video.cursor_col, video.cursor_row))
    move(video.cursor_row - 1, video.cursor_col - 1);
  else
    look = CursorLook::kHidden;
  curs_set(look == CursorLook::kHidden ? 0 : 1);
  refresh();
  if (look != CursorLook::kHidden && (!s.cursor_known || look != s.shown_cursor)) {
    WriteAll(look == CursorLook::kUnderline ? "\x1b[4 q" : "\x1b[2 q");
    s.shown_cursor = look;
    s.cursor_known = true;
  }
}

bool TerminalKeys::Fill(int timeout_ms) {
  struct pollfd fds[2] = {{fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  int nfds = fds[1].fd >= 0 ? 2 : 1;
  int r = poll(fds, static_cast<nfds_t>(nfds), timeout_ms);
  if (r < 0) return errno == EINTR;  // a signal: let the caller look at the flags
  if (r == 0) return false;
  if (nfds == 2 && (fds[1].revents & POLLIN)) DrainSignalWake();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buf[256];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0)
      pending_.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
      gone_ = true;
  }
  return true;
}

bool TerminalKeys::TakeParsed(InputEvent& event, bool more_may_follow) {
  while (!pending_.empty()) {
    ParseResult r = parser_.Parse(pending_, more_may_follow);
    if (r.consumed == 0) return false;
    pending_.erase(0, r.consumed);
    if (r.has_event) {
      event = r.event;
      return true;
    }
  }
  return false;
}

bool TerminalKeys::Next(InputEvent& event, int timeout_ms) {
  constexpr int kSequencePause = 30;  // ms: a lone ESC is the Esc key after this
  for (;;) {
    if (int sig = PendingTerminateSignal()) {
      event = {};
      event.kind = InputKind::kTerminate;
      event.signal = sig;
      return true;
    }
    if (TakeRedrawRequest()) {
      event = {};
      event.kind = InputKind::kResize;
      return true;
    }
    if (TakeParsed(event, true)) return true;
    if (gone_) {
      event = {};
      event.kind = InputKind::kTerminate;
      return true;
    }
    if (!pending_.empty()) {
      // The start of a sequence: wait briefly for the rest.
      if (!Fill(kSequencePause) && !gone_) {
        if (TakeParsed(event, false)) return true;
      }
      continue;
    }
    if (!Fill(timeout_ms)) return false;
  }
}

}  // namespace zentar
