#include "editor/text_editor.h"

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/line_edit.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr std::size_t kJoinLimit = 77;  // two lines are joined only when shorter together

// An extended key has ch 0 and its code in ext; without the test of ch an ordinary character could
// match.
bool IsExt(KeyPress k, uint8_t code) {
  return k.ch == 0 && k.ext == code;
}

// "Änderungen speichern?": 1 Ja (also Enter), 0 Nein, -1 Esc.
int AskSave(Ui& ui) {
  PushHelpTopic(ui, kHelpConfirm);
  MessageBox(ui, "Änderungen speichern?"_cp, false, 2);
  int answer = 1;
  for (;;) {
    KeyPress k = ReadKeyPress(ui);
    // Small letters count as well; any other key is ignored and the question stays.
    uint8_t c = UpperCp437(k.ch);
    if (c == 'J' || c == key::kEnter) break;
    if (c == 'N' || c == key::kEsc) {
      answer = c == 'N' ? 0 : -1;
      break;
    }
  }
  CloseMessageBox(ui);
  PopHelpTopic(ui);
  return answer;
}

KeyPress Legend(Ui& ui) {
  return KeyLegendMenu(ui, 0, 0,
                       {{"PF10    Editor verlassen", {0, key::kF10, false}},
                        {"^Home  Textanfang", {0, key::kCtrlHome, false}},
                        {"^End   Textende", {0, key::kCtrlEnd, false}},
                        {std::string("^Y     Zeile löschen"_cp), {key::kCtrlY, 0, false}}},
                       kHelpEditor);
}

// The keys that end the line edit: the editor's own.
ExitKeys EditorExits() {
  ExitKeys exits{std::string{static_cast<char>(key::kEnter), static_cast<char>(key::kCtrlZ),
                             static_cast<char>(key::kCtrlY)},
                 ""};
  for (uint8_t e : {key::kF1, key::kCtrlF1, key::kF10, key::kCtrlHome, key::kCtrlEnd, key::kDown,
                    key::kUp, key::kPgDn, key::kPgUp, key::kCtrlPgUp, key::kShiftF3})
    exits.exts += static_cast<char>(e);
  return exits;
}

// A read-only text: the warning, until Enter.
void WarnReadOnly(Ui& ui) {
  MessageBox(ui, "Achtung: Änderungen können nicht gespeichert werden!"_cp, false);
  PushHelpTopic(ui, kHelpReadOnly);
  while (ReadKeyPress(ui).ch != key::kEnter) {
  }
  PopHelpTopic(ui);
  CloseMessageBox(ui);
}

// The lines being edited, the cursor in them and the first line shown.
struct EditedText {
  std::vector<std::string>& lines;
  std::size_t cur = 0, first = 0;
  int col = 0;
  bool changed = false;

  explicit EditedText(std::vector<std::string>& text) : lines(text) {}

  // The lines of the page, from first, which moves so that the cursor's line is on it.
  void Show(Screen& s, int text_col, int top, int page, int width) {
    if (cur < first) first = cur;
    if (cur >= first + static_cast<std::size_t>(page))
      first = cur - static_cast<std::size_t>(page) + 1;
    for (int row = 0; row < page; ++row) {
      std::size_t n = first + static_cast<std::size_t>(row);
      std::string shown = n < lines.size() ? lines[n] : std::string();
      shown.resize(static_cast<std::size_t>(width), ' ');
      WriteTextAttr(s, text_col, top + 1 + row, shown, s.colours.window);
    }
  }

  // Enter: to the next line, or (inserting, or on the last line) a new line after the cursor's
  // that takes the rest of it.
  void Enter(Ui& ui) {
    const bool inserting = ui.edit.insert_mode || ui.keys.pasted;  // a pasted line end splits
    if (!inserting && cur < lines.size() - 1) {
      ++cur;
      col = 0;
    } else if (cur + 2 >= kMaxEditorLines) {  // the line number after it must stay below
      ErrorBox(ui, "Nicht genügend Speicher"_cp, kHelpGeneral);
    } else {
      std::string rest;
      if (inserting && static_cast<std::size_t>(col) < lines[cur].size()) {
        rest = lines[cur].substr(static_cast<std::size_t>(col));
        lines[cur].resize(static_cast<std::size_t>(col));
      }
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(cur) + 1, rest);
      ++cur;
      col = 0;
      changed = true;
    }
  }

  // ^Y: the cursor's line goes (the only line is emptied).
  void DeleteLine() {
    if (lines.size() == 1)
      lines[0].clear();
    else
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(cur));
    cur = std::min(cur, lines.size() - 1);
    col = 0;
    changed = true;
  }

  // Del at the end of the line: the next one joins it.
  void JoinNext() {
    if (cur < lines.size() - 1 && lines[cur].size() + lines[cur + 1].size() < kJoinLimit) {
      lines[cur] += lines[cur + 1];
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(cur) + 1);
      changed = true;
    }
  }

  // Backspace at column 1: onto the line before.
  void JoinPrevious() {
    if (cur > 0 && lines[cur - 1].size() + lines[cur].size() < kJoinLimit) {
      col = static_cast<int>(lines[cur - 1].size());
      lines[cur - 1] += lines[cur];
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(cur));
      --cur;
      changed = true;
    }
  }

  // The keys that move the cursor between lines; any other key leaves it.
  void Move(KeyPress k, int page) {
    const std::size_t last = lines.size() - 1;
    const std::size_t step = static_cast<std::size_t>(std::max(page - 1, 1));
    if (IsExt(k, key::kDown))
      cur = std::min(cur + 1, last);
    else if (IsExt(k, key::kUp))
      cur = cur > 0 ? cur - 1 : 0;
    else if (IsExt(k, key::kPgDn))
      cur = std::min(cur + step, last);
    else if (IsExt(k, key::kPgUp))
      cur = cur > step ? cur - step : 0;
    else if (IsExt(k, key::kCtrlHome) || IsExt(k, key::kCtrlPgUp))
      cur = 0;
    else if (IsExt(k, key::kCtrlEnd) || IsExt(k, key::kShiftF3))
      cur = last;
  }
};

}  // namespace

bool TextEditor(Ui& ui, std::vector<std::string>& lines, int left, int top, int right, int bottom,
                bool read_only) {
  Screen& s = ui.screen;
  const uint8_t saved_frame = s.frame_style;
  const bool saved_shadow = s.shadow;
  const LineEditState saved_edit = ui.edit;
  const uint16_t saved_cursor = s.video.cursor_shape;
  s.frame_style = kFrameSingle;
  s.shadow = false;
  Rect r{left, top, right, bottom};
  SavedArea save;
  OpenWindow(s, r, "", &save, true, true, true);
  // into the top edge, clear of the boxes at its right end
  WriteTextAttr(s, right - 21, top, " Beenden mit F10 ", s.colours.frame);
  const int page = std::max(1, bottom - top - 1);
  const int width = std::min<int>(right - left - 1, static_cast<int>(kMaxEditorLine));
  const int text_col = left + 1;  // inside the frame
  if (lines.empty()) lines.emplace_back();
  PushHelpTopic(ui, kHelpEditor);  // F1 in the help window then shows the keys
  if (read_only) WarnReadOnly(ui);
  const ExitKeys exits = EditorExits();
  ui.edit.backspace_leaves = true;
  ui.edit.delete_leaves = true;
  ui.edit.pasted_lines = true;  // pasted text keeps its lines
  EditedText t(lines);
  bool result = false;
  for (;;) {
    t.Show(s, text_col, top, page, width);
    GotoCell(s, text_col, top + 1 + static_cast<int>(t.cur - t.first));
    ui.edit.start_offset = t.col;
    std::string text = lines[t.cur];
    KeyPress k = LineEdit(ui, text, width, width, LineEditOptions{}, exits);
    t.col = ui.edit.start_offset;
    if (text != lines[t.cur]) {
      lines[t.cur] = text;
      t.changed = true;
    }
    if (IsExt(k, key::kF1) || IsExt(k, key::kCtrlF1)) k = Legend(ui);
    if (k.ch == key::kEnter) {
      t.Enter(ui);
    } else if (k.ch == key::kCtrlY) {
      t.DeleteLine();
    } else if (IsExt(k, key::kDel)) {
      t.JoinNext();
    } else if (k.ch == key::kBackspace) {
      t.JoinPrevious();
    } else if (IsExt(k, key::kF10) || k.ch == key::kCtrlZ) {
      if (!t.changed || read_only) break;
      int answer = AskSave(ui);
      if (answer < 0) continue;
      result = answer == 1;
      break;
    } else {
      t.Move(k, page);
    }
  }
  PopHelpTopic(ui);
  if (lines.size() == 1 && lines[0].find_first_not_of(' ') == std::string::npos) lines.clear();
  ui.edit = saved_edit;
  s.video.cursor_shape = saved_cursor;
  s.shadow = saved_shadow;
  CloseWindow(s, r, save);
  s.frame_style = saved_frame;
  return result;
}

}  // namespace zentar
