#include "config/setting_editors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "config/settings_menu.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/program_exit.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar::settings {

using K = SettingKind;

int DigitCount(int n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

double& Number(const SettingField& f) {
  return ConfigSettings.number[static_cast<std::size_t>(f.key)];
}
std::string& Text(const SettingField& f) {
  return f.text_ref ? *f.text_ref : ConfigSettings.text[static_cast<std::size_t>(f.key)];
}
PackedDate& DateOf(const SettingField& f) {
  return ConfigSettings.date[static_cast<std::size_t>(f.key)];
}
std::vector<uint8_t>& BytesOf(const SettingField& f) {
  return ConfigSettings.printer[static_cast<std::size_t>(f.key)];
}

std::string BytesText(const std::vector<uint8_t>& bytes) {
  std::string t;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) t += ',';
    t += std::to_string(bytes[i]);
  }
  return t;
}

int ValueIndex(const SettingField& f) {
  int n = static_cast<int>(f.values.size());
  if (f.numbered) {
    for (int i = 0; i < n; ++i)
      if (std::atoi(std::string(f.values[static_cast<std::size_t>(i)]).c_str()) == Number(f))
        return i;
    return -1;
  }
  int v = static_cast<int>(Number(f)) - f.first_value;
  return (v >= 0 && v < n) ? v : -1;
}

std::string Padded(std::string text, int width) {
  text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return text;
}

// Screen cell of a field or label offset.
int ScreenCol(const SettingDialog& d, int col) {
  return d.origin_col + col;
}
int ScreenRow(const SettingDialog& d, int row) {
  return d.origin_row + row;
}

void ShowField(Ui& ui, const SettingDialog& d, const SettingField& f) {
  Screen& s = ui.screen;
  uint8_t attr = s.colours.window;
  int v = static_cast<int>(Number(f));
  if (f.kind == K::kColour && v < 16) attr = static_cast<uint8_t>((attr & 0xF0) | v);
  int col = ScreenCol(d, f.col), row = ScreenRow(d, f.row);
  WriteTextAttr(s, col, row, Padded(SettingText(f), SettingWidth(f)), attr);
  if (!f.suffix.empty()) WriteTextAttr(s, col + SettingWidth(f), row, f.suffix, s.colours.window);
}

void DrawDialog(Ui& ui, const SettingDialog& d) {
  Screen& s = ui.screen;
  for (const SettingHeading& h : d.headings)
    WriteTextAttr(s, ScreenCol(d, h.col), ScreenRow(d, h.row), h.text, s.colours.window);
  for (const SettingField& f : *d.fields) {
    if (f.kind != K::kAction && f.kind != K::kOpen && !f.label.empty())
      WriteTextAttr(s, ScreenCol(d, f.label_col), ScreenRow(d, f.label_row), f.label,
                    s.colours.window);
    ShowField(ui, d, f);
  }
}

// The column a field belongs to: where its label stands when the label is on its row,
// otherwise its own column.
int ColumnOf(const SettingField& f) {
  return f.label_row == f.row && f.kind != K::kAction && f.kind != K::kOpen ? f.label_col : f.col;
}

// The field selector's items: Left and Right go to the nearest field of the same row; Up and
// Down to the nearest row above or below in the same column (any column when it has none
// there), and on that row to the field whose column is closest.
std::vector<FieldItem> SelectorItems(const SettingDialog& d) {
  const std::vector<SettingField>& fields = *d.fields;
  int n = static_cast<int>(fields.size());
  std::vector<FieldItem> items(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const SettingField& a = fields[static_cast<std::size_t>(i)];
    FieldItem& it = items[static_cast<std::size_t>(i)];
    it.col = static_cast<uint8_t>(ScreenCol(d, a.col));
    it.row = static_cast<uint8_t>(ScreenRow(d, a.row));
    it.width = static_cast<uint8_t>(SettingWidth(a));
    it.kind = a.kind == K::kNumber ? kFieldDigits : kFieldPlain;
    int best_left = 1 << 20, best_right = 1 << 20, best_up = 1 << 20, best_down = 1 << 20;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const SettingField& b = fields[static_cast<std::size_t>(j)];
      int dc = b.col - a.col, dr = b.row - a.row;
      auto number = static_cast<uint8_t>(j + 1);
      if (dr == 0 && dc < 0 && -dc < best_left) {
        best_left = -dc;
        it.left = number;
      }
      if (dr == 0 && dc > 0 && dc < best_right) {
        best_right = dc;
        it.right = number;
      }
      int cost = (ColumnOf(a) == ColumnOf(b) ? 0 : 1 << 16) + std::abs(dr) * 256 + std::abs(dc);
      if (dr < 0 && cost < best_up) {
        best_up = cost;
        it.up = number;
      }
      if (dr > 0 && cost < best_down) {
        best_down = cost;
        it.down = number;
      }
    }
  }
  return items;
}

ExitKeys FieldExitKeys() {
  ExitKeys e{"\r\x1b", ""};
  e.exts = {static_cast<char>(key::kUp), static_cast<char>(key::kDown)};
  return e;
}

// The price-file directory edited in a field: an invalid one is reported and edited again;
// Esc puts the old one back.
KeyPress EditDirectory(Ui& ui, const SettingDialog& d, const SettingField& f) {
  const std::string old = Text(f);
  const std::string old_path = ConfigSettings.input_path;
  std::string text = old;
  for (;;) {
    GotoCell(ui.screen, ScreenCol(d, f.col), ScreenRow(d, f.row));
    ui.edit.start_offset = 0;
    KeyPress k = LineEdit(ui, text, f.maximum, f.maximum, LineEditOptions{}, FieldExitKeys());
    if (k.ch == key::kEsc) {
      // also after a refused directory: the one before stays, with its full path
      Text(f) = old;
      ConfigSettings.input_path = old_path;
      return k;
    }
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    Text(f) = text;
    if (CheckPriceFileDirectory(ui)) return k;
  }
}

// Up to four hexadecimal digits after leading zeros; the port as a number when valid.
bool ValidIoAddress(std::string text, uint16_t& port) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
  std::size_t first = text.find_first_not_of('0');
  std::string digits = first == std::string::npos ? "" : text.substr(first);
  if (digits.size() > 4 || digits.find_first_not_of("0123456789ABCDEF") != std::string::npos)
    return false;
  port = digits.empty() ? 0 : static_cast<uint16_t>(std::strtoul(digits.c_str(), nullptr, 16));
  return true;
}

// VTIO edited until it is an address (or Esc puts the old one back).
KeyPress EditIoAddress(Ui& ui, const SettingDialog& d, const SettingField& f) {
  std::string text = Text(f);
  for (;;) {
    GotoCell(ui.screen, ScreenCol(d, f.col), ScreenRow(d, f.row));
    ui.edit.start_offset = 0;
    LineEditOptions o;
    o.upper_case = true;
    KeyPress k = LineEdit(ui, text, f.maximum, f.maximum, o, FieldExitKeys());
    if (k.ch == key::kEsc) return k;
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    uint16_t port = 0;
    if (ValidIoAddress(text, port)) {
      Text(f) = text;
      ConfigSettings.vtio_port = port;
      return k;
    }
    ErrorBox(ui, "Fehlerhafte IO-Adresse", kHelpIoAddress);
  }
}

KeyPress EditText(Ui& ui, const SettingDialog& d, const SettingField& f) {
  if (f.input_directory) return EditDirectory(ui, d, f);
  if (f.io_address) return EditIoAddress(ui, d, f);
  std::string text = Text(f);
  GotoCell(ui.screen, ScreenCol(d, f.col), ScreenRow(d, f.row));
  LineEditOptions o;
  o.upper_case = f.upper_case;
  ui.edit.start_offset = 0;
  KeyPress k = LineEdit(ui, text, f.maximum, f.maximum, o, FieldExitKeys());
  if (k.ch == key::kEsc) return k;
  if (f.no_blanks)
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  else
    TrimText(text);
  Text(f) = text;
  return k;
}

KeyPress EditNumber(Ui& ui, const SettingDialog& d, const SettingField& f) {
  std::string text = std::to_string(static_cast<long>(Number(f)));
  GotoCell(ui.screen, ScreenCol(d, f.col), ScreenRow(d, f.row));
  LineEditOptions o;
  o.number_field = true;
  ui.edit.start_offset = 0;
  // one digit more than the maximum has is taken, so that a value above it can be typed and
  // is then ignored as a whole; the cell behind the field, which that digit uses, is put back
  // afterwards (the field is shown again in its own width)
  const int col = ScreenCol(d, f.col) + DigitCount(f.maximum), row = ScreenRow(d, f.row);
  const bool behind = col < ui.screen.Cols();
  const uint8_t behind_ch = behind ? CellChar(ui.screen, col, row) : 0;
  const uint8_t behind_attr = behind ? CellAttr(ui.screen, col, row) : 0;
  KeyPress k = LineEdit(ui, text, 0, f.maximum * 10 + 9, o, FieldExitKeys());
  if (behind) PutChar(ui.screen, row, col, behind_ch, behind_attr);
  if (k.ch == key::kEsc) return k;
  TrimText(text);
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && end && *end == '\0' && v >= 0 && v <= f.maximum)
    Number(f) = static_cast<double>(v);
  return k;
}

KeyPress EditChar(Ui& ui, const SettingDialog& d, const SettingField& f) {
  int v = static_cast<int>(Number(f));
  std::string text = v > ' ' ? std::string(1, static_cast<char>(v)) : std::string();
  GotoCell(ui.screen, ScreenCol(d, f.col), ScreenRow(d, f.row));
  KeyPress k = LineEdit(ui, text, 1, 1, LineEditOptions{}, FieldExitKeys());
  if (k.ch == key::kEsc) return k;
  Number(f) = (text.empty() || text[0] == ' ') ? 0 : static_cast<uint8_t>(text[0]);
  return k;
}

KeyPress EditReal(Ui& ui, const SettingDialog& d, const SettingField& f) {
  double v = Number(f);
  GotoCell(ui.screen, ScreenCol(d, f.col), ScreenRow(d, f.row));
  double maximum = f.real_maximum > 0 ? f.real_maximum : f.maximum;
  KeyPress k = NumberField(ui, v, SettingWidth(f), maximum, f.decimals, FieldExitKeys());
  if (k.ch != key::kEsc && v >= 0) Number(f) = v;
  return k;
}

KeyPress ChooseFromList(Ui& ui, const SettingDialog& d, const SettingField& f) {
  std::vector<std::string> texts(f.values.begin(), f.values.end());
  int current = std::max(ValueIndex(f), 0) + 1;
  ListMenuArgs a;
  a.title = std::string(f.list_title);
  a.left = ScreenCol(d, f.col);
  a.top = ScreenRow(d, f.row) + 1;
  // A record of its own: the one current here may be the settings pull-down, kept open
  // under the dialog.
  SelectMenu(ui, kMenuSettingValues);
  KeyPress k = ListMenu(ui, texts, current, a);
  FreeMenu(ui, -kMenuSettingValues);
  if (k.ch == key::kEnter && current >= 1)
    Number(f) = f.numbered ? std::atoi(texts[static_cast<std::size_t>(current - 1)].c_str())
                           : f.first_value + current - 1;
  return k;
}

// A colour field: Up and PgUp step to the next colour, Down and PgDn to the one before (both
// wrap through 0..255); Enter or Esc leaves. first: a step to make at once (PgUp, PgDn).
KeyPress EditColour(Ui& ui, const SettingDialog& d, const SettingField& f, uint8_t first) {
  uint8_t step = first;
  for (;;) {
    auto v = static_cast<uint8_t>(Number(f));
    if (step == key::kUp || step == key::kPgUp) ++v;
    if (step == key::kDown || step == key::kPgDn) --v;
    Number(f) = v;
    ShowField(ui, d, f);
    GotoCell(ui.screen, ScreenCol(d, f.col), ScreenRow(d, f.row));
    KeyPress k = ReadKeyPress(ui);
    if (k.ch == key::kEnter || k.ch == key::kEsc) return {key::kEnter, 0, false};
    step = k.ch == 0 ? k.ext : 0;
  }
}

KeyPress EditDate(Ui& ui, const SettingDialog& d, const SettingField& f) {
  PackedDate date = DateOf(f);
  KeyPress k{0, 0, false};
  if (DateField(ui, date, 0, 0, ScreenCol(d, f.col), ScreenRow(d, f.row), k)) {
    DateOf(f) = date;
    Text(f) = DateText(date);
  }
  return k.ch == key::kEsc ? KeyPress{key::kEnter, 0, false} : k;
}

// A byte sequence: parsed as in the file; a wrong one is said and the old value stays.
KeyPress EditBytes(Ui& ui, const SettingDialog& d, const SettingField& f) {
  std::string text = BytesText(BytesOf(f));
  GotoCell(ui.screen, ScreenCol(d, f.col), ScreenRow(d, f.row));
  ui.edit.start_offset = 0;
  KeyPress k =
      LineEdit(ui, text, SettingWidth(f), SettingWidth(f), LineEditOptions{}, FieldExitKeys());
  if (k.ch == key::kEsc) return k;
  std::vector<uint8_t> bytes;
  std::string error = ParsePrinterBytes(text, bytes);
  if (!error.empty()) {
    ErrorBox(ui, error, kHelpPrinterBytes);
    return {key::kEnter, 0, false};
  }
  BytesOf(f) = bytes;
  return k;
}

// Enter on a field. Returns the key that left it (Up and Down move on).
KeyPress EditSetting(Ui& ui, const SettingDialog& d, const SettingField& f) {
  switch (f.kind) {
    case K::kYesNo:
      Number(f) = Number(f) != 0 ? 0 : 1;
      return {key::kEnter, 0, false};
    case K::kCycle: {
      int n = static_cast<int>(f.values.size());
      Number(f) = f.first_value + (ValueIndex(f) + 1) % n;
      return {key::kEnter, 0, false};
    }
    case K::kList:
      return ChooseFromList(ui, d, f);
    case K::kNumber:
      return EditNumber(ui, d, f);
    case K::kChar:
      return EditChar(ui, d, f);
    case K::kText:
      return EditText(ui, d, f);
    case K::kReal:
      return EditReal(ui, d, f);
    case K::kColour:
      return EditColour(ui, d, f, 0);
    case K::kDate:
      return EditDate(ui, d, f);
    case K::kBytes:
      return EditBytes(ui, d, f);
    case K::kOpen:
      if (f.open) f.open(ui);
      break;
    case K::kAction:
      break;
  }
  return {key::kEnter, 0, false};
}

// Runs a dialog: the field selector over its fields, Enter edits. Keys of extra end it with
// the key; so do Esc, F10 and the action field (as F10).
KeyPress RunDialog(Ui& ui, const SettingDialog& d, int& current, const ExitKeys& extra) {
  std::vector<FieldItem> items = SelectorItems(d);
  ExitKeys exits = extra;
  exits.exts += static_cast<char>(key::kF10);
  bool page_keys = false;  // PgUp and PgDn open colour and list fields
  for (const SettingField& f : *d.fields) page_keys = page_keys || f.kind == K::kColour;
  if (page_keys) exits.exts += {static_cast<char>(key::kPgUp), static_cast<char>(key::kPgDn)};
  for (;;) {
    DrawDialog(ui, d);
    KeyPress k = SelectField(ui, items, current, nullptr, exits, "", d.help_base);
    if (k.ch == key::kEsc || IsExtKey(k, key::kF10)) return k;
    bool page = page_keys && (IsExtKey(k, key::kPgUp) || IsExtKey(k, key::kPgDn));
    if (page && extra.Has(k)) return k;
    if (k.ch != key::kEnter && !page) return k;
    const SettingField& f = (*d.fields)[static_cast<std::size_t>(current - 1)];
    if (page && f.kind != K::kColour && f.kind != K::kList) continue;
    if (f.kind == K::kAction) return {0, key::kF10, false};
    PushHelpTopic(ui, d.help_base + current - 1);
    KeyPress left =
        page && f.kind == K::kColour ? EditColour(ui, d, f, k.ext) : EditSetting(ui, d, f);
    PopHelpTopic(ui);
    ShowField(ui, d, f);
    const FieldItem& it = items[static_cast<std::size_t>(current - 1)];
    if (IsExtKey(left, key::kUp) && it.up) current = it.up;
    if (IsExtKey(left, key::kDown) && it.down) current = it.down;
  }
}

}  // namespace zentar::settings
