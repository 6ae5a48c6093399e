// The one key reader: keys the program pushed itself, the keyboard and the mouse merged into
// one stream of (character, extended code) pairs; F1 opens help for the topmost help topic.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/program_exit.h"
#include "ui/screen.h"

namespace zentar {

struct Ui;

// An item of a field selector (all 1-based): the highlighted cells start at col; the hotkey
// letter stands one column to the left. Neighbours are item numbers, 0 for none.
struct FieldItem {
  uint8_t col = 0, row = 0, width = 0;
  uint8_t left = 0, right = 0, up = 0, down = 0;
  uint8_t kind = 0;
};

// Field kinds: what typing on the item does.
constexpr uint8_t kFieldPlain = 0;
constexpr uint8_t kFieldText = 1;            // any printable character starts editing
constexpr uint8_t kFieldDigits = 2;          // digits
constexpr uint8_t kFieldDigitsDot = 3;       // digits and "."
constexpr uint8_t kFieldDigitsDotMinus = 4;  // digits, "." and "-"
constexpr uint8_t kFieldEscape = 255;        // not highlighted; a click means Esc

// Click kinds left by the last mouse click.
constexpr uint8_t kClickNone = 0;
constexpr uint8_t kClickLeft = 13;
constexpr uint8_t kClickRight = 27;
constexpr uint8_t kClickBoth = 59;
constexpr uint8_t kClickItem = 254;    // an item was chosen by click
constexpr uint8_t kClickInside = 255;  // inside the current window; the caller decides

// The items whose hotkeys are active everywhere (the menu bar, or the open field selector).
struct HotkeyBar {
  const FieldItem* items = nullptr;  // items[0] is item 1
  int count = 0;
  std::string hotkeys;  // one extended code per item
};

struct MouseState {
  bool present = false;
  bool pointer_mode = false;   // clicks on screen elements
  bool movement_mode = false;  // movements become arrow keys
  uint8_t click_kind = kClickNone;
  int click_col = 0, click_row = 0;
  uint8_t buttons = 0;
  bool left_held = false;
  bool repeating = false;
  bool right_inside_only = false;
  bool help_click = false;  // both buttons (or the middle one) ask for help
  int ref_x = 320, ref_y = 96;
};

struct KeyReader {
  std::array<uint8_t, 6> pending{};
  int pending_len = 0;
  int pending_pos = 0;
  bool f1_help = false;
  std::vector<uint16_t> help_topics;
  bool non_interactive = false;
  uint16_t poll_limit = 0;  // non-interactive: polls (about 1 ms each) before giving up
  MouseState mouse;
  std::FILE* protocol = nullptr;  // ZENTAR.KEY while the keystroke protocol is on
  bool hidden_input = false;      // a password is typed: the protocol gets placeholders
  uint8_t last_scan = 0;          // keyboard scan code of the last key
  bool shift_held = false;        // Shift was held with the last (cursor) key
  bool pasted = false;            // the last key came in pasted text
  // A note on the bottom row (ShowNote): where it stands and what it covers, put back at the
  // next key.
  int note_row = 0;
  std::vector<uint16_t> note_cells, note_covered;
  bool paste_target = false;  // a text field reads: pasted text reaches it (else dropped)
  HotkeyBar hotkey_bar;
  std::function<void()> idle;             // called between polls while waiting
  std::function<uint8_t(Ui&)> show_help;  // the help viewer; returns F1 to pass it on
};

// Reads the next key. Returns the character (0 for an extended key, 255 when a non-interactive
// read found nothing); the extended code made by the mouse goes to mouse_ext, the keyboard's to
// key_ext. After a mouse click the character is 0, both codes are 0 and the click kind is set.
uint8_t ReadKey(Ui& ui, uint8_t* mouse_ext, uint8_t* key_ext);

// The key as one pair: the extended code is the mouse's when it made one.
struct KeyPress {
  uint8_t ch = 0;
  uint8_t ext = 0;
  bool from_mouse = false;
};
// True for the function or cursor key with the extended code (not a character of that code).
inline bool IsExtKey(KeyPress k, uint8_t ext) {
  return k.ch == 0 && k.ext == ext;
}
KeyPress ReadKeyPress(Ui& ui);
uint8_t ReadChar(Ui& ui);
void FlushKeys(Ui& ui);
// Says on the bottom row what an action did that changed nothing on the screen ("Datei ...
// geschrieben"); the note goes with the next key, giving back what it covered.
void ShowNote(Ui& ui, std::string_view text);
void RemoveNote(Ui& ui);
// A look at the keyboard without waiting, for long work that Esc ends: true when Esc was
// typed; another key stays for the next read.
bool EscapeTyped(Ui& ui);
// Queues keys (character, or 0 followed by an extended code) to be read before the keyboard.
bool PushPendingKeys(Ui& ui, std::initializer_list<uint8_t> bytes);

void PushHelpTopic(Ui& ui, int topic);
void PopHelpTopic(Ui& ui);
int TopHelpTopic(const Ui& ui);

// Shows the screen as it is now (before waiting, for instance).
void PresentScreen(Ui& ui);
void Beep(Ui& ui, int frequency, int ms);

// Mouse set-up from the MAUS setting: 0 none, 1 movements as arrow keys, 2 pointing; above 8
// the value minus 8 with the pointer starting at (312, 100); 3..8 count as 2.
void SetUpMouse(Ui& ui, int maus);

// Turns the last click into a key against the window rectangle (see the click kinds).
void MouseClickKey(Ui& ui, uint8_t& ch, uint8_t& ext, Rect window);

}  // namespace zentar
