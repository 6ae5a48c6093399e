/*
 * Turns signals into flags that ordinary code polls, plus a byte in a pipe that ends a poll() wait
 * early. InstallSignalHandlers comes first: it creates the pipe and fills the reset data that the
 * crash handler reads. Handlers set their flag before writing to the pipe, so a woken reader finds
 * it set.
 */
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace zentar {

namespace {

volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_redraw = 0;
int g_pipe[2] = {-1, -1};

// Prepared before any crash can happen; the handler only reads them.
char g_reset[256];
size_t g_reset_len = 0;
struct termios g_saved_mode;
volatile sig_atomic_t g_have_mode = 0;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous[65];

void Wake() {
  if (g_pipe[1] >= 0) {
    // The interrupted code may be about to read errno, which write can change.
    int saved = errno;
    char b = 1;
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &b, 1);
    errno = saved;
  }
}

void OnTerminate(int sig) {
  g_terminate = sig;
  Wake();
}

void OnRedraw(int) {
  g_redraw = 1;
  Wake();
}

void OnCrash(int sig) {
  if (g_reset_len) {
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, g_reset, g_reset_len);
  }
  if (g_have_mode) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
  // With the earlier action back in place, the raised signal, blocked until this handler returns,
  // takes its former course.
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
}

void Handle(int sig, void (*fn)(int), struct sigaction* previous) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, previous);
}

}  // namespace

void InstallSignalHandlers(const std::string& reset, const termios* saved) {
  if (g_pipe[0] < 0 && pipe(g_pipe) == 0) {
    for (int fd : g_pipe) {
      // A full pipe must not stall a handler, and DrainSignalWake reads until nothing is left.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  // 255 bytes still fit; 256 or more are dropped whole, never cut inside an escape sequence.
  g_reset_len = reset.size() < sizeof g_reset ? reset.size() : 0;
  memcpy(g_reset, reset.data(), g_reset_len);
  if (saved) {
    g_saved_mode = *saved;
    g_have_mode = 1;
  }
  Handle(SIGINT, OnTerminate, nullptr);
  Handle(SIGTERM, OnTerminate, nullptr);
  Handle(SIGHUP, OnTerminate, nullptr);
  Handle(SIGWINCH, OnRedraw, nullptr);
  Handle(SIGCONT, OnRedraw, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // A second installation would save OnCrash as its own predecessor, and raise would loop.
  static bool crash_installed = false;
  if (!crash_installed) {
    crash_installed = true;
    for (int sig : kCrashSignals) Handle(sig, OnCrash, &g_previous[sig]);
  }
}

void IgnoreWriteLimitSignals() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

void ForgetTerminalReset() {
  g_have_mode = 0;
  g_reset_len = 0;
}

int SignalWakeFd() {
  return g_pipe[0];
}

void DrainSignalWake() {
  char buf[64];
  if (g_pipe[0] >= 0)
    while (read(g_pipe[0], buf, sizeof buf) > 0) {
    }
}

int PendingTerminateSignal() {
  return g_terminate;
}

bool TakeRedrawRequest() {
  if (!g_redraw) return false;
  // Several signals before this call collapse into one redraw.
  g_redraw = 0;
  return true;
}

void ResetSignalFlags() {
  g_terminate = 0;
  g_redraw = 0;
}

}  // namespace zentar
