#include "platform/key_parser.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace zentar {

namespace {

// Modifier bits as xterm encodes them in the parameter after ";" (value - 1).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// Extended codes of F1..F12 for no modifier, Shift, Ctrl and Alt.
constexpr std::array<std::array<uint8_t, 12>, 4> kFunctionCodes = {{
    {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134},
    {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136},
    {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138},
    {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140},
}};

// The order is that of the columns in kCursorCodes, and kCursorCount sizes its rows, so a change
// here needs the same change there.
enum Cursor {
  kUpKey,
  kDownKey,
  kRightKey,
  kLeftKey,
  kHomeKey,
  kEndKey,
  kInsKey,
  kDelKey,
  kPgUpKey,
  kPgDnKey,
  kCursorCount
};

// Extended codes of the cursor block for no modifier (Shift gives the same), Ctrl and Alt.
constexpr std::array<std::array<uint8_t, kCursorCount>, 3> kCursorCodes = {{
    {72, 80, 77, 75, 71, 79, 82, 83, 73, 81},
    {141, 145, 116, 115, 119, 117, 146, 147, 132, 118},
    {152, 160, 157, 155, 151, 159, 162, 163, 153, 161},
}};

InputEvent ExtKey(uint8_t code) {
  return InputEvent::Ext(code);
}

// A key of the cursor block keeps its plain code with Shift, which the event carries beside it.
InputEvent ShiftedExtKey(uint8_t code, bool shift) {
  InputEvent e = InputEvent::Ext(code);
  const auto& plain = kCursorCodes[0];
  // Function keys do not get the flag, as Shift already changes their code: Shift+F1 is 84, which
  // is not in the plain row.
  e.shift = shift && std::find(plain.begin(), plain.end(), code) != plain.end();
  return e;
}

uint8_t FunctionCode(int index, int mods) {
  // A single row is chosen, so Ctrl beats Alt and Alt beats Shift: Ctrl+Shift+F1 has mods 5 and
  // gives 94.
  int row = (mods & kCtrl) ? 2 : (mods & kAlt) ? 3 : (mods & kShift) ? 1 : 0;
  return kFunctionCodes[row][index];
}

uint8_t CursorCode(Cursor c, int mods) {
  int row = (mods & kCtrl) ? 1 : (mods & kAlt) ? 2 : 0;
  return kCursorCodes[row][c];
}

ParseResult Event(std::size_t consumed, InputEvent e) {
  return {consumed, true, e};
}
// Uses up bytes without an event, so that an unknown sequence does not show up as typed
// characters.
ParseResult Swallow(std::size_t consumed) {
  return {consumed, false, {}};
}

// Final byte of a "CSI 1;m X" or "SS3 X" sequence for the cursor and F1..F4 keys.
bool LetterKey(char final, int mods, uint8_t& code) {
  switch (final) {
    case 'A':
      code = CursorCode(kUpKey, mods);
      return true;
    case 'B':
      code = CursorCode(kDownKey, mods);
      return true;
    case 'C':
      code = CursorCode(kRightKey, mods);
      return true;
    case 'D':
      code = CursorCode(kLeftKey, mods);
      return true;
    case 'H':
      code = CursorCode(kHomeKey, mods);
      return true;
    case 'F':
      code = CursorCode(kEndKey, mods);
      return true;
    case 'P':
      code = FunctionCode(0, mods);
      return true;
    case 'Q':
      code = FunctionCode(1, mods);
      return true;
    case 'R':
      code = FunctionCode(2, mods);
      return true;
    case 'S':
      code = FunctionCode(3, mods);
      return true;
    default:
      return false;
  }
}

// "CSI n ~" keys.
bool TildeKey(int n, int mods, uint8_t& code) {
  switch (n) {
    // Terminals number Home as 1 or 7 and End as 4 or 8.
    case 1:
    case 7:
      code = CursorCode(kHomeKey, mods);
      return true;
    case 2:
      code = CursorCode(kInsKey, mods);
      return true;
    case 3:
      code = CursorCode(kDelKey, mods);
      return true;
    case 4:
    case 8:
      code = CursorCode(kEndKey, mods);
      return true;
    case 5:
      code = CursorCode(kPgUpKey, mods);
      return true;
    case 6:
      code = CursorCode(kPgDnKey, mods);
      return true;
    default:
      break;
  }
  // The numbers have gaps at 16 and 22, hence a table: 17 stands at index 5, which is F6.
  static constexpr int kFn[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int i = 0; i < 12; ++i)
    if (kFn[i] == n) {
      code = FunctionCode(i, mods);
      return true;
    }
  // rxvt reports Shift+F3.. as 25..34
  static constexpr int kShiftFn[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i)
    if (kShiftFn[i] == n) {
      // The table begins with F3, so 25 gives index 2 and code 86. The modifier is implied by the
      // number itself, and mods is not looked at.
      code = FunctionCode(i + 2, kShift);
      return true;
    }
  return false;
}

}  // namespace

ParseResult TerminalInputParser::Parse(std::string_view bytes, bool more_may_follow) {
  if (bytes.empty()) return {};
  if (in_paste) return ParsePasted(bytes, more_may_follow);
  auto b = static_cast<uint8_t>(bytes[0]);
  if (b == 0x1B) return ParseEscape(bytes, more_may_follow);
  if (b == 0x7F || b == 0x08) return Event(1, InputEvent::Char(key::kBackspace));
  if (b == 0) return Swallow(1);
  if (b < 0x80) return Event(1, InputEvent::Char(b));
  // UTF-8: complete the sequence, then find the CP437 character.
  std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (bytes.size() < need) return more_may_follow ? ParseResult{} : Swallow(bytes.size());
  std::size_t i = 0;
  char32_t cp = DecodeUtf8(bytes.substr(0, need), i);
  int c = Cp437FromUnicode(cp);
  if (cp == 0xFFFD || c < 0x80) return Swallow(i == 0 ? 1 : i);
  return Event(i, InputEvent::Char(static_cast<uint8_t>(c)));
}

// Pasted text: characters only, each marked as pasted, until the end marker. A line end
// (CR, LF or CR LF) is Enter, a tab a blank; other control bytes and escape sequences are
// dropped, so that nothing pasted can act as a key.
ParseResult TerminalInputParser::ParsePasted(std::string_view bytes, bool more_may_follow) {
  constexpr std::string_view kEnd = "\x1b[201~";
  auto b = static_cast<uint8_t>(bytes[0]);
  auto pasted = [](std::size_t consumed, uint8_t ch) {
    InputEvent e = InputEvent::Char(ch);
    e.pasted = true;
    return Event(consumed, e);
  };
  if (b == 0x1B) {
    std::size_t n = std::min(bytes.size(), kEnd.size());
    if (bytes.substr(0, n) == kEnd.substr(0, n)) {
      if (n < kEnd.size()) return more_may_follow ? ParseResult{} : Swallow(n);
      in_paste = false;
      return Swallow(n);
    }
    return Swallow(1);
  }
  if (b == '\r') {
    if (bytes.size() == 1 && more_may_follow) return {};
    return pasted(bytes.size() > 1 && bytes[1] == '\n' ? 2 : 1, key::kEnter);
  }
  if (b == '\n') return pasted(1, key::kEnter);
  if (b == '\t') return pasted(1, ' ');
  if (b < 0x20 || b == 0x7F) return Swallow(1);
  in_paste = false;  // the character itself is read as any other
  ParseResult r = Parse(bytes, more_may_follow);
  in_paste = true;
  r.event.pasted = r.has_event;
  return r;
}

ParseResult TerminalInputParser::ParseEscape(std::string_view bytes, bool more_may_follow) {
  // A lone ESC is either the Esc key or the start of a sequence; only the absence of further bytes
  // settles it as the key.
  if (bytes.size() == 1) return more_may_follow ? ParseResult{} : Event(1, InputEvent::Char(27));
  char c = bytes[1];
  if (c == '[') return ParseCsi(bytes, more_may_follow);
  if (c == 'O') {
    // ESC O begins the SS3 keys but is also Alt+O, which is assumed only when nothing more will
    // follow.
    if (bytes.size() == 2) {
      if (more_may_follow) return {};
      return Event(2, InputEvent::Alt('O'));
    }
    uint8_t code;
    if (LetterKey(bytes[2], 0, code)) return Event(3, ExtKey(code));
    return Swallow(3);
  }
  auto u = static_cast<uint8_t>(c);
  // Alt+letter arrives as ESC and the letter. '[' and 'O' had to be dealt with before, since 'O'
  // would pass as a letter here.
  if (LetterScanCode(u)) return Event(2, InputEvent::Alt(u));
  // Alt+1 to Alt+9 have the codes 120 to 128 and Alt+0 follows with 129, as on the keyboard row;
  // Alt+5 gives 124.
  if (c >= '1' && c <= '9') return Event(2, ExtKey(static_cast<uint8_t>(120 + (c - '1'))));
  if (c == '0') return Event(2, ExtKey(129));
  // ESC followed by something else: the Esc key, the rest is read on its own.
  return Event(1, InputEvent::Char(27));
}

ParseResult TerminalInputParser::ParseCsi(std::string_view bytes, bool more_may_follow) {
  // Linux console F1..F5: ESC [ [ A..E
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() == 3) return more_may_follow ? ParseResult{} : Swallow(3);
    char f = bytes[3];
    if (f >= 'A' && f <= 'E') return Event(4, ExtKey(FunctionCode(f - 'A', 0)));
    return Swallow(4);
  }
  // X10 mouse: ESC [ M b x y, each value + 32
  if (bytes.size() >= 3 && bytes[2] == 'M') {
    if (bytes.size() < 6) return more_may_follow ? ParseResult{} : Swallow(bytes.size());
    int cb = static_cast<uint8_t>(bytes[3]) - 32;
    int cx = static_cast<uint8_t>(bytes[4]) - 32;
    int cy = static_cast<uint8_t>(bytes[5]) - 32;
    return MouseEvent(6, cb, cx, cy, (cb & 3) == 3);
  }
  // Parameter bytes, intermediate bytes, then the final byte.
  std::size_t i = 2;
  while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) >= 0x20 &&
         static_cast<uint8_t>(bytes[i]) <= 0x3F)
    ++i;
  if (i == bytes.size()) return more_may_follow ? ParseResult{} : Swallow(i);
  auto final = static_cast<uint8_t>(bytes[i]);
  std::size_t consumed = i + 1;
  if (final < 0x40 || final > 0x7E) return Swallow(i);  // broken sequence: drop what came
  std::string_view params = bytes.substr(2, i - 2);

  bool sgr_mouse = !params.empty() && params[0] == '<';
  if (sgr_mouse) params.remove_prefix(1);
  int p[4] = {0, 0, 0, 0};
  int count = 0;
  for (char ch : params) {
    if (ch == ';') {
      if (++count >= 4) return Swallow(consumed);
    } else if (ch >= '0' && ch <= '9') {
      if (p[count] < 100000) p[count] = p[count] * 10 + (ch - '0');
    } else {
      return Swallow(consumed);  // private or intermediate bytes we do not know
    }
  }
  if (!params.empty()) ++count;

  if (sgr_mouse) {
    if (count != 3 || (final != 'M' && final != 'm')) return Swallow(consumed);
    return MouseEvent(consumed, p[0], p[1], p[2], final == 'm');
  }
  int mods = count >= 2 && p[1] >= 1 ? p[1] - 1 : 0;
  uint8_t code;
  // modified keys: xterm's "CSI 27 ; m ; key ~" and the kitty form "CSI key ; m u"
  if (final == '~' && count == 3 && p[0] == 27) return ModifiedKey(consumed, p[2], mods);
  if (final == 'u') return ModifiedKey(consumed, p[0], mods);
  bool shift_only = (mods & kShift) && !(mods & (kCtrl | kAlt));
  if (final == '~' && count == 1 && (p[0] == 200 || p[0] == 201)) {
    in_paste = p[0] == 200;  // bracketed paste: the text between the markers is pasted
    return Swallow(consumed);
  }
  if (final == '~') {
    if (TildeKey(p[0], mods, code)) return Event(consumed, ShiftedExtKey(code, shift_only));
    return Swallow(consumed);
  }
  if (final == 'Z') return Event(consumed, ExtKey(key::kShiftTab));
  if (LetterKey(static_cast<char>(final), mods, code))
    return Event(consumed, ShiftedExtKey(code, shift_only));
  return Swallow(consumed);
}

ParseResult TerminalInputParser::ModifiedKey(std::size_t consumed, int key_code, int mods) {
  if (key_code == 13) {
    if (mods & kCtrl) {
      // Char looks 10 up as Ctrl+J and sets scan code 0x24, which is why the scan code is replaced
      // afterwards.
      InputEvent e = InputEvent::Char(key::kCtrlEnterChar);
      e.scan = 0x1C;  // the Enter key's, as on the PC
      return Event(consumed, e);
    }
    if (mods & kAlt) return Event(consumed, ExtKey(key::kAltEnter));
    if (mods & kShift) return Event(consumed, ExtKey(key::kShiftEnter));
    return Event(consumed, InputEvent::Char(key::kEnter));
  }
  if (key_code == 9 && (mods & kShift)) return Event(consumed, ExtKey(key::kShiftTab));
  if (key_code == 127) return Event(consumed, InputEvent::Char(key::kBackspace));
  // Codes outside ASCII are dropped, as they would not fit the character set of the events
  // unconverted.
  if (key_code <= 0 || key_code >= 128) return Swallow(consumed);
  auto c = static_cast<uint8_t>(key_code);
  if ((mods & kCtrl) && LetterScanCode(c)) return Event(consumed, InputEvent::Ctrl(c));
  if ((mods & kAlt) && LetterScanCode(c)) return Event(consumed, InputEvent::Alt(c));
  // Shift is applied to letters alone, since what it makes of other keys depends on the keyboard
  // layout.
  if ((mods & kShift) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  return Event(consumed, InputEvent::Char(c));
}

ParseResult TerminalInputParser::MouseEvent(std::size_t consumed, int code, int col, int row,
                                            bool release) {
  if (col < 1 || row < 1) return Swallow(consumed);
  // Must come before the button logic: with bit 64 set the low bits give the direction, 64 up and
  // 65 down, and would otherwise be stored as held buttons.
  if (code & 64) {  // wheel: scroll the list the pointer is on
    if ((code & 3) == 0) return Event(consumed, ExtKey(key::kUp));
    if ((code & 3) == 1) return Event(consumed, ExtKey(key::kDown));
    return Swallow(consumed);
  }
  // The code counts left, middle, right, while the event bits are 1, 4, 2, so a shift by the
  // button number would mix up middle and right.
  static constexpr uint8_t kBit[3] = {kMouseLeft, kMouseMiddle, kMouseRight};
  int button = code & 3;
  bool motion = (code & 32) != 0;
  bool press = false;
  if (button == 3) {
    // A move without a button, code 35, also ends here and leaves the set empty.
    held_buttons = 0;  // X10 release does not say which button
  } else if (release) {
    held_buttons &= static_cast<uint8_t>(~kBit[button]);
  } else if (!motion) {
    // A drag, such as code 32 with the left button, skips this branch: it reports the buttons
    // already held and is no new press.
    held_buttons |= kBit[button];
    press = true;
  }
  return Event(consumed, InputEvent::MouseAt(col, row, held_buttons, press));
}

}  // namespace zentar
