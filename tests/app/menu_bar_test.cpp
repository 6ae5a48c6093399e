// The menu bar: selection, pull-down mode with arrows and hotkeys, the waiting state, the quit
// question, and Ctrl+P against Alt+Q.
#include <gtest/gtest.h>

#include "app/app.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "platform/program_exit.h"
#include "test_support.h"

namespace zentar {
namespace {

struct BarFixture : testing::UiFixture {
  App app;
  std::vector<int> calls;        // entries whose handler ran
  std::vector<uint8_t> returns;  // what the next handler calls return

  BarFixture() {
    app.ui = ui;  // the same display, keys and clock
    app.ui.display = &display;
    app.ui.input = &keys;
    app.ui.clock = &clock;
    ResetConfig(ConfigSettings);
    BeginStartUp(app);
    SetUpMouse(app.ui, 2);
    FinishStartUp(app);
    current = this;
  }
  void Handle(int entry) {
    app.handlers[entry] = [](App& a) -> uint8_t {
      BarFixture* f = current;
      f->calls.push_back(a.bar.entry);
      if (f->returns.empty()) return key::kEsc;
      uint8_t k = f->returns.front();
      f->returns.erase(f->returns.begin());
      return k;
    };
  }
  std::string Bottom() const {
    const VideoMemory& v = app.ui.screen.video;
    std::string out;
    for (int c = 1; c <= 80; ++c) out += static_cast<char>(v.cells[v.Index(c, 25)] & 0xFF);
    return out;
  }
  static BarFixture* current;
};
BarFixture* BarFixture::current = nullptr;

TEST(MenuBar, DrawsTheBarTheLegendAndEndsWithQuit) {
  BarFixture f;
  f.keys.Add(InputEvent::Ext(key::kLeft));  // from Kurse to Quit
  f.keys.Add(InputEvent::Char(13));
  RunMenuBar(f.app);
  const VideoMemory& v = f.display.last;
  std::string row1;
  for (int c = 1; c <= 80; ++c) row1 += static_cast<char>(v.cells[v.Index(c, 1)] & 0xFF);
  EXPECT_EQ(row1.find("Kurse     Depot     Chart     Archiv     Listen      Einstellung     Quit"),
            3u);
  std::string bottom;
  for (int c = 1; c <= 80; ++c) bottom += static_cast<char>(v.cells[v.Index(c, 25)] & 0xFF);
  EXPECT_EQ(bottom.substr(3, 12), "Programmende");  // description of the selected entry
  EXPECT_EQ(bottom.substr(61, 17), "ALT+Blau = Hotkey");
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_TRUE(f.calls.empty());
}

TEST(MenuBar, EscAsksAndNeinKeepsTheSameEntry) {
  BarFixture f;
  f.keys.Add(InputEvent::Ext(key::kRight));
  f.keys.Add(InputEvent::Ext(key::kRight));  // Chart
  f.keys.Add(InputEvent::Char(27));
  f.keys.Add(InputEvent::Ext(key::kRight));  // the question's buttons: to Nein
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Char(27));  // ask again, Ja is the default
  f.keys.Add(InputEvent::Char(13));
  RunMenuBar(f.app);
  EXPECT_EQ(f.app.bar.entry, 3);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST(MenuBar, HandlerArrowsOpenTheNeighbourAndRightOnQuitWrapsToKurse) {
  BarFixture f;
  for (int e = 1; e <= 6; ++e) f.Handle(e);
  f.returns = {key::kRight, key::kLeft};     // Einstellung -> Quit; Kurse -> Quit
  f.keys.Add(InputEvent::Alt('E'));          // Einstellung opens at once
  f.keys.Add(InputEvent::Ext(key::kRight));  // waiting on Quit: Right -> Kurse opens
  // Kurse returns Left: Quit again, waiting; Esc asks; Nein goes back to the bar
  f.keys.Add(InputEvent::Char(27));
  f.keys.Add(InputEvent::Ext(key::kRight));
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Char(13));  // Enter on Quit in the bar ends
  RunMenuBar(f.app);
  EXPECT_EQ(f.calls, (std::vector<int>{6, 1}));
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST(MenuBar, HotkeyReturnedByAHandlerOpensThatEntry) {
  BarFixture f;
  for (int e = 1; e <= 6; ++e) f.Handle(e);
  f.returns = {0x26 /* Alt+L */, key::kEsc};
  f.keys.Add(InputEvent::Ext(key::kDown));  // Down on Kurse is Enter
  f.keys.Add(InputEvent::Alt('Q'));
  RunMenuBar(f.app);
  EXPECT_EQ(f.calls, (std::vector<int>{1, 5}));
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST(MenuBar, CtrlPFromAHandlerIsDiscardedButAltQIsAHotkey) {
  BarFixture f;
  f.Handle(1);
  f.returns = {16};  // the handler ends with key 16
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Ctrl('P'));  // the handler's own last key was Ctrl+P
  // After the discarded key the bar reopens Kurse (pull-down, no exit key): Esc leaves it.
  f.keys.Add(InputEvent::Alt('Q'));  // Alt+Q from the keyboard is Enter on Quit
  f.app.handlers[1] = [](App& a) -> uint8_t {
    BarFixture::current->calls.push_back(1);
    if (BarFixture::current->calls.size() == 1) {
      ReadKeyPress(a.ui);  // reads Ctrl+P: scan code 0x19
      return 16;
    }
    return key::kEsc;
  };
  RunMenuBar(f.app);
  // Ctrl+P did not end the program or pick Quit: Kurse opened again and returned Esc.
  EXPECT_EQ(f.calls, (std::vector<int>{1, 1}));
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST(MenuBar, EntriesWithoutAHandlerWaitForAKey) {
  BarFixture f;
  f.app.handlers[kPricesEntry] = nullptr;    // Kurse as an entry whose menu is not there
  f.keys.Add(InputEvent::Char(13));          // Kurse: nothing to open, waits
  f.keys.AddText("xyz");                     // ignored while waiting
  f.keys.Add(InputEvent::Ext(key::kRight));  // Depot, waiting as well
  f.keys.Add(InputEvent::Alt('Q'));          // Quit's position, waiting
  f.keys.Add(InputEvent::Char(27));
  f.keys.Add(InputEvent::Char(13));  // Ja
  RunMenuBar(f.app);
  EXPECT_EQ(f.app.bar.entry, 7);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST(MenuBar, ChartWithoutSecuritiesSaysSoAndDepotWithoutDepotsWaits) {
  BarFixture f;
  for (int e = 1; e <= 6; ++e) f.Handle(e);
  f.returns = {key::kRight};         // Kurse returns Right: Depot's place
  f.keys.Add(InputEvent::Alt('C'));  // Chart: "Noch keine Werte vorhanden", then like Esc
  f.keys.Add(InputEvent::Char(13));  // confirms the message
  f.keys.Add(InputEvent::Alt('K'));
  f.keys.Add(InputEvent::Char(27));  // Depot has nothing to open without depots: Esc asks
  f.keys.Add(InputEvent::Char(13));  // Ja
  RunMenuBar(f.app);
  EXPECT_EQ(f.calls, (std::vector<int>{1}));
  EXPECT_EQ(f.display.bells, 1);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST(MenuBar, ABatchRunMakesOnePassThroughKurse) {
  BarFixture f;
  f.Handle(1);
  f.app.batch_mode = kBatchWpknRepair;  // a verb without a job of its own
  RunMenuBar(f.app);
  EXPECT_EQ(f.calls, (std::vector<int>{1}));
}

// A batch job runs in place of the entry for its own mode only; a mode without a job and an
// entry without a handler still end as "not available".
TEST(MenuBar, ABatchJobRunsOnlyForItsMode) {
  static int job_runs = 0;
  struct Case {
    int mode;
    bool handler;
    int job_runs, handler_calls;
    bool not_available;
  } const cases[] = {
      {kBatchWriteDay, true, 1, 0, false},   {kBatchWriteSecurity, false, 1, 0, false},
      {kBatchReadFiles, false, 1, 0, false}, {kBatchTeletext, false, 1, 0, false},
      {kBatchWpknRepair, true, 0, 1, false}, {kBatchWpknRepair, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    BarFixture f;
    EXPECT_EQ(f.app.batch_jobs.size(), 4u);  // KRS-SCHREIBEN's two modes, KRS-LESEN, VT-LESEN
    for (BatchJob& j : f.app.batch_jobs)
      j.run = [](App&) -> uint8_t {
        ++job_runs;
        return key::kEsc;
      };
    if (c.handler) f.Handle(1);
    f.app.batch_mode = c.mode;
    job_runs = 0;
    bool not_available = false;
    try {
      RunMenuBar(f.app);
    } catch (const ProgramExit& e) {
      not_available = e.code == kExitNotAvailable;
    }
    EXPECT_EQ(job_runs, c.job_runs) << c.mode;
    EXPECT_EQ(static_cast<int>(f.calls.size()), c.handler_calls) << c.mode;
    EXPECT_EQ(not_available, c.not_available) << c.mode;
  }
  // interactively Kurse opens its menu and the job never runs
  BarFixture f;
  for (BatchJob& j : f.app.batch_jobs)
    j.run = [](App&) -> uint8_t {
      ++job_runs;
      return key::kEsc;
    };
  job_runs = 0;
  f.keys.Add(InputEvent::Char(13));  // Kurse
  f.keys.Add(InputEvent::Char(27));  // leaves the menu for the bar
  f.keys.Add(InputEvent::Char(27));  // Esc on the bar asks
  f.keys.Add(InputEvent::Char(13));  // Ja
  RunMenuBar(f.app);
  EXPECT_EQ(job_runs, 0);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST(MenuBar, MouseClickOnAnEntryOpensIt) {
  BarFixture f;
  f.Handle(4);
  f.keys.Add(InputEvent::MouseAt(36, 1, kMouseLeft, true));  // "Archiv": selects it
  f.keys.Add(InputEvent::MouseAt(36, 1, kMouseLeft, true));  // again: opens it
  f.keys.Add(InputEvent::Alt('Q'));
  f.keys.Add(InputEvent::Char(13));
  RunMenuBar(f.app);
  EXPECT_EQ(f.calls, (std::vector<int>{4}));
}

}  // namespace
}  // namespace zentar
