#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/topics.h"

namespace zentar {

namespace {

constexpr int kQuitEntry = 7;

constexpr std::string_view kBarText =
    "Kurse     Depot     Chart     Archiv     Listen      Einstellung     Quit";

const std::vector<std::string>& Descriptions() {
  static const std::vector<std::string> texts = {std::string("Neue Kurse einlesen"_cp),
                                                 std::string("Depotverwaltung, Aktienhandel"_cp),
                                                 std::string("Charts darstellen"_cp),
                                                 std::string("Wertpapier-Datenbank"_cp),
                                                 std::string("verschiedene Listenfunktionen"_cp),
                                                 std::string("Konfiguration ändern"_cp),
                                                 std::string("Programmende"_cp)};
  return texts;
}

int EntryOfHotkey(int code) {
  std::string_view hotkeys = MenuBarHotkeys();
  for (std::size_t i = 0; i < hotkeys.size(); ++i)
    if (static_cast<uint8_t>(hotkeys[i]) == code) return static_cast<int>(i) + 1;
  return 0;
}

bool AskQuit(App& app) {
  return AskYesNo(app.ui, "Programm beenden?"_cp, kHelpConfirm, true);
}

// Does the entry open something now? Quit never does, Depot not without depots, Archiv not
// without securities; entries whose handler is not there have nothing to open either.
bool HasPullDown(const App& app, int entry) {
  if (entry == kQuitEntry || app.handlers[entry] == nullptr) return false;
  if (entry == kDepotEntry && app.db.catalogue.depots.empty()) return false;
  if (entry == kArchiveEntry && app.db.Count() == 0) return false;
  return true;
}

// The waiting state: the entry is marked but nothing opens. Waits for Enter, Esc, Left,
// Right or a hotkey; returns it, or -1 when the user chose to end the program.
int WaitOnEntry(App& app) {
  for (;;) {
    KeyPress k = ReadKeyPress(app.ui);
    if (k.ch == 0 && k.ext == 0) {
      ClickedRowInside(app.ui, k, Rect{0, 0, 0, 0});
      if (app.ui.keys.mouse.click_kind == kClickItem) continue;
    }
    if (k.ch == key::kEsc) return AskQuit(app) ? -1 : key::kEsc;
    if (k.ch == key::kEnter) return key::kEnter;
    if (k.ch == 0 && (k.ext == key::kLeft || k.ext == key::kRight || EntryOfHotkey(k.ext)))
      return k.ext;
  }
}

void DrawBar(App& app) {
  Screen& s = app.ui.screen;
  SetCursorKind(s, 0);
  s.rows = s.video.rows;
  FullScreenWindow(s);
  FillRows(s, 1, s.Rows(), s.colours.desktop);
  FillCells(s, 1, 1, s.Cols(), MakeCell(' ', s.colours.window));
  FillCells(s, s.Rows(), 1, s.Cols(), MakeCell(' ', s.colours.window));
  WriteTextAttr(s, 4, 1, kBarText, s.colours.window);
  ShowHotkeyLegend(app.ui);
}

void ShowDescription(App& app, int entry) {
  Screen& s = app.ui.screen;
  FillCells(s, s.video.rows, 4, 50, MakeCell(' ', s.colours.window));
  WriteTextAttr(s, 4, s.video.rows, Descriptions()[static_cast<std::size_t>(entry - 1)],
                s.colours.window);
}

// Marks the chosen entry; its description stays on the bottom row (a hotkey may have chosen
// an entry other than the one the selection showed last).
void MarkEntry(App& app, int entry) {
  Screen& s = app.ui.screen;
  const FieldItem& it = MenuBarItems()[static_cast<std::size_t>(entry - 1)];
  MarkMenuBar(app.ui, true, entry);
  SetAttrs(s, 1, it.col - 1, it.width + 1, s.colours.marked_hotkey);
  ShowDescription(app, entry);
}

// The job registered for the batch mode, null when there is none (or no batch run).
MenuHandler BatchJobOf(const App& app) {
  if (!app.batch_mode) return nullptr;
  for (const BatchJob& j : app.batch_jobs)
    if (j.mode == app.batch_mode) return j.run;
  return nullptr;
}

// Steps 3 to 5 of a pass: which entry, and with which key.
KeyPress ChooseStep(App& app) {
  MenuBarState& b = app.bar;
  Screen& s = app.ui.screen;
  if (app.batch_mode) {
    b.entry = 1;
    return {key::kEnter, 0, false};
  }
  if (b.pull_down) {
    if (!b.arrived_by_arrow)
      if (int e = EntryOfHotkey(b.exit_key)) b.entry = e;
    ShowDescription(app, b.entry);
    return {key::kEnter, 0, false};
  }
  uint8_t saved_menu_text = s.colours.menu_text;
  s.colours.menu_text = s.colours.window;
  KeyPress k = SelectField(app.ui, MenuBarItems(), b.entry, &Descriptions(),
                           ExitKeys::Exts({key::kDown}), MenuBarHotkeys(), 0);
  s.colours.menu_text = saved_menu_text;
  return k;
}

// Step 11: where the key the handler returned leads.
void FollowHandlerKey(App& app) {
  MenuBarState& b = app.bar;
  b.pull_down = true;
  b.arrived_by_arrow = true;
  int k = b.handler_key;
  if (k == key::kRight) {
    b.entry = b.entry % kMenuBarEntries + 1;
  } else if (k == key::kLeft) {
    b.entry = b.entry == 1 ? kMenuBarEntries : b.entry - 1;
  } else if (k != 0 && EntryOfHotkey(k)) {
    b.exit_key = k;
    b.arrived_by_arrow = false;
  } else {
    b.arrived_by_arrow = false;
    b.exit_key = 0;
    if (k == key::kEsc) b.pull_down = false;
  }
}

}  // namespace

void BatchJobNotAvailable(App& app) {
  // the job of this verb is not in this version: said, and never reported as done
  ReportMessage(app.ui, app.log,
                std::string(app.args.empty() ? "" : app.args[0]) +
                    std::string(": Diese Funktion ist noch nicht verfügbar"_cp),
                false, 0);
  throw ProgramExit{kExitNotAvailable};
}

void RunMenuBar(App& app) {
  Ui& ui = app.ui;
  Screen& s = ui.screen;
  MenuBarState& b = app.bar;
  for (;;) {
    DrawBar(app);
    MarkMenuBar(ui, true, 0);
    KeyPress k = ChooseStep(app);
    int key_code = k.ch ? k.ch : k.ext;
    if (k.ch == 0 && k.ext == key::kDown && b.entry != kQuitEntry) key_code = key::kEnter;
    if (k.ch == 0 && k.ext == key::kDown && b.entry == kQuitEntry) key_code = 0;
    b.exit_key = key_code;
    MarkEntry(app, b.entry);
    s.rows = s.video.rows - 1;  // the bottom row keeps the key legends from now on

    if (b.exit_key == key::kEsc && !AskQuit(app)) b.exit_key = 0;
    if (b.exit_key == key::kEsc) break;

    if (b.pull_down && !HasPullDown(app, b.entry)) {
      int w = WaitOnEntry(app);
      if (w < 0) break;
      // Enter on Quit ends the program, as it does from the bar (reached by Alt+Q or an
      // arrow from an open pull-down, Quit would otherwise wait on for ever)
      if (w == key::kEnter && b.entry == kQuitEntry) break;
      b.handler_key = static_cast<uint8_t>(w);
      b.exit_key = kGoOn;
    }
    if (b.exit_key == key::kEnter) {
      if (b.entry == kQuitEntry) break;
      PushHelpTopic(ui, kHelpGeneral);
      if (b.entry == kChartEntry && app.db.Count() == 0 && !app.batch_mode) {
        ReportMessage(ui, app.log, "Noch keine Werte vorhanden", true, 0);
        b.handler_key = key::kEsc;
      } else if (MenuHandler job = BatchJobOf(app)) {
        b.handler_key = job(app);
        if (app.db.damaged_series) {
          // the job went round a damaged series: done in part only
          ReportMessage(ui, app.log, "Datenbank enthält fehlerhafte Kursdaten"_cp, false, 0);
          throw ProgramExit{kExitDatabaseFailed};
        }
      } else if (MenuHandler h = app.handlers[b.entry]) {
        b.handler_key = h(app);
      } else if (app.batch_mode) {
        BatchJobNotAvailable(app);
      } else {
        int w = WaitOnEntry(app);
        PopHelpTopic(ui);
        if (w < 0) break;
        b.handler_key = static_cast<uint8_t>(w);
        PushHelpTopic(ui, kHelpGeneral);
      }
      PopHelpTopic(ui);
    }
    // Ctrl+P (character 16, scan code 0x19) is not Alt+Q (extended code 16).
    if (b.handler_key == 16 && ui.keys.last_scan == 0x19) b.handler_key = 0;
    if (b.exit_key == key::kEnter || b.exit_key == kGoOn) FollowHandlerKey(app);
    if (app.batch_mode) break;
    b.handler_key = 0;  // keys typed ahead go to the bar: nothing is dropped
  }
  MarkMenuBar(ui, false, 0);
  s.rows = s.video.rows;
  PopHelpTopic(ui);
  if (app.db.files.open && !app.db.files.read_only) WriteBackAll(app.db);
  CloseDatabase(app.db);
}

}  // namespace zentar
