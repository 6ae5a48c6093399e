/*
 * Builds the field tables of the settings dialogs, opens and runs those dialogs, and turns a
 * field's stored value into its display text. SettingsMenu loops over the pull-down and hands the
 * chosen entry to RunSettingsEntry, which calls the dialog or action for that number. A dialog
 * takes its table from a function-local static, fills in a SettingDialog with window and origin,
 * and leaves the editing to RunDialog. The fields work on ConfigSettings, while
 * ui.session.settings keeps the field last edited for each dialog. Changes to the database names
 * or the display need more work after the dialog closes, done by FileDialog, DisplayDialog and
 * ReloadSettings.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "config/config_writer.h"
#include "config/display_settings.h"
#include "config/price_layouts.h"
#include "config/setting_editors.h"
#include "config/settings_menu.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/program_exit.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

using K = SettingKind;
using settings::BytesOf;
using settings::BytesText;
using settings::DateOf;
using settings::DigitCount;
using settings::LayoutList;
using settings::Number;
using settings::RunDialog;
using settings::SettingDialog;
using settings::ShowPriceFile;
using settings::Text;
using settings::ValueIndex;

// ---------------------------------------------------------------------------------------------
// The dialogs

SettingField YesNo(int key, int col, int row, std::string_view label, int label_col) {
  // Also the base of the other builders: they call it for key, position and label, then change the
  // kind and what goes with it. The label starts out on the field's own row.
  SettingField f;
  f.kind = K::kYesNo;
  f.key = key;
  f.col = col;
  f.row = row;
  f.label = label;
  f.label_col = label_col;
  f.label_row = row;
  return f;
}

SettingField NumberOf(int key, int col, int row, std::string_view label, int label_col,
                      int maximum) {
  // The maximum also fixes the width on screen, since SettingWidth counts its digits: 255 gives
  // three columns, 9999 gives four.
  SettingField f = YesNo(key, col, row, label, label_col);
  f.kind = K::kNumber;
  f.maximum = maximum;
  return f;
}

SettingField Choice(K kind, int key, int col, int row, std::string_view label, int label_col,
                    std::vector<std::string_view> values, int first_value = 0) {
  // first_value is the number that stands for the first text. It is 0 for the choices here except
  // the date format, which passes 1.
  SettingField f = YesNo(key, col, row, label, label_col);
  f.kind = kind;
  f.values = std::move(values);
  f.first_value = first_value;
  return f;
}

// A text field with its label on the row above.
SettingField TextOf(int key, int col, int row, std::string_view label, int length) {
  // maximum holds the text length here, and SettingWidth uses the same number as the field's
  // width. Callers that want the label elsewhere or blanks allowed reset those members afterwards.
  SettingField f = YesNo(key, col, row, label, col);
  f.kind = K::kText;
  f.label_row = row - 1;
  f.maximum = length;
  f.no_blanks = true;
  return f;
}

SettingField Action(int col, int row, std::string_view label) {
  // The key is 0 because an action is bound to no setting; its label doubles as its text and gives
  // its width.
  SettingField f = YesNo(0, col, row, label, col);
  f.kind = K::kAction;
  return f;
}

// The label columns of the three blocks of the parameter dialog, counted from the dialog's origin.
// The "Lernmodus" heading uses kRightLabel too, so it moves with its block.
constexpr int kLeftLabel = 0, kMiddleLabel = 21, kRightLabel = 43;

std::vector<SettingField> MakeParameterFields() {
  std::vector<SettingField> f = {
      NumberOf(kDatum, 16, 1, "Datum Nr.", kLeftLabel, 255),
      NumberOf(kKurs, 37, 1, "Kurs Nr.", kMiddleLabel, 255),
      NumberOf(kBezsp1, 16, 2, "Bez. ab Spalte", kLeftLabel, 255),
      NumberOf(kBezsp2, 37, 2, "bis Spalte", kMiddleLabel, 255),
      NumberOf(kSpalte, 16, 3, "Kurs in Spalte", kLeftLabel, 255),
      NumberOf(kSpAlt, 37, 3, "oder in Spalte", kMiddleLabel, 255),
      NumberOf(kDatanz, 16, 4, "Multi-Spalten", kLeftLabel, 255),
      NumberOf(kXline, 37, 4, "Kurszeilen", kMiddleLabel, 255),
      NumberOf(kDatzl, 16, 5, "Max Datumzeile", kLeftLabel, 255),
      YesNo(kVortag, 37, 5, "Vortagskurs", kMiddleLabel),
      YesNo(kKrsmrk, 16, 6, "Kursmarkierung", kLeftLabel),
      YesNo(kSpaces, 37, 6, "Leerzeichen", kMiddleLabel),
      NumberOf(kWarnb, 16, 9, "Warnung ab", kLeftLabel, 255),
      NumberOf(kWarnc, 37, 9, "Ignorieren ab", kMiddleLabel, 255),
      YesNo(kWarna, 16, 12, "Unbek. Bez.", kLeftLabel),
      YesNo(kWarnd, 37, 12, "Kein Kurs", kMiddleLabel),
      YesNo(kWarne, 16, 13, "Datum ohne Jahr", kLeftLabel),
      YesNo(kWarnf, 37, 13, "Kein Datum", kMiddleLabel),
      YesNo(kWarng, 16, 14, "Kurs existiert", kLeftLabel),
      Choice(K::kCycle, kLernen, 55, 1, "Modus", kRightLabel, {"inaktiv", "manuell", "auto   "}),
      Choice(K::kList, kLrntyp, 55, 2, "Lerntyp", kRightLabel,
             {"Eingabe", "Aktie", "Option", "Anleihe", "Währung"_cp}),
      YesNo(kSmart, 55, 3, "Smart", kRightLabel),
      TextOf(kAllow, 43, 5, "Erlaubt", 20),
      Choice(K::kCycle, kFrac, 55, 6, "Brüche"_cp, kRightLabel,
             {"niemals ", "einlesen", "immer   "}),
      TextOf(kInput, 43, 9, "Verzeichnis", 20),
      TextOf(kKrsext, 43, 12, "Kursmaske", 20),
      Action(43, 14, "OK"),
  };
  // These two lines address fields by position, counted from 0 in the list above. Inserting or
  // removing a field before them means adjusting both indexes, or the flags land on the wrong
  // fields.
  f[10].kind = K::kChar;         // KRSMRK
  f[24].input_directory = true;  // INPUT
  return f;
}

std::vector<SettingField> MakeOutputFields() {
  SettingField sq1 = TextOf(kKrssq1, 24, 5, "Kursreihenfolge Aktie", 9);
  SettingField sq2 = TextOf(kKrssq2, 24, 6, "Kursreihenfolge Datum", 9);
  // Both texts have their label in front on the same row, not above as TextOf places it. The loop
  // goes through pointers so that the two locals themselves change before they are copied into the
  // returned list.
  for (SettingField* f : {&sq1, &sq2}) {
    f->label_col = 0;
    f->label_row = f->row;
    f->upper_case = true;  // field letters
  }
  SettingField volume = NumberOf(kUmsfak, 24, 7, "Umsatzfaktor", 0, 99999);
  // As a real with three decimals the field is 5 + 1 + 3 = 9 columns wide, the 5 being the digits
  // of 99999, as long as real_maximum is not above 0.
  volume.kind = K::kReal;
  volume.decimals = 3;
  return {
      YesNo(kFilsym, 24, 0, "Symbol am Dateianfang", 0),
      YesNo(kFildat, 24, 1, "Datum am Dateianfang", 0),
      Choice(K::kList, kDatart, 24, 2, "Datumsformat", 0, {"TT-MM-JJ", "MM-TT-JJ", "JJ-MM-TT"}, 1),
      Choice(K::kList, kLinfrm, 24, 3, "Formatierung in Datei", 0,
             {"LÜCKE "_cp, "KOMMA ", "BÜNDIG"_cp}),
      Choice(K::kList, kDatdel, 24, 4, "Trennzeichen", 0, {"ohne", ".", "/", "-"}),
      sq1,
      sq2,
      volume,
      Action(24, 9, "OK"),
  };
}

// A dialog in its own window, under its help topic (0: the fields' own).
// boxes: the window has a close box and a help box.
KeyPress RunDialogInWindow(Ui& ui, const SettingDialog& d, int& current, int help_topic,
                           bool boxes) {
  // The window's background is saved on opening and put back on closing, and the help topic is
  // pushed and popped only when one is given, so both stay balanced. No extra exit keys are passed
  // on. The key that ended the dialog goes back to the caller.
  Screen& s = ui.screen;
  SavedArea save;
  OpenWindow(s, d.window, d.title, &save, boxes, boxes);
  if (help_topic) PushHelpTopic(ui, help_topic);
  KeyPress k = RunDialog(ui, d, current, ExitKeys{});
  if (help_topic) PopHelpTopic(ui);
  CloseWindow(s, d.window, save);
  return k;
}

// "Videotext-Steuerung": labels at column 0, fields at column 25.
std::vector<SettingField> MakeTeletextFields() {
  // Starts from YesNo and not TextOf, so that the label stays in front on the same row and
  // no_blanks is not switched on. Four characters hold the hexadecimal address.
  SettingField io = YesNo(kVtio, 25, 0, "IO-Adresse (hexadezimal) ", 0);
  io.kind = K::kText;
  io.maximum = 4;
  io.io_address = true;
  SettingField vt = TextOf(kVt, 0, 3, "Steuerdatei (oder Dateimaske)", 44);
  vt.label_row = 2;
  vt.no_blanks = false;
  return {
      io,
      vt,
      NumberOf(kVttry, 25, 6, "Leseversuche pro Seite   ", 0, 255),
      NumberOf(kVtrep, 25, 7, "Verpaßte Unterseite      "_cp, 0, 255),
      YesNo(kVtall, 25, 8, "Fehler tolerieren        ", 0),
      YesNo(kVttemp, 25, 9, "temp. Dateien löschen    "_cp, 0),
      YesNo(kVttime, 25, 10, "Zeit aus VT übernehmen   "_cp, 0),
      YesNo(kVtser, 25, 11, "Serielle Karte           ", 0),
      NumberOf(kVtmin, 25, 12, "Erster Suchkreis         ", 0, 3),
      NumberOf(kVtmax, 25, 13, "Letzter Suchkreis        ", 0, 3),
  };
}

void TeletextDialog(Ui& ui, int& current) {
  SettingDialog d;
  d.title = "Videotext-Steuerung";
  d.fields = &TeletextSettingFields();
  d.window = Rect{19, 8, 66, 23};
  d.origin_col = d.window.left + 2;
  d.origin_row = d.window.top + 1;
  d.headings = {{"Sonstige Schalter", 0, 5}};
  d.help_base = kHelpTeletextSettings;
  RunDialogInWindow(ui, d, current, 0, true);
  Config& c = ConfigSettings;
  // The first search circle may not lie above the last, and the two fields are edited
  // independently. With first 3 and last 1 the first is lowered to 1; the last is never changed.
  // This runs whichever key closed the dialog.
  if (c.number[kVtmin] > c.number[kVtmax]) c.number[kVtmin] = c.number[kVtmax];
}

// "Verzeichnisse & Dateien": four texts under their labels. The database's two names are
// edited in copies (FileDialog's) and taken only when both changed together.
std::vector<SettingField> MakeFileFields() {
  std::vector<SettingField> f = {
      TextOf(kInput, 0, 1, "Verzeichnis für einzulesende Kurse"_cp, 44),
      TextOf(kDaten, 0, 4, "Name der Zentar-Datenbank", 44),
      TextOf(kIndex, 0, 7, "Name der Zentar-Indexdatei", 44),
      TextOf(kLog, 0, 10, "Log-Datei beim Einlesen der Kurse", 44),
  };
  // TextOf switches no_blanks on, but these four texts go without it. The input directory is also
  // a field of the parameter dialog, where no_blanks stays on. FileDialog relies on the order of
  // this list: positions 1 and 2 must remain the database and its index file.
  for (SettingField& x : f) x.no_blanks = false;
  f[0].input_directory = true;
  return f;
}

std::vector<SettingField> MakeDisplayFields() {
  SettingField grafik =
      Choice(K::kList, kGrafik, 15, 0, "Grafik-Modus", 0,
             {" 0 Self-Detect", " 1 CGA       640x200x  2", " 3 EGA       640x200x 16",
              " 7 Hercules  720x348x  2", " 9 VGA       640x480x 16", "21 SVGA      640x400x256",
              "22 SVGA      640x480x256", "23 SVGA      800x600x256", "24 SVGA     1024x768x256"});
  // one column further right than the colours' labels: "0 Self-Detect" fills its field to
  // the column before
  SettingField text =
      Choice(K::kList, kTextMode, 40, 0, "Text-Modus", 29,
             {"0 aktueller", "1 Monochrom 25x 2", "2 CGA       25x16", "3 VGA       50x16"});
  // the list's value is its leading number; the field shows the entry up to its columns
  grafik.width = 13;
  // Eleven columns hold "0 aktueller" in full. SettingText cuts "1 Monochrom 25x 2", which has no
  // double blank to stop at, to "1 Monochrom" by this width.
  text.width = 11;
  grafik.numbered = text.numbered = true;
  auto colour = [](int key, int col, int row, std::string_view label, int label_col) {
    SettingField f = YesNo(key, col, row, label, label_col);
    f.kind = K::kColour;
    return f;
  };
  return {grafik,
          text,
          colour(kForegr, 15, 3, "Vordergrund", 0),
          colour(kBackgr, 40, 3, "Hintergrund", 28),
          colour(kChart, 15, 4, "Chartfarbe", 0),
          colour(kDraw, 40, 4, "Linienfarbe", 28),
          colour(kHotkey, 15, 5, "Hotkeyfarbe", 0)};
}

// A field whose label stands in front of it on its row, ending one column before it.
int LabelBefore(int col, std::string_view label) {
  // One column stays blank between label and field: for column 38 and "RSI" the label starts at
  // 34, fills 34 to 36 and leaves 37 free. The size is counted in bytes, so a label must have one
  // byte per screen cell. Trailing blanks in a label push its visible text further left.
  return col - 1 - static_cast<int>(label.size());
}

std::vector<SettingField> MakeChartFields() {
  auto date = [](int key, int col, int row, std::string_view label, int label_col) {
    SettingField f = YesNo(key, col, row, label, label_col);
    f.kind = K::kDate;
    return f;
  };
  auto right_yes_no = [](int key, int row, std::string_view label) {
    return YesNo(key, 38, row, label, LabelBefore(38, label));
  };
  auto right_number = [](int key, int row, std::string_view label, int maximum) {
    return NumberOf(key, 38, row, label, LabelBefore(38, label), maximum);
  };
  SettingField zoom = right_number(kMinfak, 6, "Min-Zoomfaktor ", 9);
  // The limit is 9.9 and not the 9 passed above, which an integer maximum could not express.
  // SettingWidth cuts 9.9 to 9 and so gets 1 + 1 + 1 = 3 columns.
  zoom.kind = K::kReal;
  zoom.decimals = 1;
  zoom.real_maximum = 9.9;
  SettingField averages = Action(0, 12, "Gleit. Durchschnitte");
  // An action turned into a field that opens a further dialog: open holds the function to call,
  // and the label still serves as its text and width.
  averages.kind = K::kOpen;
  averages.open = MovingAverageDialog;
  return {
      date(kMindat, 17, 0, "Darstellung vom", 0),
      date(kMaxdat, 38, 0, "bis zum", LabelBefore(38, "bis zum")),
      date(kAdline, 17, 1, "AD-Line      ab", 0),
      YesNo(kExCum, 17, 3, "Kurse bereinigt", 0),
      right_yes_no(kLogcha, 3, "logarithmisch"),
      YesNo(kHoriz, 17, 4, "Horizont. Linien", 0),
      right_yes_no(kVert, 4, "Vertik. Linien"),
      YesNo(kStapel, 17, 5, "Übereinander"_cp, 0),
      right_number(kMarke, 5, "Kursmarkierung ", 2),
      YesNo(kYZoom, 17, 6, "Y-Zoomen", 0),
      zoom,
      NumberOf(kMoment, 17, 8, "Momentum (Tage)", 0, 9999),
      right_number(kRsi, 8, "RSI", 9999),
      NumberOf(kVolat, 17, 9, "Volatilität"_cp, 0, 9999),
      right_number(kStocha, 9, "Stochastik", 9999),
      NumberOf(kKorrel, 17, 10, "Korrelation", 0, 9999),
      right_number(kPfbox, 10, "P&F Box-Umkehr", 99),
      averages,
      right_number(kGdbez, 12, "Beschriftung   ", 3),
  };
}

std::vector<SettingField> MakeDepotFields() {
  auto percent = [](int key, int row, std::string_view label) {
    SettingField f = NumberOf(key, 42, row, label, 24, 999);
    f.kind = K::kReal;
    f.decimals = 3;
    // The largest value that still fits: its whole part 999 gives 3 + 1 + 3 = 7 columns, and
    // "999.994" fills just these. The suffix is not counted in that width.
    f.real_maximum = 999.994;
    f.suffix = " %";
    return f;
  };
  SettingField method =
      Choice(K::kList, kDepIo, 17, 6, "Saldierungsart   ", 0, {"LIFO", "FIFO", "Best", "Worst"});
  method.list_title = "Abrechnen nach";
  // Built as a yes/no field only for its position and label; the kind set next makes it a date,
  // whose width comes from the text settings.
  SettingField balance = YesNo(kBilanz, 41, 6, "Bilanzieren ab   ", 24);
  balance.kind = K::kDate;
  // The bond fee, the tax rate on coupons and the reinvestment rate are the settings the
  // bond-yield window and the fees use under these names.
  return {
      YesNo(kSaldo, 17, 0, "Incl. Dividende", 0),
      YesNo(kZinsen, 17, 1, "Incl. Zinsen", 0),
      YesNo(kZzins, 17, 2, "Zinseszinsen", 0),
      YesNo(kDep000, 17, 3, "Leerposten", 0),
      NumberOf(kDepdat, 17, 4, "Auftragslaufzeit", 0, 255),
      method,
      percent(kSteuer, 0, "Steuergutschrift"),
      percent(kSt93, 1, "dito vor 1994"),
      percent(kAnlgeb, 2, "Anleihengebühr"_cp),
      percent(kEkst, 3, "Steuersatz"),
      percent(kZins, 4, "Weiterverzinsung"),
      balance,
  };
}

std::vector<SettingField> MakePrinterFields() {
  // Like the teletext address, a text with its label in front on the same row, hence YesNo as the
  // base.
  SettingField port = YesNo(kPrnnam, 14, 1, "Ausgabeport   ", 0);
  port.kind = K::kText;
  port.maximum = 35;
  auto bytes = [](int key, int row, std::string_view label) {
    SettingField f = YesNo(key, 8, row, label, 0);
    f.kind = K::kBytes;
    return f;
  };
  return {
      Choice(K::kCycle, kPrntyp, 14, 0, "Druckertyp    ", 0,
             {"Epson 9 pin", "HP Deskjet", "Epson 24 pin"}),
      port,
      bytes(kPrn640, 4, " [640]"),
      bytes(kPrn720, 5, " [720]"),
      bytes(kPrn800, 6, " [800]"),
      bytes(kPrn024, 7, "[1024]"),
      bytes(kPrnabg, 10, "    in"),
      bytes(kPrnabn, 11, "  nach"),
  };
}

// A dialog of the pull-down in its window (fields two rows below the top, or one).
SettingDialog PullDownDialog(int entry, std::string_view title, Rect window, int first_row,
                             int help_base) {
  // entry is the number of the pull-down entry, as in RunSettingsEntry, and picks the field table.
  // The table is a static one, so the pointer in the returned dialog stays valid after this
  // function ends. A window at column 12 and row 9 with first_row 2 puts the origin at column 14,
  // row 11.
  SettingDialog d;
  d.title = title;
  d.fields = &SettingsDialogFields(entry);
  d.window = window;
  d.origin_col = window.left + 2;
  d.origin_row = window.top + first_row;
  d.help_base = help_base;
  return d;
}

// The top and bottom rows of the screen, kept while the display settings change under them.
struct EdgeRows {
  std::vector<uint16_t> top, bottom;
};
EdgeRows SaveEdgeRows(const Screen& s) {
  auto row = [&s](int r) {
    // Rows count from 1 while the cells lie in one flat array: with 80 columns, row 25 starts at
    // cell 24 * 80 = 1920.
    auto first = s.video.cells.begin() + static_cast<std::ptrdiff_t>((r - 1) * s.Cols());
    return std::vector<uint16_t>(first, first + s.Cols());
  };
  // The bottom row is taken from video.rows and not s.rows, because s.rows can be smaller when the
  // last row is kept for the legend.
  return {row(1), row(s.video.rows)};
}
void RestoreEdgeRows(Ui& ui, const EdgeRows& e) {
  Screen& s = ui.screen;
  auto put = [&s](int r, const std::vector<uint16_t>& cells) {
    // The number of columns may differ from the one at saving time. The smaller count keeps the
    // copy inside both the saved row and the screen row: 80 saved cells on a 40-column screen give
    // 40.
    std::size_t n = std::min(cells.size(), static_cast<std::size_t>(s.Cols()));
    std::copy_n(cells.begin(), n,
                s.video.cells.begin() + static_cast<std::ptrdiff_t>((r - 1) * s.Cols()));
  };
  put(1, e.top);
  // The old bottom row goes to whatever row is now the last, so it follows a change in the number
  // of rows. The legend is then drawn after it.
  put(s.video.rows, e.bottom);
  ShowHotkeyLegend(ui);
}

// Closes the pull-down, applies the display settings and puts back the bar and the legend.
void ApplyDisplayUnderMenu(Ui& ui) {
  Screen& s = ui.screen;
  // The rows and the legend state must be taken before the display settings are applied, as these
  // may change the size and the contents of the screen.
  EdgeRows e = SaveEdgeRows(s);
  bool legend_row = s.rows < s.video.rows;
  FreeMenu(ui, -kMenuSettings);
  ApplyDisplaySettings(ConfigSettings, ui);
  // If the last row was kept out of the usable area before, it is kept out again under the new row
  // count: 50 video rows leave 49.
  if (legend_row) s.rows = s.video.rows - 1;
  RestoreEdgeRows(ui, e);
}

void FileDialog(Ui& ui, const SettingsHooks& hooks, int& current) {
  Config& c = ConfigSettings;
  // Database and index names are edited in copies, so the configuration keeps the names in use
  // until the new pair has passed the checks. The log file and the input directory are edited in
  // the configuration directly.
  std::string data_copy = c.text[kDaten], index_copy = c.text[kIndex];
  const std::string old_log = c.text[kLog];
  SettingDialog d =
      PullDownDialog(1, "Verzeichnisse & Dateien", {19, 4, 66, 18}, 2, kHelpFileSettings);
  // The shared field table is constant, so a local copy is made and its two name fields are bound
  // to the text copies. The vector and both strings must live as long as the dialog runs.
  std::vector<SettingField> fields = *d.fields;
  fields[1].text_ref = &data_copy;
  fields[2].text_ref = &index_copy;
  d.fields = &fields;
  // Each round shows the dialog again with the copies as they were typed, so a rejected pair can
  // be corrected. The key that closed the dialog is not looked at; the loop ends when neither name
  // differs from the configuration or after a load was tried.
  for (;;) {
    RunDialogInWindow(ui, d, current, 0, true);
    // Trimmed before comparing, so that blanks around a name do not count as a change.
    TrimText(data_copy);
    TrimText(index_copy);
    bool data_changed = data_copy != c.text[kDaten];
    bool index_changed = index_copy != c.text[kIndex];
    if (!data_changed && !index_changed) break;
    if (!data_changed || !index_changed) {
      ErrorBox(ui, "Sie können Datenbank und Indexdatei nur gemeinsam ändern"_cp, kHelpGeneral);
      continue;
    }
    // Compared in upper case, so that names differing only in case count as the same file. The
    // copies themselves keep the case typed. Two empty names are equal and therefore get this
    // message, not the next one.
    std::string upper_data = data_copy, upper_index = index_copy;
    UpperText(upper_data);
    UpperText(upper_index);
    if (upper_data == upper_index) {
      ErrorBox(ui, "Datenbank und Indexdatei müssen unterschiedliche Namen haben"_cp, kHelpGeneral);
      continue;
    }
    if (data_copy.empty() || index_copy.empty()) {
      ErrorBox(ui, "Datenbank und Indexdatei müssen angegeben werden"_cp, kHelpGeneral);
      continue;
    }
    const std::string old_data = c.text[kDaten], old_index = c.text[kIndex];
    // The new names go into the configuration before loading, and the old ones are kept for a
    // failed load. Without a load hook the names are simply taken over.
    c.text[kDaten] = data_copy;
    c.text[kIndex] = index_copy;
    if (!hooks.load_database || hooks.load_database()) break;
    ErrorBox(ui, "Datenbank konnte nicht geladen werden", kHelpLoadError);
    // The old names must be back before the second load, which brings the previous database back.
    // The hook is known to be set here, since an empty one has already left the loop above.
    c.text[kDaten] = old_data;
    c.text[kIndex] = old_index;
    MessageBox(ui, "Lade alte Datenbank", false);
    PresentScreen(ui);
    bool back = hooks.load_database();
    CloseMessageBox(ui);
    if (!back) {
      ErrorBox(ui, "Fortfahren nicht möglich"_cp, kHelpLoadError);
      // Neither the new nor the old database could be loaded, so the program ends with code 10.
      throw ProgramExit{10};
    }
    break;
  }
  // The log name has no copy and has already been changed by the dialog, so it is compared with
  // the value from the start. The hook runs only on a real change.
  if (c.text[kLog] != old_log && hooks.settings_changed) hooks.settings_changed();
}

void DisplayDialog(Ui& ui, int& current) {
  SettingDialog d =
      PullDownDialog(2, "Display-Modi & Farben", {13, 5, 66, 14}, 2, kHelpDisplaySettings);
  d.headings = {{"Farbeinstellungen", 0, 2}};
  RunDialogInWindow(ui, d, current, 0, true);
  // Applied after every way out of the dialog, Esc included. It also closes the pull-down, which
  // SettingsMenu selects and draws again on its next pass.
  ApplyDisplayUnderMenu(ui);
}

void ChartSettingsDialog(Ui& ui, int& current) {
  SettingDialog d = PullDownDialog(3, "Chart-Darstellung", {18, 6, 66, 22}, 2, kHelpChartSettings);
  RunDialogInWindow(ui, d, current, 0, true);
}

void DepotSettingsDialog(Ui& ui, int& current) {
  SettingDialog d =
      PullDownDialog(6, "Depotsaldo & Anleihen", {12, 9, 66, 19}, 2, kHelpDepotSettings);
  RunDialogInWindow(ui, d, current, 0, true);
}

void PrinterDialog(Ui& ui, int& current) {
  SettingDialog d =
      PullDownDialog(7, "Drucker-Einstellungen", {13, 10, 66, 23}, 1, kHelpPrinterSettings);
  d.headings = {{"Grafikmodus-Initialisierung", 0, 3}, {"Zeilenabstand in/nach Grafikmodus", 0, 9}};
  RunDialogInWindow(ui, d, current, 0, true);
}

// "Einstellung laden": ZENTAR.CFG read again; a database named anew is loaded.
void ReloadSettings(Ui& ui, const SettingsHooks& hooks) {
  Config& c = ConfigSettings;
  // The names in use must be remembered before the read overwrites them; comparing them later
  // decides whether a database has to be loaded at all.
  const std::string old_data = c.text[kDaten], old_index = c.text[kIndex];
  FreeMenu(ui, -kMenuSettings);
  ReadConfig(c, [&ui](std::string_view m) { ErrorBox(ui, m, kHelpGeneral); });
  ApplyDisplayUnderMenu(ui);
  if (hooks.settings_changed) hooks.settings_changed();
  MessageBox(ui, "ZENTAR.CFG gelesen", false);
  PresentScreen(ui);
  if (ui.clock) ui.clock->SleepMs(1000);
  CloseMessageBox(ui);
  if ((c.text[kDaten] != old_data || c.text[kIndex] != old_index) && hooks.load_database &&
      !hooks.load_database()) {
    // Here a failed load ends the program with code 10 at once; the old names are not tried again
    // as they are in FileDialog.
    ErrorBox(ui, "Datenbank konnte nicht geladen werden", kHelpLoadError);
    throw ProgramExit{10};
  }
}

void ShowLegend(Ui& ui, KeyPress& k) {
  // not in the record of a menu that stays open under the dialog (the settings or the prices
  // pull-down)
  SelectMenu(ui, kMenuParameterLegend);
  // The key chosen in the legend replaces the caller's k, so the checks that follow in
  // PriceParameterDialog treat it as if it had been pressed in the dialog. F10 ends the dialog,
  // for example, while Enter matches none of them and the dialog simply resumes.
  k = KeyLegendMenu(ui, 0, 0,
                    {{"CR   Auswahl", {key::kEnter, 0, false}},
                     {"^L   Konfiguration laden", {key::kCtrlL, 0, false}},
                     {"^S   Konfiguration sichern", {key::kCtrlS, 0, false}},
                     {"^E   Kursdatei einblenden", {key::kCtrlE, 0, false}},
                     {"F10  Ok, fertig", {0, key::kF10, false}}},
                    0);
}

bool OutputDialog(Ui& ui, int& current) {
  SettingDialog d;
  d.title = "Ausgabe";
  d.fields = &PriceOutputFields();
  d.window = Rect{10, 7, 48, 19};
  d.origin_col = d.window.left + 2;
  d.origin_row = d.window.top + 2;
  // Only F10 counts as confirmed. Any other key gives false and leads back to the parameter
  // dialog, which stays open underneath.
  return IsExtKey(RunDialogInWindow(ui, d, current, kHelpOutputSettings, ui.screen.pointer_mode),
                  key::kF10);
}

}  // namespace

int SettingWidth(const SettingField& f) {
  // A width set explicitly wins over the one derived from the kind; the two display mode lists use
  // this to show less than their full entries.
  if (f.width) return f.width;
  switch (f.kind) {
    case K::kYesNo:
      return 4;
    case K::kNumber:
      return DigitCount(f.maximum);
    case K::kText:
      return f.maximum;
    case K::kChar:
      return 1;
    case K::kCycle:
    case K::kList: {
      std::size_t w = 1;
      // The widest text decides, so that the field keeps its size whichever value is shown. With
      // no texts at all it is 1.
      for (std::string_view v : f.values) w = std::max(w, v.size());
      return static_cast<int>(w);
    }
    case K::kReal:
      // Digits of the whole part, the decimal point and the decimals. real_maximum counts when it
      // is above 0, otherwise the integer maximum.
      return DigitCount(static_cast<int>(f.real_maximum > 0 ? f.real_maximum : f.maximum)) + 1 +
             f.decimals;
    case K::kAction:
    case K::kOpen:
      return static_cast<int>(f.label.size());
    case K::kColour:
      return 10;  // "Dunkelgrau"
    case K::kDate:
      return g_text_settings.date_width;
    case K::kBytes:
      return 40;  // ten bytes of three digits and their commas
  }
  return 1;
}

std::string SettingText(const SettingField& f) {
  switch (f.kind) {
    case K::kYesNo:
      // Padded to the four columns of the field, so that "JA" covers a "NEIN" shown before.
      return Number(f) != 0 ? "JA  " : "NEIN";
    case K::kNumber: {
      // Whole numbers are set flush right: 7 in a field up to 255 becomes two blanks and "7". A
      // number longer than the field is not cut, because the padding is held at 0 or more.
      std::string t = std::to_string(static_cast<long>(Number(f)));
      int w = SettingWidth(f);
      return std::string(static_cast<std::size_t>(std::max(0, w - static_cast<int>(t.size()))),
                         ' ') +
             t;
    }
    case K::kText:
      return Text(f);
    case K::kChar: {
      int v = static_cast<int>(Number(f));
      // Codes up to 32 are shown as a blank, so control characters never reach the screen.
      return std::string(1, v > ' ' ? static_cast<char>(v) : ' ');
    }
    case K::kCycle:
    case K::kList: {
      int v = ValueIndex(f);
      // A value that matches none of the texts is shown as its plain number, and the index is not
      // used.
      if (v < 0) return std::to_string(static_cast<long>(Number(f)));
      std::string t(f.values[static_cast<std::size_t>(v)]);
      if (f.numbered) {
        // Drops the leading blanks and everything from the first double blank on: " 1 CGA
        // 640x200x  2" becomes "1 CGA". An entry without a double blank stays whole and is cut
        // only by the width below.
        t.erase(0, t.find_first_not_of(' '));
        t = t.substr(0, t.find("  "));
      }
      return t.substr(0, static_cast<std::size_t>(SettingWidth(f)));
    }
    case K::kReal: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", f.decimals, Number(f));
      std::string t = buf;
      int w = SettingWidth(f);
      return std::string(static_cast<std::size_t>(std::max(0, w - static_cast<int>(t.size()))),
                         ' ') +
             t;
    }
    case K::kAction:
    case K::kOpen:
      return std::string(f.label);
    case K::kColour: {
      int v = static_cast<int>(Number(f));
      return v < 16 ? std::string(ColourName(v)) : std::to_string(v);
    }
    case K::kDate:
      // A date of 0 means that none is set and gives an empty text.
      return DateOf(f) ? DateText(DateOf(f)) : std::string();
    case K::kBytes:
      return BytesText(BytesOf(f));
  }
  return {};
}

const std::vector<SettingField>& PriceParameterFields() {
  // Built on the first call and kept until the program ends, so callers may hold the reference or
  // a pointer to it. The price parameter dialog and entry 4 of SettingsDialogFields share this one
  // table.
  static const std::vector<SettingField> fields = MakeParameterFields();
  return fields;
}

const std::vector<SettingField>& PriceOutputFields() {
  static const std::vector<SettingField> fields = MakeOutputFields();
  return fields;
}

bool CheckPriceFileDirectory(Ui& ui) {
  // The messages of the check itself are swallowed by the empty callback; the user sees only the
  // one error box below.
  if (CheckInputDirectory(ConfigSettings, [](std::string_view) {})) return true;
  ErrorBox(ui, "Ungültiges Verzeichnis"_cp, kHelpDirectory);
  return false;
}

bool PriceParameterDialog(Ui& ui, bool for_writing) {
  SettingsMemory& memory = ui.session.settings;
  Screen& s = ui.screen;
  SettingDialog d;
  d.title = "Parameter";
  d.fields = &PriceParameterFields();
  d.origin_col = 3;
  // The window reaches from two rows above the origin to 15 below it. With 25 usable rows the
  // origin is 8 and the window covers rows 6 to 23; with 20 rows it moves up to 4 and the window
  // ends at row 19.
  d.origin_row = std::min(8, s.Rows() - 16);
  d.window = Rect{1, d.origin_row - 2, 68, d.origin_row + 15};
  d.headings = {{"Kursdifferenzen", 0, 8}, {"Warnungen", 0, 11}, {"Lernmodus", kRightLabel, 0}};
  d.help_base = kHelpPriceParameters;
  SavedArea save;
  OpenWindow(s, d.window, d.title, &save, s.pointer_mode, s.pointer_mode);
  // The first string holds keys with a character code, the second those with an extended code.
  // PgDn is added only for writing, as it leads to the output dialog.
  ExitKeys extra{std::string{static_cast<char>(key::kCtrlL), static_cast<char>(key::kCtrlS),
                             static_cast<char>(key::kCtrlE)},
                 std::string{static_cast<char>(key::kF1), static_cast<char>(key::kCtrlF1)}};
  if (for_writing) extra.exts += static_cast<char>(key::kPgDn);
  bool done = false;
  for (;;) {
    // The window stays open through all rounds. RunDialog returns for each extra key, the matching
    // action runs, and the dialog goes on at the field kept in memory.parameters. Only Esc, F10 or
    // a confirmed output dialog leave the loop, and Esc alone gives false.
    KeyPress k = RunDialog(ui, d, memory.parameters, extra);
    if (IsExtKey(k, key::kF1) || IsExtKey(k, key::kCtrlF1)) ShowLegend(ui, k);
    if (k.ch == key::kEsc) break;
    if (IsExtKey(k, key::kF10)) {
      done = true;
      break;
    }
    if (k.ch == key::kCtrlL || k.ch == key::kCtrlS)
      LayoutList(ui, k.ch == key::kCtrlS, memory.layouts);
    if (k.ch == key::kCtrlE) ShowPriceFile(ui);
    if (IsExtKey(k, key::kPgDn) && for_writing && OutputDialog(ui, memory.output)) {
      done = true;
      break;
    }
  }
  CloseWindow(s, d.window, save);
  return done;
}

bool MovingAverageDialog(Ui& ui) {
  // Three rows, each with a number of days and the colour belonging to it. The colour fields have
  // no label, so both share the row of the number.
  static const std::vector<SettingField> fields = [] {
    auto colour = [](int key, int row) {
      SettingField f = YesNo(key, 11, row, "", 11);
      f.kind = K::kColour;
      return f;
    };
    return std::vector<SettingField>{
        NumberOf(kGld1, 5, 1, "\xC4\xC4\xC4", 0, 9999), colour(kGldc1, 1),
        NumberOf(kGld2, 5, 2, "---", 0, 9999),          colour(kGldc2, 2),
        NumberOf(kGld3, 5, 3, "\xF9\xF9\xF9", 0, 9999), colour(kGldc3, 3)};
  }();
  Screen& s = ui.screen;
  SettingDialog d;
  d.title = "Tage  Farbe";
  d.fields = &fields;
  d.window = Rect{28, 9, 52, 15};
  d.origin_col = d.window.left + 2;
  d.origin_row = d.window.top + 1;
  SavedArea save;
  // Opened over the chart dialog, which reaches this function through its "Gleit. Durchschnitte"
  // field. The saved area brings back what lay beneath.
  OpenWindow(s, d.window, d.title, &save, s.pointer_mode, s.pointer_mode);
  KeyPress k = RunDialog(ui, d, ui.session.settings.averages, ExitKeys{});
  CloseWindow(s, d.window, save);
  return IsExtKey(k, key::kF10);
}

const std::vector<SettingField>& TeletextSettingFields() {
  static const std::vector<SettingField> fields = MakeTeletextFields();
  return fields;
}

const std::vector<SettingField>& SettingsDialogFields(int entry) {
  // The first call builds all five tables here, whichever entry was asked for. Entries 4 and 5
  // come from their own functions, and a number without a dialog gets the empty table, so the
  // reference returned is valid for any entry.
  static const std::vector<SettingField> files = MakeFileFields(), display = MakeDisplayFields(),
                                         chart = MakeChartFields(), depot = MakeDepotFields(),
                                         printer = MakePrinterFields(), none;
  switch (entry) {
    case 1:
      return files;
    case 2:
      return display;
    case 3:
      return chart;
    case 4:
      return PriceParameterFields();
    case 5:
      return TeletextSettingFields();
    case 6:
      return depot;
    case 7:
      return printer;
    default:
      return none;
  }
}

void RunSettingsEntry(Ui& ui, int entry, const SettingsHooks& hooks) {
  SettingsMemory& memory = ui.session.settings;
  // The mark in the menu bar is taken off while the entry runs; SettingsMenu sets it again at the
  // start of its next round.
  MarkMenuBar(ui, false, 0);
  switch (entry) {
    case 1:
      FileDialog(ui, hooks, memory.files);
      return;
    case 2:
      DisplayDialog(ui, memory.display);
      return;
    case 3:
      ChartSettingsDialog(ui, memory.chart);
      return;
    case 6:
      DepotSettingsDialog(ui, memory.depot);
      return;
    case 7:
      PrinterDialog(ui, memory.printer);
      return;
    case 8:
      ReloadSettings(ui, hooks);
      return;
    case 4:
      // The dialog's result is dropped: opened from this menu it only edits the settings, and
      // without for_writing there is no way to the output dialog.
      PriceParameterDialog(ui, false);
      return;
    case 5:
      TeletextDialog(ui, memory.teletext);
      return;
    case 9: {
      // The confirmation appears only when saving succeeded, and stays for a second if there is a
      // clock to wait on.
      if (SaveConfig(ConfigSettings, ui)) {
        MessageBox(ui, "ZENTAR.CFG geschrieben", false);
        PresentScreen(ui);
        if (ui.clock) ui.clock->SleepMs(1000);
        CloseMessageBox(ui);
      }
      return;
    }
    case 10:
      if (hooks.program_info) {
        hooks.program_info();
        return;
      }
      // Without a hook the entry ends like an unknown number, with the notice in the last screen
      // row.
      break;
    default:
      break;
  }
  WriteTextAttr(ui.screen, 4, ui.screen.video.rows, "noch nicht verfügbar"_cp,
                ui.screen.colours.window);
}

std::vector<std::string> SettingsMenuTexts() {
  // The order is binding: the position in this list, counted from 1, is the entry number that
  // RunSettingsEntry, SettingsDialogFields and the PullDownDialog calls use. A new text in the
  // middle shifts all the numbers after it.
  return {"Verzeichnisse & Dateien", "Display-Modi & Farben",
          "Chart-Darstellung",       "Kurse einlesen",
          "Videotext-Steuerung",     "Depotsaldo & Anleihen",
          "Drucker-Einstellungen",   "Einstellung laden",
          "Einstellung speichern",   "Programm-Info"};
}

uint8_t SettingsMenu(Ui& ui, const SettingsHooks& hooks) {
  int& current = ui.session.settings.menu;
  Screen& s = ui.screen;
  // The field colour and the frame style are changed for the whole time in the menu, including the
  // dialogs opened from it, and are put back before returning.
  uint8_t saved_field = ui.edit.field_colour;
  uint8_t saved_frame = s.frame_style;
  ui.edit.field_colour = 0x4E;
  s.frame_style = kFrameSingle;
  PushHelpTopic(ui, kHelpSettingsMenu);
  ListMenuArgs m;
  m.left = 41;
  m.top = 2;
  m.hmargin = 1;
  m.keep_open = true;
  m.exit_keys = ExitKeys::Exts({key::kLeft, key::kRight});
  m.exit_keys.exts += std::string(MenuBarHotkeys());
  uint8_t result = key::kEsc;
  for (;;) {
    MarkMenuBar(ui, true, 0);
    // Selected anew in each round, because the display dialog and the reload close the pull-down
    // while they run.
    SelectMenu(ui, kMenuSettings);
    // ListMenu works on a copy, and only a number above 0 is taken back, so the remembered entry
    // is never overwritten with "no choice".
    int entry = current;
    KeyPress k = ListMenu(ui, SettingsMenuTexts(), entry, m);
    if (entry > 0) current = entry;
    if (k.ch == key::kEsc) break;
    if (k.ch == 0) {  // Left, Right or a hotkey of the bar
      // The extended code goes to the caller, which can then move on to another menu of the bar.
      // After Esc the result is still the initial kEsc.
      result = k.ext;
      break;
    }
    if (k.ch == key::kEnter) RunSettingsEntry(ui, current, hooks);
  }
  FreeMenu(ui, -kMenuSettings);
  PopHelpTopic(ui);
  s.frame_style = saved_frame;
  ui.edit.field_colour = saved_field;
  return result;
}

}  // namespace zentar
