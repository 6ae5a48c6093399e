// The two ways of leaving the program from deep inside it; both unwind to main, which runs
// the exit handler and ends with the code.
#pragma once

namespace zentar {

// Ends the program through its normal way out (a signal or the terminal went away).
struct TerminateRequest {
  int signal = 0;
};

// Ends the program at once with the exit code (after the exit handler).
struct ProgramExit {
  int code = 0;
};

}  // namespace zentar
