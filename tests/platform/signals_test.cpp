// Signals: a request to end only sets a flag and wakes the key wait; a crash writes the
// prepared terminal reset and dies of the same signal.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/input.h"
#include "platform/terminal.h"

namespace zentar {
namespace {

TEST(Signals, TerminateSetsTheFlagAndWakesTheKeyWait) {
  InstallSignalHandlers("", nullptr);
  ResetSignalFlags();
  DrainSignalWake();
  raise(SIGTERM);
  EXPECT_EQ(PendingTerminateSignal(), SIGTERM);
  struct pollfd p = {SignalWakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TerminalKeys keys(fds[0]);
  InputEvent e;
  ASSERT_TRUE(keys.Next(e, -1));  // returns at once, no key needed
  EXPECT_EQ(e.kind, InputKind::kTerminate);
  EXPECT_EQ(e.signal, SIGTERM);
  ResetSignalFlags();
  close(fds[0]);
  close(fds[1]);
}

TEST(Signals, ClosedTerminalEndsTheProgramLikeAHangUp) {
  ResetSignalFlags();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  TerminalKeys keys(fds[0]);
  InputEvent e;
  ASSERT_TRUE(keys.Next(e, -1));
  EXPECT_EQ(e.kind, InputKind::kTerminate);
  close(fds[0]);
}

TEST(Signals, CrashWritesTheResetAndReRaises) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    InstallSignalHandlers("RESET", nullptr);
    raise(SIGABRT);
    _exit(0);
  }
  close(out[1]);
  char buf[16] = {};
  ssize_t n = read(out[0], buf, sizeof buf - 1);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "RESET");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
}

}  // namespace
}  // namespace zentar
