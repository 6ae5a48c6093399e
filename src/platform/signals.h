// Signals do nothing but note themselves and wake the key wait through a pipe, so the program
// redraws or ends through its normal path. Crash signals reset the terminal and re-raise.
#pragma once

#include <string>

struct termios;

namespace zentar {

// Installs the handlers. reset is written to the terminal by a crash signal; saved (may be
// null) is the terminal mode to put back then. Safe to call again with new values.
void InstallSignalHandlers(const std::string& reset, const termios* saved);
// Signals that would end the program behind its back (a file-size limit, a closed pipe) are
// ignored: the write that met the limit fails and the program ends through its own path.
void IgnoreWriteLimitSignals();
// Takes the terminal-mode copy away again (the terminal is restored already).
void ForgetTerminalReset();

// Read end of the wake-up pipe (-1 before InstallSignalHandlers).
int SignalWakeFd();
void DrainSignalWake();

// The pending request to end (SIGINT, SIGTERM, SIGHUP), 0 when none. Stays set.
int PendingTerminateSignal();
// True once after SIGWINCH or SIGCONT.
bool TakeRedrawRequest();

// For tests: forget pending flags.
void ResetSignalFlags();

}  // namespace zentar
