/*
 * Merges queued keys, keyboard and mouse into one stream of key codes, and also looks after the
 * bottom-row note, the help-topic stack and the mouse set-up. ReadKey empties the pending queue
 * first, then waits for input events; mouse events become keys through PointerPress or
 * MovementEvent, depending on the mode. A click that makes no key is left in MouseState, and
 * MouseClickKey later interprets it against a window, so it must be handled before the next
 * ReadKey resets the click kind. The shared state lives in ui.keys.
 */
#include "ui/keys.h"

#include <algorithm>

#include "ui/ui.h"

namespace zentar {

namespace {

constexpr int kRepeatFirstMs = 500;  // a held left button repeats its click after this
constexpr int kRepeatNextMs = 50;    // and then this often
constexpr int kMoveThresholdY = 20;  // movement mode, in mouse pixels
// The division is done in integers: 320 / 96 is 3, so the threshold is 60 pixels.
constexpr int kMoveThresholdX = 20 * (320 / 96);

void LogKey(KeyReader& k, uint8_t ch, uint8_t ext) {
  if (!k.protocol) return;
  if (k.hidden_input && ch >= 32)  // what is typed into a password never reaches the file
    std::fprintf(k.protocol, "%3c%4u\n", '*', 0);
  else if (ch < 32)
    std::fprintf(k.protocol, "%3u%4u\n", ch, ext);
  else
    std::fprintf(k.protocol, "%3c%4u\n", ch, ext);
}

// How long one wait for input may take.
int WaitBound(const KeyReader& k) {
  // This test comes first so that a held button cannot lengthen a non-interactive read.
  if (k.non_interactive) return k.poll_limit;
  if (k.mouse.left_held && k.mouse.pointer_mode)
    return k.mouse.repeating ? kRepeatNextMs : kRepeatFirstMs;
  if (k.idle) return 1;
  return -1;
}

bool IsTopRightCorner(uint8_t c) {
  return c == 0xBB || c == 0xBF;
}

// A left click on the top row of the topmost window with a close box: close, find or help box.
bool ClickOnBoxes(Ui& ui, uint8_t& ch, uint8_t& mouse_ext) {
  Screen& s = ui.screen;
  MouseState& m = ui.keys.mouse;
  if (s.close_box_stack.empty()) return false;
  // An entry packs the row into the high byte and the column into the low one: 0x0523 is row 5,
  // column 35.
  int box_row = s.close_box_stack.back() >> 8;
  int box_col = s.close_box_stack.back() & 0xFF;
  if (m.click_row != box_row) return false;
  if (m.click_col == box_col) {
    ch = key::kEsc;
    return true;
  }
  if (m.click_col < box_col) return false;
  uint8_t letter = CellChar(s, m.click_col, m.click_row);
  // The click must hit the letter itself, with "[" directly to its left.
  if ((letter != 'F' && letter != 'H') || CellChar(s, m.click_col - 1, m.click_row) != '[')
    return false;
  // A top right corner between the close box and the click means the window has already ended, so
  // the letter belongs to something else on that row.
  for (int c = box_col; c < m.click_col; ++c)
    if (IsTopRightCorner(CellChar(s, c, box_row))) return false;
  mouse_ext = letter == 'F' ? key::kCtrlF1 : key::kF1;
  return true;
}

// Pointer mode: a button went down. Returns true when the click made a key of its own.
bool PointerPress(Ui& ui, const InputEvent& ev, uint8_t& ch, uint8_t& mouse_ext) {
  MouseState& m = ui.keys.mouse;
  // Eight mouse pixels make one cell and cells count from 1: x 0 to 7 is column 1, x 312 is column
  // 40.
  m.click_col = ev.x / 8 + 1;
  m.click_row = ev.y / 8 + 1;
  bool left = ev.buttons & kMouseLeft, right = ev.buttons & kMouseRight;
  bool middle = ev.buttons & kMouseMiddle;
  m.click_kind = (middle || (left && right)) ? kClickBoth : left ? kClickLeft : kClickRight;
  if (m.click_kind == kClickLeft && ClickOnBoxes(ui, ch, mouse_ext)) {
    // The click has become a key, so its kind is cleared to keep a caller from handling it a
    // second time.
    m.click_kind = kClickNone;
    return true;
  }
  if (m.click_kind == kClickBoth && m.help_click) {
    mouse_ext = key::kF1;
    m.click_kind = kClickNone;
    return true;
  }
  return false;
}

// Movement mode: the mouse as arrow keys, its buttons as Enter, Esc and F1.
bool MovementEvent(Ui& ui, const InputEvent& ev, uint8_t& ch, uint8_t& mouse_ext) {
  MouseState& m = ui.keys.mouse;
  if (ev.press) {
    bool left = ev.buttons & kMouseLeft, right = ev.buttons & kMouseRight;
    if ((ev.buttons & kMouseMiddle) || (left && right))
      mouse_ext = key::kF1;
    else
      ch = left ? key::kEnter : key::kEsc;
    return true;
  }
  // Distance is measured from the reference point, not the previous event, so slow movements add
  // up. Only the axis that made a key gets a new reference: from y 96, y 116 gives nothing, while
  // 117 gives Down and becomes the new reference.
  int dy = ev.y - m.ref_y, dx = ev.x - m.ref_x;
  if (dy < -kMoveThresholdY || dy > kMoveThresholdY) {
    mouse_ext = dy < 0 ? key::kUp : key::kDown;
    m.ref_y = ev.y;
    return true;
  }
  if (dx < -kMoveThresholdX || dx > kMoveThresholdX) {
    mouse_ext = dx < 0 ? key::kLeft : key::kRight;
    m.ref_x = ev.x;
    return true;
  }
  return false;
}

}  // namespace

void ShowNote(Ui& ui, std::string_view text) {
  Screen& s = ui.screen;
  KeyReader& k = ui.keys;
  // An older note must go first, or its text would be saved as the covered screen and put back
  // later.
  RemoveNote(ui);
  constexpr int kWidth = 54;  // the bottom row up to the hotkey legend
  const int row = s.video.rows;
  uint8_t attr = CellAttr(s, 2, row);
  std::string line = " " + std::string(text.substr(0, kWidth - 1));
  line.resize(kWidth, ' ');
  k.note_row = row;
  k.note_covered.clear();
  k.note_cells.clear();
  for (int c = 1; c <= kWidth; ++c) k.note_covered.push_back(s.video.cells[s.video.Index(c, row)]);
  WriteTextAttr(s, 1, row, line, attr);
  // The cells are read back as they were written, so RemoveNote can tell which of them still show
  // the note.
  for (int c = 1; c <= kWidth; ++c) k.note_cells.push_back(s.video.cells[s.video.Index(c, row)]);
  PresentScreen(ui);
}

void RemoveNote(Ui& ui) {
  Screen& s = ui.screen;
  KeyReader& k = ui.keys;
  if (k.note_cells.empty()) return;
  // only what still shows the note: a screen drawn over it meanwhile stays
  if (k.note_row >= 1 && k.note_row <= s.video.rows) {
    for (std::size_t c = 0; c < k.note_cells.size(); ++c) {
      uint16_t& cell = s.video.cells[s.video.Index(static_cast<int>(c) + 1, k.note_row)];
      if (cell == k.note_cells[c]) cell = k.note_covered[c];
    }
  }
  k.note_cells.clear();
  k.note_covered.clear();
}

void PresentScreen(Ui& ui) {
  if (ui.display) ui.display->Present(ui.screen.video);
}

void Beep(Ui& ui, int frequency, int ms) {
  if (ui.display) ui.display->Bell(frequency, ms);
}

uint8_t ReadKey(Ui& ui, uint8_t* mouse_ext_out, uint8_t* key_ext_out) {
  KeyReader& k = ui.keys;
  uint8_t mouse_ext = 0, key_ext = 0, ch = 0;
  auto finish = [&](uint8_t c) {
    if (mouse_ext_out) *mouse_ext_out = mouse_ext;
    if (key_ext_out) *key_ext_out = key_ext;
    return c;
  };
  k.pasted = false;
  if (k.pending_len > 0) {
    // A 0 in the queue takes the next byte as its extended code, so 0, 59 comes out as one F1.
    // Queued keys return before the log and help handling below, so a queued F1 goes straight to
    // the caller.
    ch = k.pending[k.pending_pos++];
    if (ch == 0 && k.pending_pos < k.pending_len) key_ext = k.pending[k.pending_pos++];
    if (k.pending_pos >= k.pending_len) k.pending_len = k.pending_pos = 0;
    return finish(ch);
  }
  k.mouse.click_kind = kClickNone;
  unsigned polls = 0;
  for (;;) {
    if (!k.non_interactive) PresentScreen(ui);
    InputEvent ev;
    int bound = WaitBound(k);
    bool got = ui.input && ui.input->Next(ev, bound);
    ++polls;
    if (!got) {
      if (k.non_interactive) {
        if (k.protocol) std::fprintf(k.protocol, "%7u\n", polls);
        return finish(255);
      }
      // No event came in time while the left button is down: the click is reported again at its
      // old position, first after 500 ms, then every 50 ms.
      if (k.mouse.left_held && k.mouse.pointer_mode) {  // auto-repeat of the held click
        k.mouse.repeating = true;
        k.mouse.click_kind = kClickLeft;
        return finish(0);
      }
      if (k.idle) k.idle();
      continue;
    }
    switch (ev.kind) {
      case InputKind::kResize:
        if (ui.display) ui.display->Invalidate();
        continue;
      case InputKind::kTerminate:
        throw TerminateRequest{ev.signal};
      case InputKind::kMouse: {
        if (!k.mouse.present) continue;
        k.mouse.buttons = ev.buttons;
        // Only the left button on its own counts as held; pressing another one as well ends the
        // repeat.
        k.mouse.left_held = (ev.buttons & kMouseLeft) && ev.buttons == kMouseLeft;
        if (!k.mouse.left_held) k.mouse.repeating = false;
        bool made_key = false;
        if (k.mouse.pointer_mode) {
          if (!ev.press) continue;
          made_key = PointerPress(ui, ev, ch, mouse_ext);
          if (!made_key) return finish(0);  // the click waits for MouseClickKey
        } else if (k.mouse.movement_mode) {
          made_key = MovementEvent(ui, ev, ch, mouse_ext);
        }
        if (!made_key) continue;
        // The viewer reads its keys through a nested ReadKey. Any result but F1 means help was
        // shown and closed, so that key is swallowed and waiting goes on; F1 is passed to the
        // caller.
        if (ch == 0 && mouse_ext == key::kF1 && k.f1_help && k.show_help &&
            k.show_help(ui) != key::kF1) {
          ch = 0;
          mouse_ext = 0;
          continue;
        }
        return finish(ch);
      }
      case InputKind::kKey: {
        if (ui.display && !ui.display->Usable()) continue;  // nothing to see: keys are lost
        if (ev.pasted && !k.paste_target) continue;         // pasted text is no command
        RemoveNote(ui);                                     // a note stays until the next key
        k.pasted = ev.pasted;
        k.last_scan = ev.scan;
        k.shift_held = ev.shift;
        ch = ev.ch;
        key_ext = ch == 0 ? ev.ext : 0;
        LogKey(k, ch, key_ext);
        if (ch == 0 && key_ext == key::kF1 && k.f1_help && k.show_help &&
            k.show_help(ui) != key::kF1) {
          key_ext = 0;
          continue;
        }
        return finish(ch);
      }
      case InputKind::kNone:
        continue;
    }
  }
}

KeyPress ReadKeyPress(Ui& ui) {
  uint8_t m = 0, kb = 0;
  uint8_t ch = ReadKey(ui, &m, &kb);
  return {ch, m ? m : kb, m != 0};
}

uint8_t ReadChar(Ui& ui) {
  return ReadKey(ui, nullptr, nullptr);
}

void FlushKeys(Ui& ui) {
  KeyReader& k = ui.keys;
  bool saved = k.non_interactive;
  uint16_t saved_limit = k.poll_limit;
  k.non_interactive = true;
  k.poll_limit = 0;
  // Queued keys are dropped directly; the loop then reads with a zero limit until ReadKey reports
  // 255.
  k.pending_len = k.pending_pos = 0;
  while (ReadKey(ui, nullptr, nullptr) != 255 || k.mouse.click_kind != kClickNone) {
  }
  k.non_interactive = saved;
  k.poll_limit = saved_limit;
}

bool EscapeTyped(Ui& ui) {
  KeyReader& k = ui.keys;
  // Queued keys are only looked at, not taken, so they stay for the next read.
  if (k.pending_len > 0) return k.pending[static_cast<std::size_t>(k.pending_pos)] == key::kEsc;
  bool saved = k.non_interactive;
  uint16_t saved_limit = k.poll_limit;
  k.non_interactive = true;
  k.poll_limit = 0;
  uint8_t mouse_ext = 0, key_ext = 0;
  uint8_t ch = ReadKey(ui, &mouse_ext, &key_ext);
  k.non_interactive = saved;
  k.poll_limit = saved_limit;
  if (ch == 255 || (ch == 0 && mouse_ext == 0 && key_ext == 0)) return false;
  if (ch == key::kEsc) return true;
  // The key just read goes back through the queue. The queue is empty here, because a filled one
  // returned above, so the two bytes of an extended key fit.
  if (ch)
    PushPendingKeys(ui, {ch});
  else
    PushPendingKeys(ui, {0, mouse_ext ? mouse_ext : key_ext});
  return false;
}

bool PushPendingKeys(Ui& ui, std::initializer_list<uint8_t> bytes) {
  KeyReader& k = ui.keys;
  // pending_len also counts bytes already read, so room comes back only once ReadKey has drained
  // the queue. Keys go in whole or not at all: with five bytes stored, two more are refused.
  if (k.pending_len + static_cast<int>(bytes.size()) > static_cast<int>(k.pending.size()))
    return false;
  for (uint8_t b : bytes) k.pending[static_cast<std::size_t>(k.pending_len++)] = b;
  return true;
}

void PushHelpTopic(Ui& ui, int topic) {
  ui.keys.help_topics.push_back(static_cast<uint16_t>(topic));
}

void PopHelpTopic(Ui& ui) {
  if (!ui.keys.help_topics.empty()) ui.keys.help_topics.pop_back();
}

// An empty stack gives -1, distinct from a pushed topic 0, which ShowHelp takes as no help.
int TopHelpTopic(const Ui& ui) {
  return ui.keys.help_topics.empty() ? -1 : ui.keys.help_topics.back();
}

void SetUpMouse(Ui& ui, int maus) {
  MouseState& m = ui.keys.mouse;
  // 10 becomes 2 with the other starting point, while 8 is not above the limit and is simply cut
  // to 2.
  bool centred = maus > 8;
  if (centred) maus -= 8;
  if (maus >= 3) maus = 2;
  // This resets all mouse state, including right_inside_only and help_click, so callers must set
  // those after this call.
  m = MouseState{};
  ui.screen.pointer_mode = false;
  if (maus == 0 || !ui.display) {
    if (ui.display) ui.display->DisableMouse();
    return;
  }
  m.present = ui.display->EnableMouse(maus == 1);
  if (!m.present) return;
  m.pointer_mode = maus == 2;
  m.movement_mode = maus == 1;
  ui.screen.pointer_mode = m.pointer_mode;
  m.ref_x = centred ? 312 : 320;
  m.ref_y = centred ? 100 : 96;
}

// ch and ext are written only where the click means something, so the caller has to initialise
// them.
void MouseClickKey(Ui& ui, uint8_t& ch, uint8_t& ext, Rect w) {
  MouseState& m = ui.keys.mouse;
  int col = m.click_col, row = m.click_row;
  bool inside_rect = col >= w.left && col <= w.right && row >= w.top && row <= w.bottom;
  switch (m.click_kind) {
    case kClickLeft:
      if (row == w.top && col >= w.left && col <= w.right) {
        // The fourth cell of the top border is the close box; the rest of that border scrolls up,
        // as the bottom border scrolls down.
        if (col == w.left + 3)
          ch = key::kEsc;
        else
          ext = key::kUp;
        return;
      }
      if (row == w.bottom && col >= w.left && col <= w.right) {
        ext = key::kDown;
        return;
      }
      if (col > w.left && col < w.right && row > w.top && row < w.bottom) {
        m.click_kind = kClickInside;
        return;
      }
      {
        const HotkeyBar& bar = ui.keys.hotkey_bar;
        for (int i = 0; i < bar.count && bar.items; ++i) {
          const FieldItem& it = bar.items[i];
          // The range starts one column early to take in the hotkey letter: an item at column 10
          // with width 5 answers to columns 9 to 14.
          if (it.row != row || col < it.col - 1 || col > it.col + it.width - 1) continue;
          if (it.kind == kFieldEscape) {
            ch = key::kEsc;
          } else if (i >= static_cast<int>(bar.hotkeys.size())) {
            // An item beyond the hotkey string has no code of its own, so it is reported as Enter
            // with its 1-based number in ext; kClickItem tells this apart from a typed Enter.
            ch = key::kEnter;
            ext = static_cast<uint8_t>(i + 1);
            m.click_kind = kClickItem;
          } else {
            ch = 0;
            ext = static_cast<uint8_t>(bar.hotkeys[static_cast<std::size_t>(i)]);
          }
          return;
        }
      }
      return;
    case kClickRight:
      if (!m.right_inside_only || inside_rect) ch = key::kEsc;
      return;
    case kClickBoth:
      if (m.help_click) ext = key::kF1;
      return;
    default:
      return;
  }
}

}  // namespace zentar
