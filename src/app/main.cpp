// ZENTAR: start-up and the one way out.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "app/app.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/terminal.h"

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

int Run(App& app) {
  try {
    StartUp(app);
    RunMenuBar(app);
    return kExitOk;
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

int main() {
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
  if (!CheckHelpFile()) {
    ReportMissingHelpFile();
    return kExitUsage;
  }
  if (!HaveTerminal()) {
    std::fputs("ZENTAR braucht ein Terminal: Ein- und Ausgabe sind keins.\n", stderr);
    return kExitUsage;
  }
  static SystemClock clock;
  static TerminalDisplay terminal;
  static TerminalKeys keys;
  static App app;
  if (!terminal.Start()) {
    std::fputs("ZENTAR kann dieses Terminal nicht benutzen (TERM prüfen).\n", stderr);
    return kExitUsage;
  }
  g_terminal = &terminal;
  InitUi(app.ui, &terminal, &keys, &clock);
  app.restore_terminal = RestoreTerminal;
  g_app = &app;
  std::atexit(ExitHandlerAtExit);
  int code = Run(app);
  RunExitHandler(app);
  std::exit(code);
}
