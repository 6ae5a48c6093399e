#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr std::string_view kSeparators = " ^!\"$%&/()=?\\}][{+*#'-_.:,;<>";
constexpr uint8_t kLineFeed = 10;

void WrongKey(Ui& ui) {
  Beep(ui, 250, 100);
}

bool IsNumberText(std::string_view t) {
  int seps = 0;
  for (char c : t) {
    if (c == '.' || c == ',') {
      if (++seps > 1) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

double NumberValue(std::string t) {
  std::replace(t.begin(), t.end(), ',', '.');
  return t.empty() || t == "." ? 0.0 : std::strtod(t.c_str(), nullptr);
}

int DigitsOf(int value) {
  int n = 1;
  for (value = std::abs(value); value >= 10; value /= 10) ++n;
  return n;
}

// Ctrl+T: a run of blanks, one separator, or a word up to the next separator.
void DeleteWord(std::string& text, int pos) {
  auto p = static_cast<std::size_t>(pos);
  if (p >= text.size()) return;
  std::size_t end = p + 1;
  if (text[p] == ' ') {
    while (end < text.size() && text[end] == ' ') ++end;
  } else if (kSeparators.find(text[p]) == std::string_view::npos) {
    while (end < text.size() && kSeparators.find(text[end]) == std::string_view::npos) ++end;
  }
  text.erase(p, end - p);
}

// Puts a character at the cursor; false when the text cannot take it.
bool PutAt(EditLine& line, uint8_t ch, const EditField& f) {
  std::string& text = line.text;
  auto p = static_cast<std::size_t>(line.pos);
  if (line.insert_mode && p < text.size()) {
    if (text.size() >= f.max_len) return false;
    text.insert(p, 1, static_cast<char>(ch));
  } else {
    if (p >= f.max_len) return false;
    if (p >= text.size()) text.resize(p, ' ');
    if (p == text.size())
      text += static_cast<char>(ch);
    else
      text[p] = static_cast<char>(ch);
  }
  // A number field lets the cursor stand after its last digit, so that one digit too many
  // is refused instead of replacing the last one.
  if (line.pos < (f.number ? f.width : f.width - 1)) ++line.pos;
  return true;
}

// A typed character in a number field: refused when the text would be no number or too large.
EditStep TypeIntoNumber(const EditLine& line, uint8_t ch, const EditField& f) {
  EditStep step{line};
  if (f.allowed.find(static_cast<char>(ch)) == std::string::npos) {
    step.refused = true;
    return step;
  }
  EditLine put = line;
  if (!PutAt(put, ch, f) || !IsNumberText(put.text) || NumberValue(put.text) > f.maximum) {
    step.refused = true;
    return step;
  }
  step.line = put;
  // full when one more digit would pass the maximum
  step.full =
      f.auto_exit && (NumberValue(put.text + "0") > f.maximum || put.text.size() >= f.max_len);
  return step;
}

// A typed character: in date mode "," becomes "."; capitals when asked; refused when the
// field does not allow it or has no room.
EditStep TypeCharacter(const EditLine& line, uint8_t ch, const EditField& f) {
  if (f.date_mode && ch == ',') ch = '.';
  if (f.number) return TypeIntoNumber(line, ch, f);
  EditStep step{line};
  if (f.upper_case) ch = UpperCp437(ch);
  if (ch == 255 ||
      (!f.allowed.empty() && f.allowed.find(static_cast<char>(ch)) == std::string::npos)) {
    step.refused = true;
    return step;
  }
  bool was_last = line.pos == f.width - 1;
  if (!PutAt(step.line, ch, f))
    step.refused = true;
  else
    step.full = f.auto_exit && was_last;
  return step;
}

// A character key: the editing characters, or one typed into the text.
EditStep CharacterKey(const EditLine& line, uint8_t ch, const EditField& f) {
  EditStep step{line};
  EditLine& l = step.line;
  switch (ch) {
    case key::kBackspace:
      if (l.pos == 0) {
        step.leave = f.backspace_leaves;
      } else {
        if (l.pos <= static_cast<int>(l.text.size()))
          l.text.erase(static_cast<std::size_t>(l.pos - 1), 1);
        --l.pos;
      }
      return step;
    case key::kCtrlP:
      l.literal = true;
      return step;
    case key::kCtrlT:
      DeleteWord(l.text, l.pos);
      return step;
    case key::kEnter:
    case kLineFeed:
      return step;
    default:
      // a control key that means nothing here is refused, not typed as its glyph (Ctrl+U
      // would give "§"); Ctrl+P types the next one on purpose
      if (ch < 0x20 || ch == 0x7F) {
        step.refused = true;
        return step;
      }
      return TypeCharacter(line, ch, f);
  }
}

// An extended key: the cursor moves, Ins and Del.
EditLine ExtendedKey(EditLine l, uint8_t ext, const EditField& f, bool& leave) {
  switch (ext) {
    case key::kHome:
      l.pos = 0;
      break;
    case key::kLeft:
      if (l.pos > 0) --l.pos;
      break;
    case key::kRight:
      if (l.pos < f.width - 1) ++l.pos;
      break;
    case key::kEnd: {
      int end = static_cast<int>(l.text.size());
      if (f.end_skips_trailing_blanks)
        while (end > 0 && l.text[static_cast<std::size_t>(end - 1)] == ' ') --end;
      l.pos = std::min(end, f.width - 1);
      break;
    }
    case key::kIns:
      l.insert_mode = !l.insert_mode;
      break;
    case key::kDel:
      if (l.pos < static_cast<int>(l.text.size()))
        l.text.erase(static_cast<std::size_t>(l.pos), 1);
      else
        leave = f.delete_leaves;
      break;
    default:
      break;
  }
  return l;
}

// The field on the screen.
struct Field {
  int col = 1, row = 1;
  EditField edit;
  char mask = 0;
};

void Paint(Ui& ui, const Field& f, const std::string& text, uint8_t attr) {
  Screen& s = ui.screen;
  for (int i = 0; i < f.edit.width; ++i) {
    auto ch = static_cast<uint8_t>(i >= static_cast<int>(text.size()) ? ' '
                                   : f.mask                           ? f.mask
                                            : text[static_cast<std::size_t>(i)]);
    if (s.output_table) ch = s.output_table[ch];
    PutChar(s, f.row, f.col + i, ch, attr);
  }
}

// The field at the cursor as the options and settings make it: a number field is as wide as
// its maximum has digits and drops a text that is no number; without a length limit a longer
// text widens the field; the field ends at the right edge of the screen; the text is cut to
// what the field holds.
Field SetUpField(const Ui& ui, std::string& text, int length_mode, int width,
                 const LineEditOptions& o) {
  const Screen& s = ui.screen;
  const LineEditState& st = ui.edit;
  Field f;
  f.mask = o.mask;
  f.col = s.video.cursor_col;
  f.row = s.video.cursor_row;
  EditField& e = f.edit;
  e.width = width;
  e.allowed = o.allowed;
  e.upper_case = o.upper_case;
  e.auto_exit = o.auto_exit;
  e.date_mode = o.date_mode || st.date_mode;
  e.end_skips_trailing_blanks = st.end_skips_trailing_blanks;
  e.backspace_leaves = st.backspace_leaves;
  e.delete_leaves = st.delete_leaves;
  if (o.number_field) {
    e.number = true;
    e.maximum = width;
    if (e.allowed.empty()) e.allowed = "0123456789";
    if (st.decimal_comma) e.allowed += ',';
    if (!IsNumberText(text)) text.clear();
    e.width = DigitsOf(width);
  }
  if (length_mode > 0) e.max_len = static_cast<std::size_t>(length_mode);
  if (length_mode <= 0 && static_cast<int>(text.size()) > e.width)
    e.width = static_cast<int>(text.size());
  e.width = std::max(1, std::min(e.width, s.Cols() - f.col + 1));
  e.max_len = std::min(e.max_len, static_cast<std::size_t>(e.width));
  if (text.size() > e.max_len) text.resize(e.max_len);
  return f;
}

// The start offset, after leading blanks when that is set, inside the field.
int StartPosition(const LineEditState& st, const std::string& text, const Field& f) {
  int pos = st.start_offset;
  if (st.skip_leading_blanks)
    while (pos < static_cast<int>(text.size()) && text[static_cast<std::size_t>(pos)] == ' ') ++pos;
  return std::clamp(pos, 0, f.edit.width - 1);
}

// The next key for the field, with the cursor shown meanwhile: a character already typed in
// a field selector, or a key from the reader. A click inside the field moves the cursor
// there and gives no key (false).
bool ReadFieldKey(Ui& ui, const Field& f, EditLine& line, KeyPress& k) {
  Screen& s = ui.screen;
  GotoCell(s, f.col + line.pos, f.row);
  SetCursorKind(s, line.insert_mode ? 2 : 1);
  if (ui.first_typed >= 0) {
    k = {static_cast<uint8_t>(ui.first_typed), 0, false};
    ui.first_typed = -1;
  } else {
    k = ReadKeyPress(ui);
    const MouseState& m = ui.keys.mouse;
    if (k.ch == 0 && k.ext == 0 && m.click_kind == kClickLeft && m.click_row == f.row &&
        m.click_col >= f.col && m.click_col < f.col + f.edit.width) {
      line.pos = m.click_col - f.col;
      return false;
    }
    ClickedRowInside(ui, k, Rect{0, 0, 0, 0});
  }
  SetCursorKind(s, 0);
  return true;
}

// A full field leaves as if the first exit key had been pressed (with the typed key when
// there is none).
KeyPress AutomaticExitKey(const ExitKeys& exit_keys, KeyPress typed) {
  if (!exit_keys.chars.empty()) return {static_cast<uint8_t>(exit_keys.chars[0]), 0, false};
  if (!exit_keys.exts.empty()) return {0, static_cast<uint8_t>(exit_keys.exts[0]), false};
  return typed;
}

}  // namespace

LineEditOptions LineEditOptionsFromAllowed(std::string_view allowed) {
  LineEditOptions o;
  for (char c : allowed) {
    if (c == kEditAutoExit)
      o.auto_exit = true;
    else if (c == kEditUpper)
      o.upper_case = true;
    else
      o.allowed += c;
  }
  o.number_field = o.allowed == "0123456789" || o.allowed == "0123456789.";
  return o;
}

EditStep EditKey(const EditLine& line, KeyPress k, const EditField& field) {
  if (line.literal) {
    EditStep step{line};
    step.line.literal = false;
    if (k.ch) step.refused = !PutAt(step.line, k.ch, field);
    return step;
  }
  if (k.ch) return CharacterKey(line, k.ch, field);
  EditStep step;
  step.line = ExtendedKey(line, k.ext, field, step.leave);
  return step;
}

KeyPress LineEdit(Ui& ui, std::string& text, int length_mode, int width, std::string_view allowed,
                  const ExitKeys& exit_keys) {
  return LineEdit(ui, text, length_mode, width, LineEditOptionsFromAllowed(allowed), exit_keys);
}

KeyPress LineEdit(Ui& ui, std::string& text, int length_mode, int width,
                  const LineEditOptions& options, const ExitKeys& exit_keys) {
  Screen& s = ui.screen;
  LineEditState& st = ui.edit;
  bool interactive = !ui.keys.non_interactive;
  if (st.help_topic >= 0) PushHelpTopic(ui, st.help_topic);
  if (interactive) PushScreenState(s);
  FullScreenWindow(s);
  Field f = SetUpField(ui, text, length_mode, width, options);

  const std::string entry_text = text;
  const bool was_hidden = ui.keys.hidden_input;
  if (options.mask) ui.keys.hidden_input = true;
  uint8_t attr = st.field_colour ? st.field_colour : s.text_attr;
  Paint(ui, f, text, attr);
  // keys typed ahead (a paste, a fast typist, a terminal multiplexer) belong to the field
  EditLine line{text, StartPosition(st, text, f), !options.start_overwrite && st.insert_mode};

  KeyPress k;
  bool automatic = false;
  const bool was_target = ui.keys.paste_target;
  ui.keys.paste_target = true;  // pasted text is typed into the field
  for (;;) {
    if (!ReadFieldKey(ui, f, line, k)) continue;
    if (!interactive && k.ch == 255) break;
    const bool pasted = ui.keys.pasted;
    if (pasted && k.ch == key::kEnter && !st.pasted_lines) continue;
    if (pasted && k.ch != key::kEnter && (line.literal || exit_keys.Has(k))) {
      line.literal = false;  // a pasted character is text, whatever keys leave the field
    } else if (!line.literal && exit_keys.Has(k)) {
      break;
    }
    const bool mode = line.insert_mode;
    if (pasted) line.insert_mode = true;  // pasted text goes in, overwriting nothing
    EditStep step = EditKey(line, k, f.edit);
    if (step.refused && !pasted) WrongKey(ui);
    line = step.line;
    if (pasted) line.insert_mode = mode;
    Paint(ui, f, line.text, attr);
    if (step.leave && !pasted) break;
    if (step.full && pasted) continue;  // the rest of the paste does not fill other fields
    if (step.full) {
      automatic = true;
      k = AutomaticExitKey(exit_keys, k);
      break;
    }
    if (!interactive) break;
  }
  text = k.ch == key::kEsc ? entry_text : line.text;
  if (interactive) Paint(ui, f, text, s.text_attr);
  if (!options.start_overwrite) st.insert_mode = line.insert_mode;
  st.start_offset = (k.ch == key::kEsc || automatic) ? 0 : line.pos;
  if (interactive) PopScreenState(s);
  if (st.help_topic >= 0) PopHelpTopic(ui);
  ui.keys.hidden_input = was_hidden;
  ui.keys.paste_target = was_target;
  return k;
}

std::string NextToken(std::string_view text, std::size_t start, std::size_t& pos,
                      std::string_view delimiters) {
  std::size_t i = start;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size()) {
    pos = text.size();
    return {};
  }
  std::size_t end = i;
  while (end < text.size() && delimiters.find(text[end]) == std::string_view::npos) ++end;
  pos = end < text.size() ? end + 1 : end;
  return std::string(text.substr(i, end - i));
}

void ColourCells(Ui& ui, const std::vector<std::pair<int, int>>& cells, uint8_t attr) {
  for (auto [col, row] : cells) SetAttrs(ui.screen, row, col, 1, attr);
}

}  // namespace zentar
