// Timing helpers of the plain bench programs: seconds since a moment, and a shell command
// timed as a whole (-1 when it failed).
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

namespace zentar::bench {

using Steady = std::chrono::steady_clock;

inline double Since(Steady::time_point t) {
  return std::chrono::duration<double>(Steady::now() - t).count();
}

inline double TimeCommand(const std::string& command) {
  auto t = Steady::now();
  if (std::system(command.c_str()) != 0) return -1;
  return Since(t);
}

}  // namespace zentar::bench
