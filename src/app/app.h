// The application shell: start-up, the menu bar and every way out of the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "db/database.h"
#include "db/memory.h"
#include "log/reading_log.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "ui/ui.h"

namespace zentar {

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;            // missing help file, wrong command line, no terminal
constexpr int kExitNotAvailable = 1;     // a verb whose job this version cannot do
constexpr int kExitNoPriceFile = 2;      // KRS-SCHREIBEN wrote no file (the reason is reported)
constexpr int kExitNothingRead = 2;      // KRS-LESEN found no price file
constexpr int kExitReadingFailed = 3;    // VT-LESEN could not run: control file, card, signal
constexpr int kExitReadOnly = 4;         // KRS-LESEN, VT-LESEN: the database can only be read
constexpr int kExitNotAllStored = 6;     // a reading run stored fewer prices than it found
constexpr int kExitPagesMissing = 7;     // VT-LESEN: pages of the control file never arrived
constexpr int kExitDatabaseFailed = 10;  // the database could not be loaded or is damaged
constexpr int kExitLogFailed = 10;       // the reading log could not be opened or written

// A run-time error: the program ends with a report and a line in ZENTAR.ERR.
struct RuntimeError {
  int code = 0;
  uint32_t address = 0;  // segment * 65536 + offset, as the error log shows it
};

struct MenuBarState {
  int entry = 1;            // 1..7
  int exit_key = 0;         // key that ended the last step; kGoOn: go on to the next entry
  uint8_t handler_key = 0;  // key the last handler returned
  bool pull_down = false;   // the next entry opens without selection
  bool arrived_by_arrow = false;
};

// Batch modes: what a run started with a verb on the command line does.
constexpr int kBatchNone = 0;
constexpr int kBatchReadFiles = 1;
constexpr int kBatchTeletext = 2;
constexpr int kBatchWriteSecurity = 5;
constexpr int kBatchWriteDay = 6;
constexpr int kBatchWpknRepair = 255;

struct BatchState {
  int mode = kBatchNone;
  PackedDate date = 0;      // the day whose prices mode 6 writes
  uint16_t security = 0;    // security number for mode 5
  std::string output_name;  // optional file name for mode 5
  std::string identifier;   // the identifier of mode 5 as given
};

// A wrong command line: the usage screen follows, with the reason above it when there is one.
struct UsageError {
  std::string reason;
};

struct App;
// A menu handler returns the key that ended it.
using MenuHandler = uint8_t (*)(App& app);

// A batch run's job: runs in place of the menu of the entry the run passes through.
struct BatchJob {
  int mode = kBatchNone;
  MenuHandler run = nullptr;
};

// The entries of the menu bar that open a subsystem's menu (Quit, the last, opens none).
constexpr int kPricesEntry = 1;    // Kurse
constexpr int kDepotEntry = 2;     // Depot
constexpr int kChartEntry = 3;     // Chart
constexpr int kArchiveEntry = 4;   // Archiv
constexpr int kListsEntry = 5;     // Listen
constexpr int kSettingsEntry = 6;  // Einstellung

struct App {
  Ui ui;  // with the display, input and clock the program runs on
  int batch_mode = 0;
  BatchState batch;
  std::vector<std::string> args;  // the command line after the program name
  Database db;
  ReadingLog log;
  MemoryShortage shortage;
  std::string help_file = "ZENTAR.HLP";
  uint16_t start_cursor_shape = 0x0607;
  MenuBarState bar;
  MenuHandler handlers[8] = {};      // by entry; null: nothing to open yet
  std::vector<BatchJob> batch_jobs;  // by batch mode; a mode without one opens the entry
  // Set while the program ends through a run-time error.
  bool runtime_error = false;
  RuntimeError error;
  bool exit_handler_done = false;
  void (*restore_terminal)() = nullptr;
};

constexpr int kGoOn = 256;

// The help file is looked for in the current directory, then in the data directory of the
// installation (share/zentar beside the program's bin/, then the one it was built for). Without
// it the program says where it looked, waits for Enter and ends with exit code 1.
std::vector<std::string> HelpFilePlaces();
std::string FindHelpFile();  // the absolute path of the first place that has it; "" when none
void ReportMissingHelpFile();

// "zentar --help" and "zentar --version": the usual answers of a Linux program on stdout.
void PrintHelp();
void PrintVersion();

// Start-up: everything before the menu bar. Begin sets the screen, keys, help and dates;
// Finish the window style and the menu bar's state and handlers.
void StartUp(App& app);
void BeginStartUp(App& app);
void FinishStartUp(App& app);
// Links each subsystem's menu to its entry of the menu bar; an entry whose subsystem has no
// menu yet keeps none.
void RegisterMenuHandlers(App& app);
// The job of KRS-SCHREIBEN (batch modes 5 and 6): writes the price file and reports it; a
// file that was not written ends the program with kExitNoPriceFile.
uint8_t WritePriceFileJob(App& app);
uint8_t ReadPriceFilesJob(App& app);
uint8_t TeletextJob(App& app);
// Reads the verbs of the command line: phase 1 before the configuration is read, phase 0
// after the title screen (with the database). Throws UsageError for a wrong command line.
void ProcessCommandLine(App& app, int phase);
// The usage screen, on the plain terminal.
void PrintUsage(std::string_view reason = {});
// The title screen, during which the database is loaded.
void TitleScreen(App& app);
// The WPKN repair of the verb WPKN.
void RepairWpkn(App& app);
// The "Programm-Info" window with the statistics of memory and database.
void ShowProgramInfo(App& app);
// Connects the database and the reading log to the screen, the settings and the batch mode.
void ConnectDatabase(App& app);
// A batch run whose verb has no job in this version: says so and ends with
// kExitNotAvailable.
[[noreturn]] void BatchJobNotAvailable(App& app);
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
