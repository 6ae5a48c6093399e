// The exit handler: the ZENTAR.ERR line of a run-time error, the task file, the protocol.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/app.h"
#include "temp_dir.h"
#include "test_support.h"

namespace zentar {
namespace {

using testing::InTempDir;

// The second call must leave the first line in place. The code is padded to a fixed column, and
// the 32-bit address is split into two hex words, so 0x12AB00CD prints as 12AB:00CD.
TEST_F(InTempDir, ErrorLogLinesAreAppended) {
  AppendErrorLog({1994, 1, 3, 9, 5, 7, 42}, {201, 0x12AB00CD});
  AppendErrorLog({2001, 12, 24, 23, 59, 59, 99}, {216, 0});
  EXPECT_EQ(Read("ZENTAR.ERR"),
            "03.01.94 09:05:07,42  Error    201 at 12AB:00CD\r\n"
            "24.12.01 23:59:59,99  Error    216 at 0000:0000\r\n");
}

TEST_F(InTempDir, RuntimeErrorIsReportedAndLogged) {
  testing::UiFixture f;
  App app;
  app.ui = f.ui;
  app.ui.display = &f.display;
  app.ui.input = &f.keys;
  app.ui.clock = &f.clock;
  app.runtime_error = true;
  app.error = RuntimeErrorFor(std::out_of_range("x"));
  app.db.files.owns_task_file = true;
  std::ofstream("ZENTASK.001").close();
  bool restored = false;
  // A lambda without captures can still use a static local, so the handler reaches the stack
  // variable through this pointer, which is set again on each run.
  static bool* flag = nullptr;
  flag = &restored;
  app.restore_terminal = [] { *flag = true; };
  f.keys.Add(InputEvent::Char(13));  // "Fehler aufgetreten ..."
  f.keys.Add(InputEvent::Char(13));  // "Fehler 201 ..."
  RunExitHandler(app);
  // No keys are left for this call, and the expectations below hold only if it adds no bell and no
  // second log line.
  RunExitHandler(app);  // only once
  EXPECT_EQ(f.display.bells, 2);
  EXPECT_EQ(Read("ZENTAR.ERR"), "14.12.26 09:59:00,00  Error    201 at 0000:0000\r\n");
  EXPECT_FALSE(std::filesystem::exists("ZENTASK.001"));
  EXPECT_TRUE(restored);
}

// Neither runtime_error nor owns_task_file is set here, so nothing may be logged and the existing
// file must survive.
TEST_F(InTempDir, ForeignTaskFileIsLeftAlone) {
  App app;
  std::ofstream("ZENTASK.001").close();
  RunExitHandler(app);
  EXPECT_TRUE(std::filesystem::exists("ZENTASK.001"));
  EXPECT_FALSE(std::filesystem::exists("ZENTAR.ERR"));
}

TEST(RuntimeError, ExceptionsMapToRunTimeErrorCodes) {
  EXPECT_EQ(RuntimeErrorFor(std::out_of_range("")).code, 201);
  // std::overflow_error derives from std::runtime_error, so the narrower type has to be matched
  // first, or this would give 216.
  EXPECT_EQ(RuntimeErrorFor(std::overflow_error("")).code, 215);
  EXPECT_EQ(RuntimeErrorFor(std::bad_alloc()).code, 203);
  EXPECT_EQ(RuntimeErrorFor(std::runtime_error("")).code, 216);
}

}  // namespace
}  // namespace zentar
