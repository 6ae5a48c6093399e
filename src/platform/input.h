// Input events as the terminal delivers them, already in the PC keyboard's terms: a key is a
// character (0 for function and cursor keys), an extended code and the keyboard scan code.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

namespace zentar {

// Extended codes of function and cursor keys.
namespace key {
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF2 = 60;
constexpr uint8_t kF3 = 61;
constexpr uint8_t kF4 = 62;
constexpr uint8_t kF5 = 63;
constexpr uint8_t kF6 = 64;
constexpr uint8_t kF7 = 65;
constexpr uint8_t kF8 = 66;
constexpr uint8_t kF9 = 67;
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPgUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPgDn = 81;
constexpr uint8_t kIns = 82;
constexpr uint8_t kDel = 83;
constexpr uint8_t kShiftF1 = 84;  // Shift+F1..F10 are 84..93
constexpr uint8_t kShiftF3 = 86;
constexpr uint8_t kCtrlF1 = 94;  // Ctrl+F1..F10 are 94..103
constexpr uint8_t kAltF1 = 104;  // Alt+F1..F10 are 104..113
constexpr uint8_t kCtrlLeft = 115;
constexpr uint8_t kCtrlRight = 116;
constexpr uint8_t kCtrlEnd = 117;
constexpr uint8_t kCtrlPgDn = 118;
constexpr uint8_t kCtrlHome = 119;
constexpr uint8_t kCtrlPgUp = 132;
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
// Ctrl with a letter gives the letter's place in the alphabet (Ctrl+A 1 .. Ctrl+Z 26).
constexpr uint8_t kCtrlA = 1, kCtrlB = 2, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6,
                  kCtrlG = 7, kCtrlH = 8, kCtrlI = 9, kCtrlJ = 10, kCtrlK = 11, kCtrlL = 12,
                  kCtrlM = 13, kCtrlN = 14, kCtrlO = 15, kCtrlP = 16, kCtrlQ = 17, kCtrlR = 18,
                  kCtrlS = 19, kCtrlT = 20, kCtrlU = 21, kCtrlV = 22, kCtrlW = 23, kCtrlX = 24,
                  kCtrlY = 25, kCtrlZ = 26;
// Enter with a modifier, as terminals report it only while modified-key reporting is on
// (Display::ReportModifiedKeys): Ctrl-Enter is the line feed character 10 as on the PC,
// Alt-Enter the PC's extended code 28, Shift-Enter a code of its own that no PC key has.
constexpr uint8_t kCtrlEnterChar = 10;
constexpr uint8_t kAltEnter = 28;
constexpr uint8_t kShiftEnter = 240;
}  // namespace key

// Scan code of a letter key (A..Z, either case); 0 for anything else.
uint8_t LetterScanCode(uint8_t letter);
// Scan code of the key that types this ASCII character on a PC keyboard (0 when unknown).
uint8_t ScanCodeOfChar(uint8_t ch);

enum class InputKind : uint8_t { kNone, kKey, kMouse, kResize, kTerminate };

// Mouse buttons as a bit set.
constexpr uint8_t kMouseLeft = 1;
constexpr uint8_t kMouseRight = 2;
constexpr uint8_t kMouseMiddle = 4;

struct InputEvent {
  InputKind kind = InputKind::kNone;
  // Key: character (0 for extended keys), extended code, keyboard scan code.
  uint8_t ch = 0;
  uint8_t ext = 0;
  uint8_t scan = 0;
  // Shift was held with a cursor key, which gives the plain key's code (as the PC's shift
  // state beside the key).
  bool shift = false;
  // Mouse: buttons held after the event, and the pointer in pixels (8 x 8 per cell).
  uint8_t buttons = 0;
  bool press = false;  // a button went down with this event
  int x = 0;
  int y = 0;
  // Terminate: the signal that asked the program to end (0: the terminal went away).
  int signal = 0;
  // Key: the character is part of text the terminal pasted (between its paste markers); it
  // is text to insert, never a command. Line ends come as Enter.
  bool pasted = false;

  static InputEvent Char(uint8_t c) { return {InputKind::kKey, c, 0, ScanCodeOfChar(c)}; }
  static InputEvent Ext(uint8_t code) { return {InputKind::kKey, 0, code, code}; }
  static InputEvent Alt(uint8_t letter) { return Ext(LetterScanCode(letter)); }
  static InputEvent Ctrl(uint8_t letter) {
    return {InputKind::kKey, static_cast<uint8_t>((letter | 0x20) - 'a' + 1), 0,
            LetterScanCode(letter)};
  }
  // A mouse event at the cell (column, row), 1-based.
  static InputEvent MouseAt(int col, int row, uint8_t buttons, bool press) {
    InputEvent e;
    e.kind = InputKind::kMouse;
    e.buttons = buttons;
    e.press = press;
    e.x = (col - 1) * 8;
    e.y = (row - 1) * 8;
    return e;
  }
};

// A source of input events. Next waits at most timeout_ms (-1: until something arrives, 0: no
// wait) and returns false when nothing arrived in time.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual bool Next(InputEvent& event, int timeout_ms) = 0;
};

// Thrown by ScriptedKeys when a test's script is used up and the program would wait.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted()
      : std::runtime_error("scripted keys used up while the program waits for a key") {}
};

// Input for tests. A scripted event is typed when the program waits for a key; a look without
// waiting finds only events added as typed ahead. A wait after the last event throws
// ScriptExhausted, so a test never hangs.
class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::vector<InputEvent> events) {
    for (const InputEvent& e : events) Add(e);
  }
  void Add(InputEvent e) { events_.push_back({e, false}); }
  void AddTypedAhead(InputEvent e) { events_.push_back({e, true}); }
  void AddText(const char* text) {
    for (; *text; ++text) Add(InputEvent::Char(static_cast<uint8_t>(*text)));
  }
  bool Next(InputEvent& event, int timeout_ms) override {
    if (events_.empty() || (timeout_ms == 0 && !events_.front().typed_ahead)) {
      if (timeout_ms == 0) return false;
      throw ScriptExhausted();
    }
    event = events_.front().event;
    events_.pop_front();
    ++consumed;
    return true;
  }
  std::size_t Remaining() const { return events_.size(); }
  int consumed = 0;

 private:
  struct Scripted {
    InputEvent event;
    bool typed_ahead;
  };
  std::deque<Scripted> events_;
};

}  // namespace zentar
