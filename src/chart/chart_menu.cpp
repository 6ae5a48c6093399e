// The chart pull-down of the menu bar: general charts of chosen securities, the
// advance-decline line, the moving averages' days and colours.
#include <string>
#include <vector>

#include "chart/chart_screen.h"
#include "chart/display_list.h"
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

// "allgemeine Charts": the display-list editor, and the chart its closing key asks for, until
// Esc. Returns 0 to go back to the pull-down, or the bar key that leaves the chart menu.
uint8_t GeneralCharts(Database& db, Ui& ui) {
  if (db.Count() == 0) {
    ErrorBox(ui, "Keine Kurse vorhanden", kHelpChart);
    return 0;
  }
  bool first = true;
  for (;;) {
    KeyPress k = DisplayListEditor(db, ui, Displayed());
    if (k.ch == key::kEsc) return 0;
    if (IsBarKey(k)) return k.ext;
    std::vector<ChartEntry> entries;
    for (const DisplaySlot& slot : Displayed().slots)
      if (slot.security >= 1 && slot.security <= db.Count())
        entries.push_back({slot.security, slot.colour});
    if (entries.empty()) continue;
    if (k.ch == key::kCtrlD) {
      PrintRun(db, ui, entries);
    } else {
      ListChart(db, ui, entries, k, first);
    }
    first = false;
  }
}

// "Advance-Decline-Line": the securities to count from the security selection, then the line.
uint8_t AdvanceDeclineEntry(Database& db, Ui& ui) {
  static int position = 1;
  SetSelectionArgs args;
  args.position = &position;
  args.keys = BarKeys();
  args.help_topic = kHelpChart;
  SelectionResult sel = SetSelection(db, ui, args);
  if (IsBarKey(sel.key)) return sel.key.ext;
  if (sel.key.ch != key::kEnter || sel.list.empty()) return 0;
  AdvanceDeclineChart(db, ui, sel.list);
  return 0;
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
      if (uint8_t bar = AdvanceDeclineEntry(db, ui)) return bar;
    } else if (chosen == 3) {
      MovingAverageDialog(ui);
    }
  }
}

}  // namespace zentar
