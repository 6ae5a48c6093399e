#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr std::string_view kSeparators = " ^!\"$%&/()=?\\}][{+*#'-_.:,;<>";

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

// The field being edited.
struct Field {
  int col, row, width;
  std::size_t max_len;
  bool number = false;
  int maximum = 0;
  bool auto_exit = false;
  bool upper = false;
  std::string allowed;
};

void Paint(Ui& ui, const Field& f, const std::string& text, uint8_t attr) {
  Screen& s = ui.screen;
  for (int i = 0; i < f.width; ++i) {
    auto ch = static_cast<uint8_t>(
        i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ');
    if (s.output_table) ch = s.output_table[ch];
    PutChar(s, f.row, f.col + i, ch, attr);
  }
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
bool PutAt(std::string& text, int& pos, uint8_t ch, bool insert, const Field& f) {
  auto p = static_cast<std::size_t>(pos);
  if (insert && p < text.size()) {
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
  if (pos < (f.number ? f.width : f.width - 1)) ++pos;
  return true;
}

}  // namespace

KeyPress LineEdit(Ui& ui, std::string& text, int length_mode, int width,
                  std::string_view allowed_in, const ExitKeys& exit_keys) {
  Screen& s = ui.screen;
  LineEditState& st = ui.edit;
  bool interactive = !ui.keys.non_interactive;
  if (st.help_topic >= 0) PushHelpTopic(ui, st.help_topic);
  int col = s.video.cursor_col, row = s.video.cursor_row;
  if (interactive) PushScreenState(s);
  FullScreenWindow(s);

  Field f{col, row, width, 255};
  for (char c : allowed_in) {
    if (c == kEditAutoExit)
      f.auto_exit = true;
    else if (c == kEditUpper)
      f.upper = true;
    else
      f.allowed += c;
  }
  if (f.allowed == "0123456789" || f.allowed == "0123456789.") {
    f.number = true;
    f.maximum = width;
    if (st.decimal_comma) f.allowed += ',';
    if (!IsNumberText(text)) text.clear();
    f.width = DigitsOf(width);
  }
  if (length_mode > 0) f.max_len = static_cast<std::size_t>(length_mode);
  if (length_mode <= 0 && static_cast<int>(text.size()) > f.width)
    f.width = static_cast<int>(text.size());
  f.width = std::max(1, std::min(f.width, s.Cols() - f.col + 1));
  f.max_len = std::min(f.max_len, static_cast<std::size_t>(f.width));
  if (text.size() > f.max_len) text.resize(f.max_len);

  const std::string entry_text = text;
  uint8_t attr = st.field_colour ? st.field_colour : s.text_attr;
  Paint(ui, f, text, attr);
  int pos = st.start_offset;
  if (st.skip_leading_blanks)
    while (pos < static_cast<int>(text.size()) && text[static_cast<std::size_t>(pos)] == ' ') ++pos;
  pos = std::clamp(pos, 0, f.width - 1);
  if (interactive) FlushKeys(ui);

  KeyPress k;
  bool automatic = false;
  bool literal = false;
  bool leave = false;  // Backspace or Del left the field
  for (;;) {
    GotoCell(s, f.col + pos, f.row);
    SetCursorKind(s, st.insert_mode ? 2 : 1);
    if (ui.first_typed >= 0) {
      k = {static_cast<uint8_t>(ui.first_typed), 0, false};
      ui.first_typed = -1;
    } else {
      k = ReadKeyPress(ui);
      if (k.ch == 0 && k.ext == 0 && ui.keys.mouse.click_kind == kClickLeft &&
          ui.keys.mouse.click_row == f.row && ui.keys.mouse.click_col >= f.col &&
          ui.keys.mouse.click_col < f.col + f.width) {
        pos = ui.keys.mouse.click_col - f.col;
        continue;
      }
      ClickedRowInside(ui, k, Rect{0, 0, 0, 0});
    }
    SetCursorKind(s, 0);
    if (!interactive && k.ch == 255) break;
    if (literal) {
      literal = false;
      if (k.ch && !PutAt(text, pos, k.ch, st.insert_mode, f)) WrongKey(ui);
    } else if (exit_keys.Has(k)) {
      break;
    } else if (k.ch) {
      uint8_t ch = k.ch;
      if (ch == key::kBackspace) {
        if (pos == 0) {
          leave = st.backspace_leaves;
        } else {
          if (pos <= static_cast<int>(text.size()))
            text.erase(static_cast<std::size_t>(pos - 1), 1);
          --pos;
        }
      } else if (ch == 16) {  // Ctrl+P: the next key as it is
        literal = true;
      } else if (ch == 20) {  // Ctrl+T
        DeleteWord(text, pos);
      } else if (ch == key::kEnter || ch == 10) {
      } else {
        if (st.date_mode && ch == ',') ch = '.';
        if (f.number) {
          if (f.allowed.find(static_cast<char>(ch)) == std::string::npos) {
            WrongKey(ui);
          } else {
            std::string before = text;
            int before_pos = pos;
            bool put = PutAt(text, pos, ch, st.insert_mode, f);
            if (!put || !IsNumberText(text) || NumberValue(text) > f.maximum) {
              WrongKey(ui);
              text = before;
              pos = before_pos;
            } else if (f.auto_exit &&
                       (NumberValue(text + "0") > f.maximum || text.size() >= f.max_len)) {
              automatic = true;
            }
          }
        } else {
          if (f.upper) ch = UpperCp437(ch);
          bool ok = ch != 255 && (f.allowed.empty() ||
                                  f.allowed.find(static_cast<char>(ch)) != std::string::npos);
          if (!ok) {
            WrongKey(ui);
          } else {
            bool was_last = pos == f.width - 1;
            if (!PutAt(text, pos, ch, st.insert_mode, f))
              WrongKey(ui);
            else if (f.auto_exit && was_last)
              automatic = true;
          }
        }
      }
    } else {
      switch (k.ext) {
        case key::kHome:
          pos = 0;
          break;
        case key::kLeft:
          if (pos > 0) --pos;
          break;
        case key::kRight:
          if (pos < f.width - 1) ++pos;
          break;
        case key::kEnd: {
          int end = static_cast<int>(text.size());
          if (st.end_skips_trailing_blanks)
            while (end > 0 && text[static_cast<std::size_t>(end - 1)] == ' ') --end;
          pos = std::min(end, f.width - 1);
          break;
        }
        case key::kIns:
          st.insert_mode = !st.insert_mode;
          break;
        case key::kDel:
          if (pos < static_cast<int>(text.size()))
            text.erase(static_cast<std::size_t>(pos), 1);
          else if (st.delete_leaves)
            leave = true;
          break;
        default:
          break;
      }
    }
    Paint(ui, f, text, attr);
    if (leave) break;
    if (automatic) {
      // leaves as if the first exit key had been pressed
      if (!exit_keys.chars.empty())
        k = {static_cast<uint8_t>(exit_keys.chars[0]), 0, false};
      else if (!exit_keys.exts.empty())
        k = {0, static_cast<uint8_t>(exit_keys.exts[0]), false};
      break;
    }
    if (!interactive) break;
  }
  if (k.ch == key::kEsc) text = entry_text;
  if (interactive) Paint(ui, f, text, s.text_attr);
  st.start_offset = (k.ch == key::kEsc || automatic) ? 0 : pos;
  if (interactive) PopScreenState(s);
  if (st.help_topic >= 0) PopHelpTopic(ui);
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
