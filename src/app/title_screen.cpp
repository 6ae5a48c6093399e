/*
 * Connects the settings to the database and the log, shows the title while the database loads, and
 * later shows the info window. ConnectDatabase installs callbacks through which the database
 * reports, asks and warns; they hold a reference to app, which must therefore outlive them.
 * TitleScreen loads, deals with a failed or read-only load, removes old temporaries and starts the
 * keystroke protocol. After that it does a requested WPKN repair and sets up the mouse. Batch runs
 * pass through the same steps without waiting for keys.
 */
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "db/identifiers.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/safe_file.h"
#include "ui/dialogs.h"
#include "ui/topics.h"

namespace zentar {

namespace {

void WaitForEnterOrEsc(App& app) {
  for (;;) {
    KeyPress k = ReadKeyPress(app.ui);
    if (k.ch == key::kEnter || k.ch == key::kEsc) return;
  }
}

// The window of a load that found overlapping blocks: its lines, and Enter to go on.
void WarningWindow(App& app, const std::vector<std::string>& lines) {
  Screen& s = app.ui.screen;
  // Centres the window: with 25 rows and 4 lines, top is 12 - 2 - 2 = 8 and the bottom row 15.
  // Longer lists are held at row 1 by the max below.
  int top = s.Rows() / 2 - static_cast<int>(lines.size()) / 2 - 2;
  Rect r{5, std::max(1, top), 75, std::max(1, top) + static_cast<int>(lines.size()) + 3};
  SavedArea save;
  uint8_t saved_frame = s.colours.frame;
  // OpenWindow takes the frame colour from the screen's settings, so the error colour is set for
  // this one call and put back right after.
  s.colours.frame = s.colours.error;
  OpenWindow(s, r, "ACHTUNG", &save);
  s.colours.frame = saved_frame;
  for (std::size_t i = 0; i < lines.size(); ++i)
    WriteTextAttr(s, 8, r.top + 2 + static_cast<int>(i), lines[i], s.colours.window);
  for (;;)
    if (ReadKeyPress(app.ui).ch == key::kEnter) break;
  CloseWindow(s, r, save);
}

bool DigitsOnly(std::string_view t) {
  // An empty identifier is no number; without this line the loop would accept it.
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// The first identifier of digits only becomes each security's WPKN; a security whose name is
// such a number gets its last identifier as the name.
void RepairWpkn(App& app) {
  // Walks the records by index while renaming may move them, so the index is corrected at the end
  // of each round. A read-only database is left alone.
  Database& db = app.db;
  if (db.files.read_only) return;
  for (int i = 1; i <= db.Count(); ++i) {
    SecurityRecord& r = db.Record(i);
    // A security with fewer than two identifiers and no WPKN is left as it is, even if its single
    // identifier is a number.
    if (r.identifiers.size() < 2 && r.wpkn == 0) continue;
    bool had = r.wpkn != 0;
    // Position of the first identifier made of digits, counted from 1, with 0 for none. If the
    // third is the first such one, wpkn becomes 3.
    int digits = 0;
    for (std::size_t k = 0; k < r.identifiers.size() && !digits; ++k)
      if (DigitsOnly(db.catalogue.identifiers.Text(r.identifiers[k])))
        digits = static_cast<int>(k) + 1;
    r.wpkn = static_cast<uint8_t>(digits);
    r.modified = true;
    // A copy, because MakeIdentifierName may report a new place in it, while i has to keep the
    // place being worked on.
    int at = i;
    if (digits == 1 && r.identifiers.size() > 1)
      MakeIdentifierName(db, at, static_cast<int>(r.identifiers.size()));  // written there
    else if (had || digits)
      WriteSecurity(db, i, false, true);
    // a security that moved further down lets the next one slip to this place
    if (at > i) --i;
  }
}

namespace {

void OpenKeystrokeProtocol(App& app) {
  // Off without the setting, and in read-only mode too. If the file cannot be opened, the program
  // goes on without a protocol.
  if (!ConfigSettings.Byte(kProt) || app.db.files.read_only) return;
  std::string path = DbPath(app.db, "ZENTAR.KEY");
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return;
  // Separates this run's keystrokes from those of earlier runs, as the file is opened for
  // appending.
  std::fputs("\r\n", f);
  // From here on ui.keys holds the open file; RunExitHandler closes it.
  app.ui.keys.protocol = f;
}

}  // namespace

// Called by StartUp so that early messages reach the log, and again by TitleScreen before loading.
// It only assigns settings and callbacks, so the second call replaces the first without adding
// anything.
void ConnectDatabase(App& app) {
  Config& c = ConfigSettings;
  app.log.settings = {c.text[kLog], c.fido_net, c.fido_node, c.fido_point, c.Byte(kLoglev)};
  app.log.batch = app.batch_mode != kBatchNone;
  Database& db = app.db;
  db.settings.data_name = c.text[kDaten];
  db.settings.index_name = c.text[kIndex];
  db.settings.program_dir = c.start_directory;
  db.settings.kordef = c.text[kKordef];
  db.settings.brsort = c.Byte(kBrsort) != 0;
  db.settings.mtask = c.Byte(kMtask);
  db.settings.viele = c.Byte(kViele) != 0;
  db.env.batch = app.batch_mode != kBatchNone;
  db.env.report = [&app](std::string_view text, int topic) {
    // after "Aktuelle Funktion beenden?" was answered with yes, the load ends here
    if (app.db.loading && app.ui.message.abort_requested) throw ProgramExit{10};
    ReportMessage(app.ui, app.log, text, true, topic);
  };
  // A batch run asks nobody: no new database is made unattended.
  db.env.ask = [&app](std::string_view question, int topic, bool yes) {
    // The mode is looked up when the question comes up, not when the callback is installed. A WPKN
    // repair has a user in front of it and may ask; other batch runs get false whatever the preset
    // answer.
    return app.batch_mode == kBatchNone || app.batch_mode == kBatchWpknRepair
               ? AskYesNo(app.ui, question, topic, yes)
               : false;
  };
  db.env.warning = [&app](const std::vector<std::string>& lines) { WarningWindow(app, lines); };
}

namespace {

// No memory left even after the series were given back.
void OutOfMemory(App& app) {
  if (app.batch_mode != kBatchNone) {
    ReportMessage(app.ui, app.log, "Programmausführung kann nicht fortgesetzt werden"_cp, false, 0);
    return;
  }
  Screen& s = app.ui.screen;
  const char* lines[] = {"Zur Ausführung einer Programmfunktion steht nicht",
                         "mehr genügend Speicher zur Verfügung. Das Programm",
                         "wird daher beendet.",
                         "",
                         "Abhilfe: Stellen Sie dem Programm mehr Speicher zur",
                         "         Verfügung, oder verarbeiten Sie nur kleine",
                         "         Datenmengen auf einmal.",
                         "",
                         "Beenden mit RETURN"};
  int top = s.Rows() / 2 - 6;
  OpenWindow(s, {13, top, 67, top + 12}, "SPEICHERPROBLEM", nullptr);
  // The bound has to match the number of entries in lines. The text fills rows top + 2 to top + 10
  // inside a window that ends at top + 12.
  for (int i = 0; i < 9; ++i)
    WriteTextAttr(s, 16, top + 2 + i, Utf8ToCp437(lines[i]), s.colours.window);
  while (ReadKeyPress(app.ui).ch != key::kEnter) {
  }
  throw ProgramExit{10};
}

}  // namespace

void TitleScreen(App& app) {
  Ui& ui = app.ui;
  Screen& s = ui.screen;
  // The WPKN repair counts as interactive, since the normal program follows it.
  bool interactive = app.batch_mode == kBatchNone || app.batch_mode == kBatchWpknRepair;
  // The layout is built around this row. With 25 rows mid is 12, the title box covers rows 4 to 20
  // and the loading message rows 22 to 24.
  int mid = s.Rows() / 2;
  SetCursorKind(s, 0);
  s.text_attr = s.colours.window;
  s.colours.frame = s.colours.window;
  s.desktop_fill = 176;
  FillRows(s, 1, s.Rows(), s.colours.window);
  bool shadows = ConfigSettings.Byte(kDisply) != 0;
  s.shadow = shadows;
  if (shadows) OpenWindow(s, {16, mid - 8, 64, mid + 8}, "", nullptr);
  s.shadow = shadows;
  WriteTextAttr(s, 30, mid - 4, "ZENTAR Börsenhelfer"_cp, s.colours.window);
  FillCells(s, mid - 3, 30, 19, MakeCell(0xC4, s.colours.window));
  WriteTextAttr(s, 33, mid + 1, "DPMI-Ver. 1.12", s.colours.window);
  bool saved_shadow = s.shadow;
  // The message box is drawn without a shadow whatever the setting, which is put back afterwards.
  s.shadow = false;
  OpenWindow(s, {17, mid + 10, 63, mid + 12}, "", nullptr);
  s.shadow = saved_shadow;
  WriteTextAttr(s, 22, mid + 11, "Datenbank wird geladen - bitte warten!", s.colours.window);
  // Loading keeps the program busy, so the finished picture has to be shown before it starts.
  PresentScreen(ui);

  ConnectDatabase(app);
  // Marks the load as a long operation. A wish to abort ends it through the report callback; both
  // flags are cleared afterwards so that neither affects later work.
  ui.message.long_running = true;
  bool loaded = LoadDatabase(app.db, true);
  ui.message.long_running = false;
  ui.message.abort_requested = false;
  // Blanks exactly the 38 characters of the loading message.
  FillCells(s, mid + 11, 22, 38, MakeCell(' ', s.colours.window));
  app.shortage.db = &app.db;
  app.shortage.out_of_memory = [&app] { OutOfMemory(app); };
  // The handler keeps a pointer to app.shortage, so its fields are filled in before it is
  // installed.
  InstallMemoryShortageHandler(&app.shortage);
  if (!loaded) {
    ReportMessage(ui, app.log, "Fehler beim Einlesen der Datenbank aufgetreten", true,
                  kHelpLoadError);
    // A batch run ends here without a question; a user may go on with what was loaded by answering
    // yes.
    if (!interactive || !AskYesNo(ui, "Trotzdem weitermachen? (NUR WENN NICHTS ANDERES MEHR GEHT!)",
                                  kHelpConfirm, false))
      throw ProgramExit{10};
  }
  if (app.db.files.read_only) {
    MessageBox(ui, "Datenbank wurde im Read-Only-Modus geöffnet"_cp, false);
    if (interactive) {
      PushHelpTopic(ui, kHelpReadOnly);
      WaitForEnterOrEsc(app);
      PopHelpTopic(ui);
    }
    CloseMessageBox(ui);
  }
  // Temporaries are removed only after a successful load of a writable database; in other cases
  // they stay where they are.
  if (loaded && !app.db.files.read_only) {
    // the temporaries a stopped run left beside the files it was replacing
    std::string data = DbPath(app.db, app.db.settings.data_name);
    // The directory of the data file, or the current one when its path has no slash.
    std::size_t slash = data.rfind('/');
    for (const std::string& dir :
         {std::string("."), slash == std::string::npos ? std::string(".") : data.substr(0, slash),
          ConfigSettings.input_path})
      RemoveStaleTemporaries(dir);
  }
  if (interactive) WaitForEnterOrEsc(app);
  FillRows(s, mid + 10, s.video.rows, s.colours.desktop);
  OpenKeystrokeProtocol(app);
  if (app.batch_mode == kBatchWpknRepair) {
    // Changed before the repair, so log and database already treat it as attended, and StartUp
    // does not run a batch job afterwards.
    app.batch_mode = kBatchNone;  // then interactive
    app.log.batch = app.db.env.batch = false;
    RepairWpkn(app);
  }
  SetUpMouse(ui, ConfigSettings.Byte(kMaus));
  PushHelpTopic(ui, kHelpGeneral);  // the general topic of message boxes
  PopHelpTopic(ui);
}

void ShowProgramInfo(App& app) {
  Ui& ui = app.ui;
  Screen& s = ui.screen;
  Database& db = app.db;
  int top = s.Rows() / 2 - 7;
  Rect r{19, top - 2, 61, top + 18};
  SavedArea save;
  OpenWindow(s, r, "Programm-Info", &save, true);
  auto line = [&](int row, const std::string& text) {
    WriteTextAttr(s, 22, row, text, s.colours.window);
  };
  line(top, "ZENTAR DPMI-Ver. 1.12");
  long free_kb = 0;
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char name[64];
    long value;
    // Lines without kB still deliver name and number, so the loop runs on past them. If
    // MemAvailable is absent, the value stays 0.
    while (std::fscanf(f, "%63s %ld kB", name, &value) == 2)
      if (std::string(name) == "MemAvailable:") free_kb = value;
    std::fclose(f);
  }
  line(top + 4, "Freier Speicher : " + std::to_string(free_kb * 1024) + " Bytes");
  struct stat st;
  // Asked of the open file itself; a closed file or a failed fstat shows as 0.
  long long size = db.files.data.IsOpen() && fstat(db.files.data.fd, &st) == 0 ? st.st_size : 0;
  line(top + 5, std::string("Datenbankgröße  : "_cp) + std::to_string(size) + " Bytes");
  long long unused = 0;
  for (const Gap& g : db.files.gaps) unused += g.len;
  line(top + 6, "davon ungenutzt : " + std::to_string(unused) + " Bytes");
  // Indexed by type from 1 to 4, so element 0 stays unused. Records of another type are not
  // counted here, but their prices are.
  int counts[5] = {};
  long long prices = 0;
  PackedDate earliest = 0;
  for (int i = 1; i <= db.Count(); ++i) {
    SecurityRecord& rec = db.Record(i);
    if (rec.type >= 1 && rec.type <= 4) ++counts[rec.type];
    // A loaded series is counted in memory, where it may have changed; for the others the stored
    // count is enough and nothing has to be loaded.
    prices += rec.series_loaded ? static_cast<long long>(rec.closes.size()) : rec.close_count;
    // The first close is the oldest because series are sorted by date. For a series not in memory,
    // just the two bytes of its first date are read from the file; 0 stands for no date or a
    // failed read.
    PackedDate first = 0;
    uint8_t b[2];
    if (rec.series_loaded && !rec.closes.empty())
      first = rec.closes.front().date;
    else if (!rec.series_loaded && rec.close_count &&
             ReadAt(db.files.data, rec.block_pos + rec.price_offset, b, 2) == 0)
      first = GetU16(b);
    // The test for 0 lets the first date found become the minimum; otherwise the initial 0 would
    // stay the smallest.
    if (first && (!earliest || first < earliest)) earliest = first;
  }
  line(top + 8, "Aktien          : " + std::to_string(counts[kTypeShare]));
  line(top + 9, "Optionen        : " + std::to_string(counts[kTypeOption]));
  line(top + 10, "Anleihen        : " + std::to_string(counts[kTypeBond]));
  line(top + 11, std::string("Währungen       : "_cp) + std::to_string(counts[kTypeCurrency]));
  std::string price_line = "Kurse insgesamt : " + std::to_string(prices);
  if (prices > 0 && earliest) price_line += " ab " + DateText(earliest);
  line(top + 12, price_line);
  line(top + 13,
       "Bezeichner      : " + std::to_string(db.catalogue.identifiers.pool.size()) + " Bytes");
  line(top + 15, "Depots          : " + std::to_string(db.catalogue.depots.size()));
  line(top + 16, "Branchen        : " + std::to_string(db.catalogue.sectors.size()));
  // the group count as it stands in the database file
  uint16_t groups = 0;
  // The count takes two bytes, so a shorter or absent block shows 0 groups.
  if (db.catalogue.has_group_block && db.catalogue.group_block.len >= 2) {
    uint8_t b[2];
    if (ReadAt(db.files.data, db.catalogue.group_block.pos, b, 2) == 0) groups = GetU16(b);
  }
  line(top + 17, "Gruppen         : " + std::to_string(groups));
  PushHelpTopic(ui, kHelpGeneral);
  for (;;) {
    KeyPress k = ReadKeyPress(ui);
    ClickedRowInside(ui, k, r);
    if (k.ch == key::kEnter || k.ch == key::kEsc) break;
  }
  PopHelpTopic(ui);
  CloseWindow(s, r, save);
}

}  // namespace zentar
