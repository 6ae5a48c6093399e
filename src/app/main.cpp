// ZENTAR: start-up and the one way out.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "app/app.h"
#include "calendar/calendar.h"
#include "calendar/texts.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/signals.h"
#include "platform/terminal.h"

#if defined(__GLIBC__)  // known once a C library header is in
#include <malloc.h>
#endif

namespace zentar {
namespace {

App* g_app = nullptr;
TerminalDisplay* g_terminal = nullptr;

void ExitHandlerAtExit() {
  if (g_app) RunExitHandler(*g_app);
}

void RestoreTerminal() {
  if (g_terminal) g_terminal->Stop();
}

// Input for a batch run without a terminal: no key ever comes, and a wait ends the program
// instead of hanging.
class NoKeys : public KeySource {
 public:
  bool Next(InputEvent& event, int timeout_ms) override {
    if (timeout_ms == 0) return false;
    event = {};
    event.kind = InputKind::kTerminate;
    return true;
  }
};

int Run(App& app) {
  try {
    StartUp(app);
    RunMenuBar(app);
    return kExitOk;
  } catch (const UsageError& e) {
    // the usage screen, then the program ends quietly (the task file goes with it)
    if (app.restore_terminal) app.restore_terminal();
    PrintUsage(e.reason);
    app.exit_handler_done = true;
    ReleaseTaskFile(app.db);
    return kExitUsage;
  } catch (const ProgramExit& e) {
    return e.code;
  } catch (const TerminateRequest& t) {
    return t.signal ? 128 + t.signal : kExitUsage;
  } catch (const std::exception& e) {
    app.runtime_error = true;
    app.error = RuntimeErrorFor(e);
    return app.error.code;
  }
}

}  // namespace
}  // namespace zentar

int main(int argc, char** argv) {
  using namespace zentar;
  // Too little memory for even the smallest tables: end at once.
  {
    char* probe = new (std::nothrow) char[4096];
    if (!probe) {
      std::puts("Zuwenig Speicher!");
      return 1;
    }
    delete[] probe;
  }
  IgnoreWriteLimitSignals();
#if defined(__GLIBC__)
  // Price series are read and given back by the thousand in a reading run: freed memory stays
  // with the process (up to 64 MiB) instead of going back to the system and being faulted in
  // again for the next series.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
  if (argc == 2 && std::string(argv[1]) == "--help") {
    PrintHelp();
    return kExitOk;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    PrintVersion();
    return kExitOk;
  }
  if (FindHelpFile().empty()) {
    ReportMissingHelpFile();
    return kExitUsage;
  }
  static SystemClock clock;
  // "--heute DATUM" first: the program's today (and the date of its log lines) is that day
  int first = 1;
  if (argc >= 2 && std::string(argv[1]) == "--heute") {
    PackedDate day = argc >= 3 ? PackedDateFromText(argv[2]) : 0;
    if (!day) {
      std::fprintf(stderr, "--heute braucht ein Datum (TT.MM.JJJJ)%s%s\n", argc >= 3 ? ": " : "",
                   argc >= 3 ? Cp437ToUtf8(VisibleControls(Utf8ToCp437(argv[2]))).c_str() : "");
      return kExitUsage;
    }
    CalendarDate wanted = UnpackDate(day);  // years since 1900
    DayNumber today = DayNumberFromDate(wanted.day, wanted.month, wanted.year + 1900);
    DateTime now = clock.Now();
    PinToday(today);  // also before 10 o'clock, when the clock's today is the day before
    clock.SetDayOffset(static_cast<long>(today) - DayNumberFromDate(now.day, now.month, now.year));
    first = 3;
  }
  static TerminalDisplay terminal;
  static TerminalKeys keys;
  static HeadlessDisplay headless;
  static NoKeys no_keys;
  static App app;
  // Arguments come in the terminal's UTF-8; inside everything is code page 437.
  for (int i = first; i < argc; ++i) app.args.push_back(Utf8ToCp437(argv[i]));
  try {
    ProcessCommandLine(app, 1);
  } catch (const UsageError&) {
    PrintUsage();
    return kExitUsage;
  }
  bool batch = app.batch_mode != kBatchNone && app.batch_mode != kBatchWpknRepair;
  if (!HaveTerminal()) {
    if (!batch) {
      std::fputs("ZENTAR braucht ein Terminal: Ein- und Ausgabe sind keins.\n", stderr);
      return kExitUsage;
    }
    InitUi(app.ui, &headless, &no_keys, &clock);  // a batch run from a scheduler
    app.ui.mirror = stderr;
    InstallSignalHandlers("", nullptr);  // a time-out's SIGTERM ends the run through its path
  } else if (std::string problem = TerminalProblem(); !problem.empty()) {
    // refused before ncurses sends anything to a terminal it cannot drive; a batch run needs
    // no screen and runs as without a terminal
    if (!batch) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return kExitUsage;
    }
    InitUi(app.ui, &headless, &no_keys, &clock);
    app.ui.mirror = stderr;
    InstallSignalHandlers("", nullptr);
  } else {
    if (!terminal.Start()) {
      std::fputs("ZENTAR kann dieses Terminal nicht benutzen (TERM prüfen).\n", stderr);
      return kExitUsage;
    }
    g_terminal = &terminal;
    terminal.AttachKeys(&keys);
    InitUi(app.ui, &terminal, &keys, &clock);
    app.restore_terminal = RestoreTerminal;
  }
  g_app = &app;
  std::atexit(ExitHandlerAtExit);
  int code = Run(app);
  RunExitHandler(app);
  std::exit(code);
}
