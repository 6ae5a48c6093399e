// The "Listen" pull-down (ranking_lists.h).
#include "analysis/ranking_lists.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/bonds.h"
#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "records/set_selection.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// Lists 1 to 16 thus have the topics 141 to 156.
constexpr int kHelpLists = 140;          // + kind
constexpr int kHelpListSelection = 160;  // the set selection of a list
constexpr int kHelpRankingList = 164;    // the list box

// In the order of RankingKind and indexed by kind - 1. The texts are converted to code page 437
// before they are shown.
const char* const kListNames[kRankingKinds] = {
    "Tagessieger",   "Wochensieger",         "Momentum",   "Relative Stärke",
    "Volatilität",   "Korrelation",          "Stochastik", "Abstand zum GD",
    "TBI",           "Dividendenrendite",    "HV-Termine", "KGV",
    "OS: Aufgelder", "OS: jährl. Aufgelder", "OS: Hebel",  "Anleiherenditen"};

// What the lists remember until the program ends.
struct ListMemory {
  int pull_down = 1;
  // Where the set selection starts: one position for the warrant lists 13 to 15, one for the bond
  // list 16 and one for the others.
  int general_position = 1, warrant_position = 2, bond_position = 3;
  // Shared by lists 4 to 9; 0 until one of them first asks, which then proposes the last trading
  // day.
  PackedDate reference_date = 0;
  // 0 until list 8 or 9 first takes them from the configuration. Both lists share the long window,
  // so an answer given in one is proposed in the other.
  int long_window = 0, short_window = 0;
  int correlation_reference = 1;
  std::string output_stem, output_ext;
};
ListMemory& Memory() {
  static ListMemory m;
  return m;
}

}  // namespace

void ResetRankingLists() {
  Memory() = ListMemory{};
}

RankingSettings RankingSettingsFromConfig() {
  RankingSettings s;
  s.steuer = ConfigSettings.Real(kSteuer);
  s.bonds = BondRatesFromSettings();
  return s;
}

namespace {

// The column of the fifth menu-bar entry, or 44 when the bar has fewer than five.
int ListsColumn() {
  const std::vector<FieldItem>& bar = MenuBarItems();
  return bar.size() >= 5 ? bar[4].col : 44;
}

// A date asked in a message box that stays open; false after Esc.
bool AskDate(Ui& ui, const std::string& question, PackedDate& date) {
  // The box must be open before the field is edited, because the field is placed at the cursor
  // position the box leaves behind.
  MessageBox(ui, question + " ", false, g_text_settings.date_width);
  Screen& s = ui.screen;
  KeyPress k{};
  bool ok = DateField(ui, date, 0, 0, s.video.cursor_col, s.video.cursor_row, k);
  CloseMessageBox(ui);
  return ok && k.ch != key::kEsc;
}

// A number of days asked likewise; false after Esc.
bool AskDays(Ui& ui, const std::string& question, int& days) {
  MessageBox(ui, question + " ", false, 4);
  // The field edits a double copy, so days keeps its old value unless Enter ends the input.
  double v = days;
  KeyPress k = NumberField(ui, v, 4, 9999, 0, ExitKeys{"\r\x1b", ""});
  CloseMessageBox(ui);
  if (k.ch != key::kEnter) return false;
  days = static_cast<int>(std::lround(v));
  return true;
}

// Asks the questions of the list; false when one was left with Esc. title is extended.
bool AskQuestions(Database& db, Ui& ui, int kind, RankingParams& p, std::string& title) {
  ListMemory& mem = Memory();
  Config& cfg = ConfigSettings;
  switch (kind) {
    case kListDayWinners:
      p.date = LastTradingDayPacked;
      if (!AskDate(ui, "Tagessieger vom", p.date)) return false;
      title = "Tagessieger vom " + DateText(p.date);
      return true;
    case kListWeekWinners: {
      // Starts at the Friday of the last trading day's week, which may lie ahead of that day, and
      // steps back while it is not a trading day.
      DayNumber d = LastTradingDay - WeekdayOf(LastTradingDay) + 4;
      while (!IsTradingDay(d)) --d;
      p.date = PackedDateFromDayNumber(d);
      if (!AskDate(ui, "Sieger der Woche bis zum", p.date)) return false;
      title = "Sieger der Woche bis zum " + DateText(p.date);
      return true;
    }
    case kListMomentum: {
      p.date = LastTradingDayPacked;
      if (!AskDate(ui, "Momentum bis zum", p.date)) return false;
      // Unlike the lists below, this one does not reject 0 days here; start and end of the
      // momentum are then the same date.
      p.days = cfg.Word(kMoment);
      if (!AskDays(ui, std::string("Tage für Momentum:"_cp), p.days)) return false;
      // Stored back in the configuration, so the next question proposes the answer just given.
      cfg.number[kMoment] = p.days;
      title = "Momentum bis zum " + DateText(p.date) + " (" + std::to_string(p.days) + " Tage)";
      return true;
    }
    default:
      break;
  }
  if (kind >= kListRelativeStrength && kind <= kListTbi) {
    // Lists 4 to 7 take their window from the configuration and write the answer back. Lists 8 and
    // 9 only start from the configuration and then keep their windows in the list memory.
    if (kind <= kListStochastic) {
      // Must stay in the order of lists 4 to 7, since the kind picks the entry: volatility is 5 -
      // 4 = 1, the second key.
      const NumberKey keys[] = {kRsi, kVolat, kKorrel, kStocha};
      NumberKey key = keys[kind - kListRelativeStrength];
      p.days = cfg.Word(key);
      std::string name = Utf8ToCp437(kListNames[kind - 1]);
      if (!AskDays(ui, std::string("Tage für "_cp) + name, p.days) || p.days <= 0) return false;
      cfg.number[key] = p.days;
      title = name + " (" + std::to_string(p.days) + " Tage)";
    } else {
      if (mem.long_window == 0) mem.long_window = cfg.Word(kGld1);
      if (mem.short_window == 0) mem.short_window = cfg.Word(kGld2);
      if (kind == kListAverageDistance) {
        int days = mem.long_window;
        if (!AskDays(ui, std::string("Tage für "_cp) + "gleitenden Durchschnitt", days) ||
            days <= 0)
          return false;
        mem.long_window = p.days = days;
        title = "Abstand zur " + std::to_string(days) + "-Tage-Linie";
      } else {
        int days = mem.long_window;
        if (!AskDays(ui, std::string("Tage für "_cp) + "langen " + "gleitenden Durchschnitt",
                     days) ||
            days <= 0)
          return false;
        // Kept at once, so the long window is remembered even when the question for the short one
        // is left with Esc.
        mem.long_window = p.days = days;
        days = mem.short_window;
        if (!AskDays(ui, std::string("Tage für "_cp) + "kurzen " + "gleitenden Durchschnitt",
                     days) ||
            days <= 0)
          return false;
        mem.short_window = p.short_days = days;
        title = "TEI (" + std::to_string(p.days) + "/" + std::to_string(p.short_days) + ")";
      }
    }
    if (mem.reference_date == 0) mem.reference_date = LastTradingDayPacked;
    p.date = mem.reference_date;
    if (!AskDate(ui, "Stichtag", p.date)) return false;
    mem.reference_date = p.date;
    title += " am " + DateText(p.date);
    if (kind == kListCorrelation &&
        AskYesNo(ui, "Wert für Korrelation angeben?"_cp, kHelpConfirm, false)) {
      // The remembered index can exceed the table's current count, so it is clamped. The inner max
      // keeps the upper bound at 1 for an empty table, as std::clamp needs bounds in order.
      int chosen = std::clamp(mem.correlation_reference, 1, std::max(db.Count(), 1));
      ChooserArgs c;
      KeyPress k = ChooseSecurity(db, ui, chosen, c);
      // Leaving the chooser gives up the whole list. Answering no to the question before it leaves
      // p.reference at 0 instead, and each security keeps its own reference.
      if (k.ch != key::kEnter || chosen < 1 || chosen > db.Count()) return false;
      mem.correlation_reference = p.reference = chosen;
      title += " zu " + db.Record(chosen).name;
    }
    return true;
  }
  if (kind == kListBondYields) {
    MessageBox(ui, "Weiterverzinsung in %: ", false, 7);
    double rate = cfg.Real(kZins);
    KeyPress k = NumberField(ui, rate, 7, 999.94, 2, ExitKeys{"\r\x1b", ""});
    CloseMessageBox(ui);
    if (k.ch != key::kEnter) return false;
    // The rate is not put into p here: it reaches the computation through the configuration, which
    // the caller reads after the questions.
    cfg.number[kZins] = rate;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", rate);
    title = std::string("Renditen (Zins ") + buf + " %)";
    return true;
  }
  // Lists 10 to 15 ask nothing and only get their title.
  title = kind == kListYearlyPremiums ? "Jährliche Aufgelder"
          : kind == kListPremiums     ? "Aufgelder"
          : kind == kListLeverage     ? "Hebel"
                                      : Utf8ToCp437(kListNames[kind - 1]);
  return true;
}

// Writes the list to a file or the printer; false after an output error.
bool WriteRankingList(Database& db, Ui& ui, int kind, const RankingList& list,
                      const std::string& title) {
  ListMemory& mem = Memory();
  OutputFile out;
  std::string name, ext = mem.output_ext;
  // Leaving the prompt counts as success, because false is kept for output errors.
  if (!OutputFilePrompt(ui, out, mem.output_stem, name, ext, true, true)) return true;
  // Only the part before the last dot is remembered as the name: "werte.txt" leaves "werte", and
  // the extension is kept separately.
  std::size_t dot = name.rfind('.');
  mem.output_stem = dot == std::string::npos ? name : name.substr(0, dot);
  mem.output_ext = ext;
  // The text is built whole before writing, so that its size can be reported afterwards.
  std::string text = title + "\r\n\r\n";
  for (const RankingEntry& e : list) text += RankingLine(db, kind, e) + "\r\n";
  text += "\r\n\r\n";
  std::fwrite(text.data(), 1, text.size(), out.file);
  bool ok = FinishOutputFile(out) == 0;
  if (!ok)
    ErrorBox(ui, "Fehler bei Dateiausgabe", kHelpGeneral);
  else
    SayOutputWritten(ui, out, text.size());
  return ok;
}

void ShowRankingList(Database& db, Ui& ui, int kind, const RankingList& list,
                     const std::string& title, const DetailScreenFn& detail) {
  // The lines stand in the order of the list, so line current belongs to entry current - 1.
  std::vector<std::string> lines;
  for (const RankingEntry& e : list) lines.push_back(RankingLine(db, kind, e));
  int current = 1;
  for (;;) {
    ListMenuArgs m;
    m.left = 46;
    // On screens under 40 rows the lists from 10 on open at row 3; list 16 would otherwise start
    // at row 19 and have little room below.
    m.top = kind >= kListDividendYield && ui.screen.Rows() < 40 ? 3 : kind + 3;
    // Ctrl-D leaves the box to write the list; the loop then opens the box again at the same line.
    m.exit_keys.chars = std::string{static_cast<char>(key::kCtrlD)};
    // Selecting the menu and pushing the help topic are both undone right after the box closes,
    // before any key is handled, so no path leaves them set.
    SelectMenu(ui, kMenuRankingList);
    PushHelpTopic(ui, kHelpRankingList);
    KeyPress k = ListMenu(ui, lines, current, m);
    PopHelpTopic(ui);
    FreeMenu(ui, -kMenuRankingList);
    if (k.ch == key::kEsc || current < 1) return;
    if (k.ch == key::kCtrlD) {
      WriteRankingList(db, ui, kind, list, title);
      continue;
    }
    if (k.ch != key::kEnter || !detail) continue;
    // the detail screens, Tab and Shift-Tab through the list
    int at = current - 1;
    int n = static_cast<int>(list.size());
    for (;;) {
      // A copy, because detail takes its index by reference and may change it; the ranked list
      // stays as computed.
      int i = list[static_cast<std::size_t>(at)].security;
      KeyPress d = detail(i);
      int step = d.ch == key::kTab ? 1 : IsExtKey(d, key::kShiftTab) ? -1 : 0;
      if (!step) break;
      // Adding n keeps the sum from going negative: with five entries, Shift-Tab on the first
      // gives (0 - 1 + 5) % 5 = 4, the last.
      at = (at + step + n) % n;
    }
    // The box comes back on the security whose detail screen was shown last.
    current = at + 1;
  }
}

void RunRankingList(Database& db, Ui& ui, int kind, const DetailScreenFn& detail) {
  ListMemory& mem = Memory();
  // A reference into the memory, so that the position of this list's group can be both read and
  // updated.
  int& own = kind == kListBondYields                          ? mem.bond_position
             : kind >= kListPremiums && kind <= kListLeverage ? mem.warrant_position
                                                              : mem.general_position;
  int position = own;
  SetSelectionArgs args;
  args.position = &position;
  args.left = ListsColumn() + 1;
  args.top = kind + 3;
  args.help_topic = kHelpListSelection;
  SelectionResult sel = SetSelection(db, ui, args);
  // The general position follows the selection of each list, while the warrant and bond positions
  // change only through their own lists. Both are stored before the key is checked, so Esc keeps
  // them too.
  mem.general_position = position;
  if (kind >= kListPremiums) own = position;
  if (sel.key.ch != key::kEnter) return;
  if (sel.list.empty()) {
    ErrorBox(ui, "Keine Werte gefunden", kHelpGeneral);
    return;
  }
  // Stays pushed through questions, computation and list box; each return from here on has to pop
  // it.
  PushHelpTopic(ui, kHelpLists + kind);
  RankingParams p;
  std::string title;
  if (!AskQuestions(db, ui, kind, p, title)) {
    PopHelpTopic(ui);
    return;
  }
  p.settings = RankingSettingsFromConfig();  // after the questions, which may set ZINS
  Screen& s = ui.screen;
  uint8_t window = s.colours.window;
  s.colours.window ^= 0x80;  // the message blinks
  MessageBox(ui, "Rechnung läuft - bitte warten"_cp, false);
  // Restored as soon as the box is drawn, so that later output in the window colour does not
  // blink.
  s.colours.window = window;
  ui.message.long_running = true;
  // Must be cleared before the start: a request left over from earlier would make keep_going end
  // the computation at its first call.
  ui.message.abort_requested = false;
  int shown = -1;
  // the bottom row as it was, for after the computation
  const std::size_t bottom =
      static_cast<std::size_t>(s.video.rows - 1) * static_cast<std::size_t>(s.video.cols);
  // The progress text overwrites this row, so its cells are copied first and put back after the
  // computation.
  std::vector<uint16_t> bottom_row(
      s.video.cells.begin() + static_cast<std::ptrdiff_t>(bottom),
      s.video.cells.begin() + static_cast<std::ptrdiff_t>(bottom) + s.video.cols);
  auto keep_going = [&ui, &shown](std::size_t done, std::size_t total) {
    // how far the computation is, in the bottom row beside the message
    int percent = static_cast<int>(done * 100 / std::max<std::size_t>(total, 1));
    // Draws only when the whole percentage changes: 5000 securities cause 100 redraws, for 0 to
    // 99. Starting shown at -1 makes the first call draw.
    if (percent != shown) {
      shown = percent;
      char text[40];
      std::snprintf(text, sizeof text, " %zu von %zu (%d %%) ", done, total, percent);
      Screen& sc = ui.screen;
      WriteTextAttr(sc, 2, sc.video.rows, text, sc.colours.window);
      PresentScreen(ui);
    }
    // The computation waits while the question is open; answering no clears the request and lets
    // it go on.
    if (EscapeTyped(ui))
      ui.message.abort_requested =
          AskYesNo(ui, "Aktuelle Funktion beenden?"_cp, kHelpConfirm, true);
    return !ui.message.abort_requested;
  };
  RankingList list = ComputeRankingList(db, kind, sel.list, p, keep_going);
  PutCells(s, bottom_row.data(), s.video.rows, 1, s.video.cols);
  // Copied before the flags are reset, since it decides below whether the list is shown. An
  // aborted computation drops its partial list without a message.
  bool aborted = ui.message.abort_requested;
  ui.message.long_running = false;
  ui.message.abort_requested = false;
  CloseMessageBox(ui);
  if (!aborted) {
    if (list.empty())
      ErrorBox(ui, "Keine Daten gefunden", kHelpGeneral);
    else
      ShowRankingList(db, ui, kind, list, title, detail);
  }
  PopHelpTopic(ui);
}

}  // namespace

uint8_t ListsPullDown(Database& db, Ui& ui, const DetailScreenFn& detail) {
  std::vector<std::string> entries;
  for (const char* n : kListNames) entries.push_back(Utf8ToCp437(n));
  for (;;) {
    ListMenuArgs m;
    m.left = ListsColumn();
    m.top = 2;
    m.exit_keys = BarKeys();
    m.help_base = kHelpLists + 1;
    SelectMenu(ui, kMenuLists);
    // A copy is passed, so a result below 1 never overwrites the remembered entry.
    int chosen = Memory().pull_down;
    KeyPress k = ListMenu(ui, entries, chosen, m);
    FreeMenu(ui, -kMenuLists);
    if (chosen >= 1) Memory().pull_down = chosen;
    if (k.ch == key::kEsc) return key::kEsc;
    if (IsBarKey(k)) return k.ext;
    if (k.ch != key::kEnter || chosen < 1) continue;
    // When the list is done, or was given up, the loop opens the pull-down again; only Esc or a
    // menu-bar key leaves it.
    RunRankingList(db, ui, chosen, detail);
  }
}

}  // namespace zentar
