#include <unistd.h>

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
#include "log/reading_log.h"
#include "log/timestamp.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "ui/dialogs.h"
#include "ui/help.h"
#include "ui/topics.h"

namespace zentar {

namespace {
}  // namespace

constexpr std::string_view kBanner = "ZENTAR DPMI-Ver. 1.12";

bool CheckHelpFile() {
  std::FILE* f = std::fopen(ResolveDosPath("ZENTAR.HLP").c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void ReportMissingHelpFile() {
  std::cout << kBanner << "\n\nFehler beim Zugriff auf Datei ZENTAR.HLP\n\n<CR>..." << std::flush;
  std::string line;
  std::getline(std::cin, line);
  std::cout << "\n";
}

void BeginStartUp(App& app) {
  Ui& ui = app.ui;
  Screen& s = ui.screen;
  app.start_cursor_shape = GetCursorShape(s);
  EnableHelpKey(ui);
  // Help comes from the directory the program started in, wherever it goes later.
  char cwd[PATH_MAX];
  std::string dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
  if (dir.back() != '/') dir += '/';
  app.help_file = dir + "ZENTAR.HLP";
  ui.help_file = app.help_file;
  s.text_attr = 7;
  FillRows(s, 1, s.Rows(), 7);
  g_text_settings.date_width = 8;
  if (ui.clock) FixToday(ui.clock->Now());
}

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
  std::vector<std::string> problems;
  ReadConfig(ConfigSettings, [&](std::string_view m) { problems.emplace_back(m); });
  if (!app.args.empty()) ProcessCommandLine(app, 1);  // a mask given replaces KRSEXT again
  ApplyDisplaySettings(ConfigSettings, ui);
  InitTradingCalendar();
  ConnectDatabase(app);
  for (const std::string& m : problems) ReportMessage(ui, app.log, m, true, 0);
  TitleScreen(app);
  if (app.batch_mode != kBatchNone) ProcessCommandLine(app, 0);
  FinishStartUp(app);
}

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
  std::fprintf(f, "%s  Error %6d at %04X:%04X\r\n", LogTimeStamp(when).c_str(), error.code,
               (error.address >> 16) & 0xFFFF, error.address & 0xFFFF);
  std::fclose(f);
}

void RunExitHandler(App& app) {
  if (app.exit_handler_done) return;
  app.exit_handler_done = true;
  Ui& ui = app.ui;
  ReleaseTaskFile(app.db);
  if (app.db.files.open) CloseDatabase(app.db);
  CloseLog(app.log);
  if (ui.keys.protocol) {
    std::fclose(ui.keys.protocol);
    ui.keys.protocol = nullptr;
  }
  if (app.runtime_error) {
    char line[64];
    std::snprintf(line, sizeof line, "Fehler %d   Adresse %04X:%04X", app.error.code,
                  (app.error.address >> 16) & 0xFFFF, app.error.address & 0xFFFF);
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
  SetCursorShape(ui.screen, app.start_cursor_shape);
  if (app.restore_terminal) app.restore_terminal();
}

}  // namespace zentar
