/*
 * Takes the program from its arguments to the main menu and down again at the end. StartUp
 * prepares the screen, reads the configuration, applies the arguments, connects the database and
 * lets TitleScreen load it before FinishStartUp sets the final look and the menu handlers.
 * Problems found before the log is connected are collected and reported afterwards. The help file
 * search serves both the start and the message about a missing file. RunExitHandler closes what
 * was opened and gives the terminal back.
 */
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "calendar/calendar.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "config/display_settings.h"
#include "log/reading_log.h"
#include "log/timestamp.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "ui/dialogs.h"
#include "ui/help.h"
#include "ui/topics.h"

namespace zentar {

constexpr std::string_view kBanner = "ZENTAR DPMI-Ver. 1.12";

namespace {

std::string CurrentDirectory() {
  char cwd[PATH_MAX];
  // If getcwd fails, the result is "./". The slash is added only when missing, so the root
  // directory stays "/".
  std::string dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
  if (dir.back() != '/') dir += '/';
  return dir;
}

// share/zentar/ beside the bin/ directory the program runs from ("" when that is unknown).
std::string DataDirBesideProgram() {
  char exe[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  std::string path(exe, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  std::string bin = path.substr(0, slash);
  slash = bin.rfind('/');
  // A program at /opt/zentar/bin/zentar gives /opt/zentar/share/zentar/, and one at /bin/zentar
  // gives /share/zentar/. A program started from a directory not called bin has no such place.
  if (slash == std::string::npos || bin.substr(slash + 1) != "bin") return "";
  return bin.substr(0, slash) + "/share/zentar/";
}

// Tests by opening, so a file that exists without read permission counts as not found.
bool Readable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

std::vector<std::string> HelpFilePlaces() {
  std::vector<std::string> places;
  std::string here = ResolveDosPath("ZENTAR.HLP");  // in any case of letters
  // Made absolute, so the place stays valid after a change of directory and the message names it
  // in full.
  places.push_back(here.find('/') == 0 ? here : CurrentDirectory() + here);
  for (std::string dir : {DataDirBesideProgram(), std::string(ZENTAR_DATA_DIR "/")}) {
    if (dir.empty() || dir == "/") continue;
    std::string path = dir + "ZENTAR.HLP";
    // The directory beside the program and the built-in one can be the same; the place is then
    // listed once.
    if (std::find(places.begin(), places.end(), path) == places.end()) places.push_back(path);
  }
  return places;
}

// The order of HelpFilePlaces decides: a readable file in the current directory wins over the
// installed ones.
std::string FindHelpFile() {
  for (const std::string& path : HelpFilePlaces())
    if (Readable(path)) return path;
  return "";
}

// The list of exit codes is part of what scripts rely on and has to stay in step with the
// ProgramExit values of the jobs.
void PrintHelp() {
  std::cout
      << "Aufruf: zentar [VERB [ARGUMENT]]\n"
         "Usage: zentar [VERB [ARGUMENT]]\n\n"
         "Ohne Verb startet ZENTAR im Terminal mit der Datenbank des aktuellen Verzeichnisses.\n"
         "Without a verb ZENTAR starts in the terminal with the database of the current "
         "directory.\n\n"
         "Verben für Arbeiten ohne Benutzer (auch aus cron):\n"
         "  KRS-LESEN     [Dateimaske]           Kursdateien einlesen\n"
         "  VT-LESEN      [Steuerdatei]          Kurse aus Videotext einlesen\n"
         "  KRS-SCHREIBEN [Datum|-Anzahl|WPBez [Datei]]  eine Kursdatei schreiben\n"
         "  WPKN                                 WPKN-Kennungen reparieren, dann interaktiv\n\n"
         "  --heute DATUM vor dem Verb: das Datum, das ZENTAR als heute nimmt\n"
         "                (TT.MM.JJJJ) / before the verb: the date taken as today\n"
         "  --help        diese Hilfe / this help\n"
         "  --version     Version ausgeben / print the version\n\n"
         "Exit-Status: 0 Erfolg, 1 falscher Aufruf, keine Hilfedatei oder kein Terminal,\n"
         "2 keine Kursdatei geschrieben oder keine lesbare gefunden,\n"
         "3 Videotext nicht gelesen, 4 Datenbank nur lesbar: nichts eingelesen,\n"
         "5 Schreibfehler der Datenbank, 6 nicht alle gefundenen Kurse gespeichert,\n"
         "7 Seiten der Steuerdatei nie eingetroffen, 10 Datenbank, Protokoll oder Speicher.\n\n"
         "Hilfedatei ZENTAR.HLP: im aktuellen Verzeichnis, sonst in "
      << ZENTAR_DATA_DIR << ".\nHandbuch: man zentar\n"
      << std::flush;
}

void PrintVersion() {
  std::cout << "zentar " ZENTAR_VERSION "\n" << kBanner << "\n" << std::flush;
}

void ReportMissingHelpFile() {
  // One redirected stream is enough to count as unattended, since the question needs both the
  // output and the input.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    // a run from a scheduler: the reason goes to stderr, and nobody is asked for Enter
    std::cerr << kBanner << "\n\nFehler beim Zugriff auf Datei ZENTAR.HLP\n\nGesucht in:\n";
    for (const std::string& path : HelpFilePlaces()) std::cerr << "  " << path << "\n";
    std::cerr << std::flush;
    return;
  }
  std::cout << kBanner << "\n\nFehler beim Zugriff auf Datei ZENTAR.HLP\n\nGesucht in:\n";
  for (const std::string& path : HelpFilePlaces()) std::cout << "  " << path << "\n";
  std::cout << "\n<CR>..." << std::flush;
  std::string line;
  std::getline(std::cin, line);
  std::cout << "\n";
}

void BeginStartUp(App& app) {
  Ui& ui = app.ui;
  Screen& s = ui.screen;
  // Must be taken before the title screen changes the cursor; RunExitHandler sets this shape
  // again.
  app.start_cursor_shape = GetCursorShape(s);
  EnableHelpKey(ui);
  // Help comes from where it was found at the start, wherever the program goes later.
  app.help_file = FindHelpFile();
  // Without a readable file the name still points to the starting directory, so a file put there
  // later can be found.
  if (app.help_file.empty()) app.help_file = CurrentDirectory() + "ZENTAR.HLP";
  ui.help_file = app.help_file;
  s.text_attr = 7;
  FillRows(s, 1, s.Rows(), 7);
  g_text_settings.date_width = 8;
  if (ui.clock) FixToday(ui.clock->Now());
}

// Must run after TitleScreen, which sets a frame colour and a desktop filling of its own that are
// replaced here.
void FinishStartUp(App& app) {
  Ui& ui = app.ui;
  Screen& s = ui.screen;
  // Window style: shadows, and frames and messages in the window colour.
  if (ConfigSettings.Byte(kDisply)) {
    s.shadow = true;
    s.colours.frame = s.colours.window;
    s.colours.message = s.colours.window;
  } else {
    s.shadow = false;
    s.colours.frame = 0x1F;
    s.colours.message = 0x1F;
    s.colours.desktop = 7;
    s.desktop_fill = ' ';
  }
  app.bar = MenuBarState{};
  RegisterMenuHandlers(app);
  PushHelpTopic(ui, kHelpMainMenu);
}

void StartUp(App& app) {
  Ui& ui = app.ui;
  BeginStartUp(app);
  ResetConfig(ConfigSettings);
  // The log gets its settings in ConnectDatabase, so messages from reading the configuration wait
  // here until then.
  std::vector<std::string> problems;
  ReadConfig(ConfigSettings, [&](std::string_view m) { problems.emplace_back(m); });
  if (!app.args.empty()) ProcessCommandLine(app, 1);  // a mask given replaces KRSEXT again
  ApplyDisplaySettings(ConfigSettings, ui);
  InitTradingCalendar();
  ConnectDatabase(app);
  for (const std::string& m : problems) ReportMessage(ui, app.log, m, true, 0);
  TitleScreen(app);
  // The second pass, now with the database loaded, does the batch job. A WPKN repair no longer
  // gets here, because TitleScreen has set the mode back to kBatchNone.
  if (app.batch_mode != kBatchNone) ProcessCommandLine(app, 0);
  FinishStartUp(app);
}

// Maps C++ exceptions to runtime error numbers; types not tested for give 216. Exceptions carry no
// code address, so the address is 0 and appears as 0000:0000.
RuntimeError RuntimeErrorFor(const std::exception& e) {
  if (dynamic_cast<const std::out_of_range*>(&e) || dynamic_cast<const std::length_error*>(&e))
    return {201, 0};                                                  // range check error
  if (dynamic_cast<const std::overflow_error*>(&e)) return {215, 0};  // arithmetic overflow
  if (dynamic_cast<const std::bad_alloc*>(&e)) return {203, 0};       // heap overflow
  return {216, 0};                                                    // general protection fault
}

void AppendErrorLog(const DateTime& when, const RuntimeError& error) {
  std::FILE* f = std::fopen("ZENTAR.ERR", "ab");
  if (!f) return;
  // The address is split into two halves of 16 bits: 0x12345678 is written as 1234:5678.
  std::fprintf(f, "%s  Error %6d at %04X:%04X\r\n", LogTimeStamp(when).c_str(), error.code,
               (error.address >> 16) & 0xFFFF, error.address & 0xFFFF);
  std::fclose(f);
}

void RunExitHandler(App& app) {
  if (app.exit_handler_done) return;
  // Set before the work begins, so a second call, even one made while this one is running, returns
  // at once.
  app.exit_handler_done = true;
  Ui& ui = app.ui;
  ReleaseTaskFile(app.db);
  if (app.db.files.open) CloseDatabase(app.db);
  CloseLog(app.log);
  if (ui.keys.protocol) {
    std::fclose(ui.keys.protocol);
    // Cleared after closing, so no later keystroke is written to a closed file.
    ui.keys.protocol = nullptr;
  }
  if (app.runtime_error) {
    char line[64];
    std::snprintf(line, sizeof line, "Fehler %d   Adresse %04X:%04X", app.error.code,
                  (app.error.address >> 16) & 0xFFFF, app.error.address & 0xFFFF);
    // An exception from the message must not keep the error log and the terminal from being
    // handled below.
    try {
      if (ui.display && ui.input) {
        ReportMessage(ui, app.log, "Fehler aufgetreten, bitte nachfolgende Meldung notieren!"_cp,
                      true, 0);
        ReportMessage(ui, app.log, line, true, 0);
      }
    } catch (...) {
      // the screen or the keyboard is gone: the error log below still gets the line
    }
    if (ui.clock) AppendErrorLog(ui.clock->Now(), app.error);
    app.error = {};
  }
  // Comes last, because the messages above still need the program's screen.
  SetCursorShape(ui.screen, app.start_cursor_shape);
  if (app.restore_terminal) app.restore_terminal();
}

}  // namespace zentar
