/*
 * Lets the user edit dates and numbers in place on a text screen, and asks for a start and an end
 * date in a window. Each field loops around LineEdit, parses what was typed, and beeps and asks
 * again until the text is usable or the entry is cancelled; with non_interactive keys it gives up
 * at the first refusal instead of looping for ever. A typed value reaches the caller's variable
 * only after it has been parsed. The range dialog runs DateField twice, the first date being the
 * lower limit of the second.
 */
#include "calendar/fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/dialogs.h"
#include "ui/ui.h"

namespace zentar {

bool DateField(Ui& ui, PackedDate& date, PackedDate minimum, PackedDate maximum, int col, int row,
               KeyPress& key) {
  ExitKeys exits{"\r\x1b", ""};
  if (key.ch)
    exits.chars += static_cast<char>(key.ch);
  else if (key.ext)
    exits.exts += static_cast<char>(key.ext);
  int width = g_text_settings.date_width;
  // a date field never leaves by itself: the date typed is seen before Enter takes it
  const std::string allowed = "0123456789. ";
  bool saved_insert = ui.edit.insert_mode, saved_date_mode = ui.edit.date_mode;
  std::string shown = date ? DateText(date) : "";
  PackedDate entered = 0;
  KeyPress k;
  for (;;) {
    ui.edit.insert_mode = false;
    ui.edit.date_mode = true;
    ui.edit.start_offset = 0;
    GotoCell(ui.screen, col, row);
    std::string text = shown;
    k = LineEdit(ui, text, width, width, allowed, exits);
    if (k.ch == key::kEsc) break;
    TrimText(text);
    entered = PackedDateFromText(text);
    if (entered) break;
    // The refused text is offered again for correction. An empty entry is refused too, so a date
    // cannot be cleared here.
    shown = text;
    if (ui.keys.non_interactive) break;
    Beep(ui, 250, 100);
  }
  ui.edit.insert_mode = saved_insert;
  ui.edit.date_mode = saved_date_mode;
  key = k;
  if (k.ch == key::kEsc || !entered) {
    // Covers whatever was typed with the old date, or with blanks, padded to the field width.
    std::string old = date ? DateText(date) : std::string(static_cast<std::size_t>(width), ' ');
    old.resize(static_cast<std::size_t>(width), ' ');
    WriteTextAttr(ui.screen, col, row, old, ui.screen.text_attr);
    if (k.ch != key::kEsc) key = {key::kEsc, 0, false};
    return false;
  }
  // packed dates compare like the dates they stand for
  if (entered < minimum) entered = minimum;
  if (maximum && entered > maximum) entered = maximum;
  date = entered;
  return true;
}

bool DateRangeDialog(Ui& ui, uint8_t function_key, PackedDate minimum, PackedDate maximum,
                     PackedDate& from, PackedDate& to, std::string_view title) {
  Screen& s = ui.screen;
  PushScreenState(s);
  int w = std::max(20, static_cast<int>(title.size()));
  int mid = s.Rows() / 2;
  Rect r{37 - w / 2, mid - 3, w / 2 + 43, mid + 3};
  SavedArea save;
  OpenWindow(s, r, "", &save, true, true);
  WriteTextAttr(s, 40 - w / 2, mid - 1, title, s.colours.window);
  if (function_key >= key::kF1 && function_key <= key::kF9) {
    std::string label = " F" + std::to_string(function_key - key::kF1 + 1) + " ";
    WriteTextAttr(s, w / 2 + 38, r.bottom, label, s.colours.frame);
  }
  int width = g_text_settings.date_width;
  std::string line = from ? DateText(from) : std::string(static_cast<std::size_t>(width), ' ');
  line += " bis ";
  if (to) line += DateText(to);
  uint8_t saved_attr = s.text_attr;
  // DateField repaints a cancelled date in text_attr, so this must be the window's colour while
  // the fields run.
  s.text_attr = s.colours.window;
  WriteTextAttr(s, 30, mid + 1, line, s.colours.window);

  KeyPress key{0, function_key, false};
  bool ok = DateField(ui, from, minimum, maximum, 30, mid + 1, key);
  // The calling function key pressed again in the first field accepts from and ends the dialog
  // with to unchanged. Otherwise the second field runs, and Esc there returns false although from
  // is already set.
  if (ok && !(key.ch == 0 && key.ext == function_key && function_key)) {
    KeyPress key2{0, 0, false};
    ok = DateField(ui, to, from, maximum, 43, mid + 1, key2);
  }
  s.text_attr = saved_attr;
  CloseWindow(s, r, save);
  PopScreenState(s);
  return ok;
}

namespace {

// The value with the given decimals, trailing zeros after the point removed ("12.50" ->
// "12.5", "3." -> "3.0").
std::string NumberText(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::max(0, decimals), value);
  std::string t = buf;
  // Without this test "100" would shrink to "1".
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t += '0';
  }
  return t;
}

}  // namespace

KeyPress NumberField(Ui& ui, double& value, int width, double maximum, int decimals,
                     const ExitKeys& exit_keys) {
  // Room for the digits, the point and the decimals: maximum 999.99 with 2 decimals gives 2 + 2 +
  // 2 = 6. Raising maximum to at least 1.0 keeps log10 finite when it is 0.
  if (width == 0)
    width = decimals + static_cast<int>(std::floor(std::log10(std::max(maximum, 1.0)))) + 2;
  std::string allowed = " -0123456789.";
  bool nul_key = exit_keys.chars.find('\0') != std::string::npos;
  if (decimals == 0 && nul_key)
    allowed.erase(allowed.find('.'), 1);
  else if (ui.edit.decimal_comma)
    allowed += ',';
  const double entry_value = value;
  std::string text = (value != 0 || g_text_settings.show_zero) ? NumberText(value, decimals) : "";
  int col = ui.screen.video.cursor_col, row = ui.screen.video.cursor_row;
  KeyPress k;
  for (;;) {
    GotoCell(ui.screen, col, row);
    ui.edit.start_offset = 0;  // a number is typed from the field's start
    // the line editor takes this set as it is (not as a number field)
    k = LineEdit(ui, text, width, width, allowed, exit_keys);
    TrimText(text);
    // Must come before strtod, which would leave end at the terminator of an empty text and so let
    // it pass as 0.
    if (text.empty()) k = {key::kEsc, 0, false};
    if (k.ch == key::kEsc) break;
    std::string t = text;
    if (ui.edit.decimal_comma) {
      std::size_t comma = t.find(',');
      if (comma != std::string::npos) t[comma] = '.';
    }
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // The whole text must be one number: "12-3" stops at the minus and is refused. The limit holds
    // for both signs, and maximum 0 switches it off.
    bool ok = end && *end == '\0' && std::isfinite(v) && (maximum == 0 || std::fabs(v) <= maximum);
    if (ok) {
      value = v;
      break;
    }
    Beep(ui, 250, 100);
    if (ui.keys.non_interactive) break;
  }
  if (k.ch == key::kEsc) value = entry_value;
  return k;
}

}  // namespace zentar
