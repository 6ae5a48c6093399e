// The chart pull-down of the menu bar: general charts of chosen securities, the
// advance-decline line, the moving averages' days and colours.
#include <string>
#include <vector>

#include "chart/chart_screen.h"
#include "config/settings_menu.h"
#include "platform/cp437.h"
#include "records/selection.h"
#include "records/set_selection.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

ExitKeys BarKeys() {
  ExitKeys keys = ExitKeys::Exts({key::kLeft, key::kRight});
  keys.exts += std::string(MenuBarHotkeys());
  return keys;
}

bool IsBarKey(KeyPress k) {
  return k.ch == 0 && k.ext && BarKeys().Has(k);
}

void NotYet(Ui& ui) {
  Screen& s = ui.screen;
  std::string note("noch nicht verfügbar"_cp);
  note.resize(20, ' ');
  WriteTextAttr(s, 36, s.video.rows, note, s.colours.window);
}

// "allgemeine Charts": a set of securities, then F9 (at once) or F5 (through the dialogs)
// charts the whole set, or one security of it chosen in the chooser. Returns 0 to go back
// to the pull-down, or the bar key that leaves the chart menu.
uint8_t GeneralCharts(Database& db, Ui& ui) {
  static int position = 1;
  if (db.Count() == 0) {
    ErrorBox(ui, "Keine Kurse vorhanden", kHelpChart);
    return 0;
  }
  for (;;) {
    SetSelectionArgs args;
    args.position = &position;
    args.keys = BarKeys();
    args.keys.exts += std::string{static_cast<char>(key::kF5), static_cast<char>(key::kF9)};
    args.help_topic = kHelpChart;
    SelectionResult sel = SetSelection(db, ui, args);
    if (sel.key.ch == key::kEsc) return 0;
    if (IsBarKey(sel.key)) return sel.key.ext;
    if (IsExtKey(sel.key, key::kF5) || IsExtKey(sel.key, key::kF9)) {  // the whole set
      if (!sel.list.empty()) GeneralChart(db, ui, sel.list, sel.key);
      continue;
    }
    int current = sel.list.empty() ? 1 : sel.list.front();
    for (;;) {
      ChooserArgs c;
      c.list = &sel.list;
      if (sel.kind == SelectionEntry::kType) c.only_type = sel.entry;
      c.extra = BarKeys();
      c.extra.exts += std::string{static_cast<char>(key::kF5), static_cast<char>(key::kF9)};
      KeyPress k = ChooseSecurity(db, ui, current, c);
      if (IsBarKey(k)) return k.ext;
      if (k.ch == key::kEsc) break;
      if (current < 1 || current > db.Count()) continue;
      if (k.ch == key::kEnter) k = {0, key::kF5, false};  // Enter: with the dialogs
      if (!IsExtKey(k, key::kF5) && !IsExtKey(k, key::kF9)) continue;
      GeneralChart(db, ui, {current}, k);
    }
  }
}

}  // namespace

uint8_t ChartMenu(Database& db, Ui& ui) {
  std::vector<std::string> entries = {"allgemeine Charts", "Advance-Decline-Line",
                                      "gleitende Durchschnitte"};
  ChartSession& cs = Charts();
  for (;;) {
    ListMenuArgs m;
    m.left = 12;
    m.top = 2;
    m.exit_keys = BarKeys();
    m.help_base = 0;
    SelectMenu(ui, kMenuChart);
    PushHelpTopic(ui, kHelpChart);
    int chosen = cs.pull_down;
    KeyPress k = ListMenu(ui, entries, chosen, m);
    PopHelpTopic(ui);
    FreeMenu(ui, -kMenuChart);
    if (chosen >= 1) cs.pull_down = chosen;
    if (k.ch == key::kEsc) return key::kEsc;
    if (IsBarKey(k)) return k.ext;
    if (k.ch != key::kEnter) continue;
    if (chosen == 1) {
      if (uint8_t bar = GeneralCharts(db, ui)) return bar;
    } else if (chosen == 2) {
      NotYet(ui);  // the advance-decline line comes with the point-and-figure charts
    } else if (chosen == 3) {
      MovingAverageDialog(ui);
    }
  }
}

}  // namespace zentar
