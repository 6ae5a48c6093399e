// The application shell: start-up, the menu bar and every way out of the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "ui/ui.h"

namespace zentar {

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;  // missing help file, wrong command line, no terminal

// A run-time error: the program ends with a report and a line in ZENTAR.ERR.
struct RuntimeError {
  int code = 0;
  uint32_t address = 0;  // segment * 65536 + offset, as the error log shows it
};

struct MenuBarState {
  int entry = 1;                // 1..7
  int exit_key = 0;             // key that ended the last step; kGoOn: go on to the next entry
  uint8_t handler_key = 0;      // key the last handler returned
  bool pull_down = false;       // the next entry opens without selection
  bool arrived_by_arrow = false;
};

struct App;
// A menu handler returns the key that ended it.
using MenuHandler = uint8_t (*)(App& app);

struct App {
  Ui ui;  // with the display, input and clock the program runs on
  int batch_mode = 0;
  bool owns_task_file = false;
  std::string help_file = "ZENTAR.HLP";
  uint16_t start_cursor_shape = 0x0607;
  MenuBarState bar;
  MenuHandler handlers[8] = {};  // by entry; null: nothing to open yet
  // Set while the program ends through a run-time error.
  bool runtime_error = false;
  RuntimeError error;
  bool exit_handler_done = false;
  void (*restore_terminal)() = nullptr;
};

constexpr int kGoOn = 256;

// The help file must be in the current directory; without it the program tells so, waits for
// Enter and ends with exit code 1. Returns true when it is there.
bool CheckHelpFile();
void ReportMissingHelpFile();

// Start-up steps that set the screen, keys and colours (everything before the menu bar).
void StartUp(App& app);
// Runs the menu bar until the user quits (or one batch pass is made).
void RunMenuBar(App& app);
// The exit handler: task file, keystroke protocol, run-time error report and ZENTAR.ERR,
// the terminal. Runs once, however the program ends.
void RunExitHandler(App& app);
// Appends the run-time error line to ZENTAR.ERR in the current directory (errors ignored).
void AppendErrorLog(const DateTime& when, const RuntimeError& error);
// The run-time error code for an exception that reached the top.
RuntimeError RuntimeErrorFor(const std::exception& e);

}  // namespace zentar
