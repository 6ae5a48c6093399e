/*
 * Draws centred message boxes and builds questions on them. MessageBox lays out and opens the box,
 * then either waits for a key and cleans up itself or leaves the box open with its state in
 * ui.message. AskYesNo and PromptText use the second way: they open a box with free columns, read
 * the answer at the cursor it left behind, and call CloseMessageBox. ui.message holds one
 * rectangle and one saved area, so there is room for one open box at a time.
 */
#include "ui/dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

void MirrorMessage(Ui& ui, std::string_view text) {
  if (!ui.mirror || text.empty()) return;
  std::string line;
  for (char c : text)
    if (c != '\r' && c != '\n') line += c;
  // a message may quote a file: nothing of it may act on the terminal
  std::fprintf(ui.mirror, "ZENTAR: %s\n", Cp437ToUtf8(VisibleControls(line)).c_str());
  std::fflush(ui.mirror);
}

void MessageBox(Ui& ui, std::string_view text_in, bool wait, int extra) {
  MirrorMessage(ui, text_in);
  if (wait && ui.mirror) return;  // nobody there to press a key: the run goes on
  Screen& s = ui.screen;
  MessageState& m = ui.message;
  if (m.open) CloseMessageBox(ui);  // one box at a time
  PushScreenState(s);
  SetCursorKind(s, 0);
  FullScreenWindow(s);
  uint8_t saved_frame = s.colours.frame;
  bool saved_shadow = s.shadow;
  bool pushed_topic = false;
  std::string title;
  if (wait) {
    // A negative extra is a help topic: ErrorBox with topic 7 passes -7, which is pushed as 7, and
    // extra becomes 0 so that the layout below reserves no field.
    if (extra < 0) {
      PushHelpTopic(ui, -extra);
      pushed_topic = true;
      extra = 0;
    }
    if (m.beep_on_error) Beep(ui, 440, 400);
    FlushKeys(ui);
    title = "Fehler";
    s.colours.frame = s.colours.error;
    s.shadow = false;
  } else {
    s.colours.frame = s.colours.message;
  }
  std::string text;
  for (char c : text_in)
    if (c != '\r' && c != '\n') text += c;
  // Text and field share one row: with 80 columns and extra 2, at most 73 characters are kept. A
  // text of 18 then fills 20 columns, 31 to 50, inside a frame from 29 to 52.
  int max_len = std::max(0, s.Cols() - extra - 5);
  if (static_cast<int>(text.size()) > max_len) text.resize(static_cast<std::size_t>(max_len));
  text.append(static_cast<std::size_t>(std::max(0, extra)), ' ');
  int len = static_cast<int>(text.size());
  int text_col = s.Cols() / 2 - (len - 1) / 2;
  // h is the distance from the middle row to each edge. One line on 25 rows gives 1: rows 11 to
  // 13, text on 12. The 5 lines of AskYesNo give 3: rows 9 to 15, text on 11, answers on 13.
  int h = m.lines == 1 ? (s.Rows() <= 40 ? 1 : 2) : (m.lines + 1) / 2;
  m.rect = {text_col - 2, s.Rows() / 2 - h, text_col + len + 1, s.Rows() / 2 + h};
  bool close_box = extra > 0 || m.lines > 1 || wait;
  bool help_box = TopHelpTopic(ui) > 0;
  OpenWindow(s, m.rect, title, &m.save, close_box, help_box);
  int text_row = m.rect.top + (h > 1 ? 2 : 1);
  WriteTextAttr(s, text_col, text_row, text, s.colours.window);
  // The cursor is left just behind the text, before the free columns; AskYesNo and PromptText find
  // their field from it.
  GotoCell(s,
           text_col + static_cast<int>(text.size() - static_cast<std::size_t>(std::max(0, extra))),
           text_row);
  m.open = true;
  if (wait) {
    KeyPress k;
    do {
      k = ReadKeyPress(ui);
      ClickedRowInside(ui, k, m.rect);
    } while (k.ch != key::kEnter && k.ch != key::kEsc);
    CloseWindow(s, m.rect, m.save);
    m.open = false;
    if (pushed_topic) PopHelpTopic(ui);
    s.shadow = saved_shadow;
    s.colours.frame = saved_frame;
    PopScreenState(s);
    // The box is closed and the screen state restored first, because AskYesNo opens a box of its
    // own in the same MessageState.
    if (m.long_running && k.ch == key::kEsc)
      m.abort_requested = AskYesNo(ui, "Aktuelle Funktion beenden?"_cp, kHelpConfirm, true);
    return;
  }
  // The colour matters only while the frame is drawn; the pushed screen state stays until
  // CloseMessageBox pops it.
  s.colours.frame = saved_frame;
}

void CloseMessageBox(Ui& ui) {
  MessageState& m = ui.message;
  if (!m.open) return;
  CloseWindow(ui.screen, m.rect, m.save);
  m.open = false;
  PopScreenState(ui.screen);
}

void ErrorBox(Ui& ui, std::string_view text, int help_topic) {
  MessageBox(ui, text, true, help_topic > 0 ? -help_topic : 0);
}

bool AskYesNo(Ui& ui, std::string_view question, int help_topic, bool default_yes) {
  Screen& s = ui.screen;
  if (help_topic) PushHelpTopic(ui, help_topic);
  HotkeyBar saved_bar = ui.keys.hotkey_bar;
  std::vector<uint16_t> saved_boxes = s.close_box_stack;
  bool pointer = ui.keys.mouse.pointer_mode;
  ui.message.lines = pointer ? 5 : 1;
  // without a mouse the answers are named, the one Enter takes in capitals
  std::string shown(question);
  if (!pointer) shown += default_yes ? " (J/n)" : " (j/N)";
  MessageBox(ui, shown, false, 2);
  ui.message.lines = 1;
  Rect box = ui.message.rect;
  int answer_col = s.video.cursor_col + 1;
  int answer_row = s.video.cursor_row;
  SetCursorKind(s, 2);
  GotoCell(s, answer_col, answer_row);
  // Stays 0 when the question is left without J or N, and 0 returns false just as N does.
  uint8_t answer = 0;
  if (pointer) {
    int row = s.Rows() / 2 + 1;
    int ja = s.Cols() == 40 ? 16 : 36, nein = s.Cols() == 40 ? 21 : 41;
    WriteTextAttr(s, ja, row, " Ja ", s.colours.window);
    WriteTextAttr(s, nein, row, "Nein", s.colours.window);
    std::vector<FieldItem> items(2);
    items[0] = {static_cast<uint8_t>(ja), static_cast<uint8_t>(row), 4, 2, 2, 0, 0, 0};
    items[1] = {static_cast<uint8_t>(nein), static_cast<uint8_t>(row), 4, 1, 1, 0, 0, 0};
    int current = default_yes ? 1 : 2;
    KeyPress k = SelectField(ui, items, current, nullptr, ExitKeys{"JjNn", ""}, "", 0);
    if (k.ch == key::kEnter)
      answer = current == 1 ? 'J' : 'N';
    else if (k.ch == 'J' || k.ch == 'j')
      answer = 'J';
    else if (k.ch == 'N' || k.ch == 'n')
      answer = 'N';
  } else {
    for (;;) {
      KeyPress k = ReadKeyPress(ui);
      ClickedRowInside(ui, k, box);
      uint8_t c = UpperCp437(k.ch);
      if (c == key::kEnter) c = default_yes ? 'J' : 'N';
      if (c == 'J' || c == 'N') {
        answer = c;
        PutChar(s, answer_row, answer_col, c, s.colours.window);
        PresentScreen(ui);
        break;
      }
      if (c == key::kEsc) break;
    }
  }
  SetCursorKind(s, 0);
  CloseMessageBox(ui);
  s.close_box_stack = saved_boxes;
  ui.keys.hotkey_bar = saved_bar;
  if (help_topic) PopHelpTopic(ui);
  return answer == 'J';
}

bool PromptText(Ui& ui, std::string_view label, int length, std::string& text, bool upper) {
  // One column more than the field, for the blank between label and input.
  MessageBox(ui, label, false, length + 1);
  GotoCell(ui.screen, ui.screen.video.cursor_col + 1, ui.screen.video.cursor_row);
  std::string allowed = upper ? std::string(1, kEditUpper) : std::string();
  ui.edit.start_offset = 0;
  KeyPress k = LineEdit(ui, text, length, length, allowed, ExitKeys{"\r\x1b", ""});
  CloseMessageBox(ui);
  std::size_t first = text.find_first_not_of(' ');
  // Trimming happens after Esc too, so text may have changed even when the result is false.
  text = first == std::string::npos ? std::string()
                                    : text.substr(first, text.find_last_not_of(' ') - first + 1);
  return k.ch != key::kEsc;
}

}  // namespace zentar
