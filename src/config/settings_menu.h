// The dialogs that edit the settings in memory: a dialog is a table of fields, each bound to
// one setting of ConfigSettings and shown in its own way (yes/no, number, text, a value out
// of a list ...). Nothing reaches ZENTAR.CFG here, except when a price-file layout is stored.
// The pull-down and each dialog open where they were left in this run: on the entry and
// fields kept in ui.session.settings (SettingsMemory).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/keys.h"
#include "ui/screen.h"

namespace zentar {

struct Ui;

enum class SettingKind : uint8_t {
  kYesNo,   // "JA  " or "NEIN"; Enter toggles
  kNumber,  // a whole number up to maximum, as wide as the maximum has digits
  kText,    // maximum characters
  kChar,    // one character; a blank or nothing stores 0
  kCycle,   // Enter steps through the values
  kList,    // Enter opens a list of the values
  kReal,    // maximum with decimals
  kAction,  // the label is the field (OK)
  kColour,  // a colour by its name, shown in it; Up/PgUp next, Down/PgDn previous
  kDate,    // a date key, edited as a date
  kBytes,   // a printer key: bytes in decimal separated by ","
  kOpen,    // the label is the field; Enter opens another window
};

struct SettingField {
  SettingKind kind = SettingKind::kYesNo;
  int key = 0;             // NumberKey, or TextKey for text fields
  int col = 0, row = 0;    // from the dialog's origin
  std::string_view label;  // code page 437
  int label_col = 0, label_row = 0;
  int maximum = 0;                       // number and real: the largest value; text: the length
  int decimals = 0;                      // real
  std::vector<std::string_view> values;  // cycle and list: the texts of the values 0, 1, ...
  int first_value = 0;                   // the value of the first text
  bool no_blanks = false;                // text: blanks are removed
  bool upper_case = false;               // text: letters become capitals
  bool input_directory = false;          // text: the price-file directory, checked after editing
  bool io_address = false;               // text: VTIO, up to four hexadecimal digits
  double real_maximum = 0;               // real: the largest value
  std::string_view suffix;               // shown behind the field (" %")
  std::string_view list_title;           // list: the title of its menu
  int width = 0;                         // cells the field covers when not its natural width
  bool numbered = false;  // list: each value's text begins with the value; shown up to "  "
  std::string* text_ref = nullptr;  // text: edits this copy instead of the setting
  bool (*open)(Ui&) = nullptr;      // open: the window Enter opens
};

// A heading between the fields.
struct SettingHeading {
  std::string_view text;
  int col = 0, row = 0;
};

// The text a field shows for the current setting.
std::string SettingText(const SettingField& f);
// Cells the field covers.
int SettingWidth(const SettingField& f);

// The fields of the price-line parameter dialog ("Parameter") and of its output part.
const std::vector<SettingField>& PriceParameterFields();
const std::vector<SettingField>& PriceOutputFields();

// The parameter dialog of price files and teletext. With for_writing, PgDn opens the output
// settings of written files. True when it was closed with F10 or "OK"; false after Esc.
bool PriceParameterDialog(Ui& ui, bool for_writing);

// Checks the price-file directory of the settings, as at start-up; "Ungültiges Verzeichnis"
// when it does not exist (the setting stays for the user to mend).
bool CheckPriceFileDirectory(Ui& ui);

// The window "Tage  Farbe": days and colours of the three moving averages (GLD1..3, GLDC1..3).
// True when it was closed with F10.
bool MovingAverageDialog(Ui& ui);

// What the settings menu needs from the program around it.
struct SettingsHooks {
  std::function<void()> program_info;  // the "Programm-Info" window
  // Closes the database and loads the one ConfigSettings names now; false when that failed.
  std::function<bool()> load_database;
  // The settings in memory were read again or LOG changed: the reading log and the
  // database's settings follow them.
  std::function<void()> settings_changed;
};

// The fields of the dialogs of the settings pull-down by entry (1-3, 5-7).
const std::vector<SettingField>& SettingsDialogFields(int entry);

// The fields of "Videotext-Steuerung".
const std::vector<SettingField>& TeletextSettingFields();

// One entry of the settings pull-down; the prices menu opens entry 4 itself.
void RunSettingsEntry(Ui& ui, int entry, const SettingsHooks& hooks = {});
// The "Einstellung" pull-down; returns the key that ended it (Esc, or the extended code of
// Left, Right or a hotkey of the menu bar).
uint8_t SettingsMenu(Ui& ui, const SettingsHooks& hooks);

}  // namespace zentar
