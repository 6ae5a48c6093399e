// The field editors of the settings dialogs: a dialog is a window with a table of fields,
// drawn and edited field by field (RunDialog); the accessors read and write the setting a
// field is bound to. For the settings dialogs of config/ only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "config/settings_menu.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/screen.h"

namespace zentar {

struct Ui;

namespace settings {

// A dialog: its window, where its fields start, the fields and headings, the help topics.
struct SettingDialog {
  std::string_view title;
  Rect window;
  int origin_col = 0, origin_row = 0;  // screen cell of the offsets (0, 0)
  const std::vector<SettingField>* fields = nullptr;
  std::vector<SettingHeading> headings;
  int help_base = 0;
};

// The setting a field is bound to, by the kind of its key.
double& Number(const SettingField& f);
std::string& Text(const SettingField& f);
PackedDate& DateOf(const SettingField& f);
std::vector<uint8_t>& BytesOf(const SettingField& f);
// Printer bytes as they are edited: decimal numbers separated by ",".
std::string BytesText(const std::vector<uint8_t>& bytes);
// The index of a cycle or list field's value among its texts.
int ValueIndex(const SettingField& f);
// The digits of a whole number.
int DigitCount(int n);

// Shows the dialog and edits its fields from field current on until Enter on an action,
// Esc or one of the extra keys; current is left on the field last edited.
KeyPress RunDialog(Ui& ui, const SettingDialog& d, int& current, const ExitKeys& extra);

}  // namespace settings
}  // namespace zentar
