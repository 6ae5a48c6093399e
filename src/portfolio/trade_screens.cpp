// The holdings screen, the fee schedule, the balance window of a depot and the switches and
// checks the depot screen shares with the trade screens.

#include "portfolio/trade_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "portfolio/trade_screen_parts.h"
#include "portfolio/trades.h"
#include "portfolio/valuation.h"
#include "records/selection.h"
#include "ui/ui.h"

namespace zentar {

using namespace trade_screens;

namespace {

// ---------------------------------------------------------------- the holdings screen

bool Visible(const Holding& h) {
  // A holding with zero or negative quantity is listed only while DEP000 is on, so that switch can
  // change which holdings the cursor runs over.
  return h.quantity > 0 || Switch(kDep000);
}

// Builds one line from fixed columns: name at 0, quantity at 17, value at 26, number of entries at
// 40, last date at 48, balance at 58. Each resize fills a short column or cuts a long one, so the
// next one starts in its place and the line stays under the heading.
std::string HoldingsLine(Database& db, const Depot& d, Holding& h) {
  SecurityContext c = MakeSecurityContext(db, h.security);
  HoldingSummary sum = SummariseHolding(d.fees, h, c, Settings());
  std::string line = Padded(HoldingName(c).substr(0, 20), 17);
  line += Fixed(h.quantity, 8, 0);
  line.resize(26, ' ');
  line += sum.has_value ? Fixed(sum.value, 11, 2) : std::string(11, ' ');
  line.resize(40, ' ');
  line += Fixed(static_cast<double>(h.trades.size()), 5, 0);
  line.resize(48, ' ');
  // The last entry carries the latest date as long as the entries are kept in date order, as
  // InsertByDate does. A date of 0 leaves the column blank.
  if (!h.trades.empty() && h.trades.back().date) line += DateText(h.trades.back().date);
  line.resize(58, ' ');
  line += sum.balance;
  return Padded(line, 76);
}

// F2: a security chosen and taken into the depot; its index, or -1.
int NewHolding(Database& db, Ui& ui, Depot& d) {
  if (RefuseReadOnly(db)) return -1;
  int current = 1;
  ChooserArgs args;
  args.title = "Neuer Titel";
  args.top = 5;  // inside the holdings' window, below its edge and its column heads
  KeyPress k = ChooseSecurity(db, ui, current, args);
  if (k.ch != key::kEnter || current < 1 || current > db.Count()) return -1;
  const SecurityRecord& r = db.Record(current);
  // Holdings refer to a security by its record number, not by its table index, so the chosen index
  // is turned into a record before the duplicates are looked for.
  for (const Holding& h : d.holdings)
    if (h.security == r.number) {
      ErrorBox(ui, "Titel ist schon im Depot", kHelpHoldings);
      return -1;
    }
  double opening = 0;
  // The answer is not tested: after Esc the opening quantity stays 0 and the holding is still
  // added. Such a holding is invisible unless DEP000 is on, which HoldingsScreen takes into
  // account.
  AskNumber(ui, "Vorhandener Bestand, der nicht abgerechnet werden soll:", kMaxOpeningQuantity, 0,
            opening);
  // Finds the first holding whose name sorts after the new one. A holding whose security gives
  // table index 0 also ends the search, so the new holding goes in front of it; the test also
  // keeps Record from being asked for index 0.
  auto at = std::find_if(d.holdings.begin(), d.holdings.end(), [&](const Holding& h) {
    int i = h.security ? TableIndexOfNumber(db, h.security) : 0;
    return i == 0 || db.Record(i).name > r.name;
  });
  Holding h;
  h.security = r.number;
  h.quantity = static_cast<int32_t>(opening);
  // the position is taken before the insertion: the insertion may move the holdings
  const auto index = at - d.holdings.begin();
  d.holdings.insert(at, h);
  return static_cast<int>(index);
}

// F8: the holding with its entries removed after the question.
bool DeleteHolding(Database& db, Ui& ui, Depot& d, std::size_t k) {
  if (RefuseReadOnly(db)) return false;
  Holding& h = d.holdings[k];
  // Only a holding with entries is asked about; one without entries is removed at once.
  if (!h.trades.empty()) {
    SecurityContext c = MakeSecurityContext(db, h.security);
    std::string q(std::string_view("Einträge zu "_cp));
    q += HoldingName(c) + std::string(" löschen. Sind Sie sicher?"_cp);
    if (!AskYesNo(ui, q, kHelpConfirm, false)) return false;
    h.trades.clear();
  }
  d.holdings.erase(d.holdings.begin() + static_cast<std::ptrdiff_t>(k));
  return true;
}

// F6: the holding moved to another depot, which is written at once.
bool MoveToDepot(Database& db, Ui& ui, int j, Depot& d, std::size_t k) {
  // The order matters here: the target is unlocked, read, changed in memory and stored, and only a
  // stored target lets the holding leave d. This function does not write d itself; the caller does
  // so after a true result.
  if (RefuseReadOnly(db)) return false;
  if (db.catalogue.depots.size() < 2) {
    ErrorBox(ui, "Sie haben nur ein Depot", kHelpHoldings);
    return false;
  }
  int target = j;
  KeyPress key = ChooseDepot(db, ui, target, "", 0, 0);
  if (key.ch != key::kEnter || target < 1 || target == j) return false;
  DepotRecord& rec = db.catalogue.depots[static_cast<std::size_t>(target - 1)];
  Depot other = DepotHead(db, target);
  // Asks again after each wrong password until the digest matches or the question is abandoned.
  // The unlocked mark is set on the catalogue's record, so a later move to the same depot does not
  // ask again.
  while (other.password_digest != 0 && !rec.unlocked) {
    uint32_t digest = 0;
    if (!AskPassword(ui, std::string("Passwort für Depot "_cp) + other.number, digest))
      return false;
    if (digest == other.password_digest) rec.unlocked = true;
  }
  // Remembered before ReadDepot so that only a body which was not loaded beforehand is released at
  // the end.
  bool was_loaded = rec.body_loaded;
  other = ReadDepot(db, target);
  // MoveHolding erases the holding from d, so a full copy is needed to put d back if the target
  // cannot be stored.
  Depot before = d;
  bool moved = MoveHolding(d, k, other);
  if (moved && !StoreDepot(db, target, other)) {
    d = std::move(before);  // the target refused it: the holding stays here
    moved = false;
  }
  if (!was_loaded) ReleaseDepot(db, target);
  return moved;
}

}  // namespace

void HoldingsScreen(Database& db, Ui& ui, int j, Depot& d, bool& modified) {
  Screen& s = ui.screen;
  // modified is cleared only when the depot was really stored. After a failure it stays set, so
  // the next round tries again and the caller still learns of the unwritten change.
  auto store = [&] {
    if (modified && StoreDepot(db, j, d)) modified = false;
  };
  Rect window{1, 3, s.Cols(), s.Rows() - 1};
  SavedArea save;
  OpenWindow(s, window, "BESTAND", &save, s.pointer_mode, s.pointer_mode);
  PushHelpTopic(ui, kHelpHoldings);
  // Static, so the selection survives leaving the screen. It may then point past the end of
  // another depot's list, which is why it is clamped before each use.
  static int cursor = 1;
  for (;;) {
    std::vector<std::size_t> shown;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < d.holdings.size(); ++i) {
      if (!Visible(d.holdings[i])) continue;
      shown.push_back(i);
      lines.push_back(HoldingsLine(db, d, d.holdings[i]));
    }
    uint8_t a = s.colours.window;
    for (int r = window.top + 1; r < window.bottom; ++r)
      FillCells(s, r, window.left + 1, window.right - window.left - 1, MakeCell(' ', a));
    std::string heading = Padded("Titel", 20) + std::string("Stück"_cp);
    heading.resize(32, ' ');
    heading += "Wert";
    heading.resize(38, ' ');
    heading += "  Eintr.   Letzter      Saldo";
    WriteTextAttr(s, 3, window.top + 1, heading, a);
    KeyPress k;
    if (lines.empty()) {
      // With nothing to list, the screen asks for a security straight away. Giving up that
      // question leaves the screen, as there is no list to return to.
      int added = NewHolding(db, ui, d);
      if (added < 0) break;
      modified = true;
      store();
      if (!Visible(d.holdings[static_cast<std::size_t>(added)])) {
        // a holding without pieces is shown only with DEP000: straight into its entries
        modified |= TradeListScreen(db, ui, d, static_cast<std::size_t>(added));
        store();
        // If the holding is still hidden after its entries were edited, the list would be empty
        // again and the next round would ask for yet another security, so the screen is left.
        if (!Visible(d.holdings[static_cast<std::size_t>(added)])) break;
      }
      continue;
    }
    cursor = std::clamp(cursor, 1, static_cast<int>(lines.size()));
    ListMenuArgs m;
    m.left = 3;
    m.top = window.top + 2;
    m.hmargin = 0;
    m.exit_keys = ExitKeys::Exts({key::kF1, key::kF2, key::kF3, key::kF4, key::kF5, key::kF6,
                                  key::kF7, key::kF8, key::kF9, kAltF3});
    // Ctrl-C arrives as a character and not as an extended key, so it needs its own place among
    // the exit keys.
    m.exit_keys.chars = std::string{static_cast<char>(key::kCtrlC)};
    std::optional<KeyPress> chosen =
        FramelessList(ui, kMenuHoldings, lines, cursor, m, HoldingsLegend());
    if (!chosen) continue;
    k = *chosen;
    if (k.ch == key::kEsc || cursor < 1) break;
    // From here on hk is the position in d.holdings. The cursor itself counts visible lines from 1
    // and must not be used as that index.
    std::size_t hk = shown[static_cast<std::size_t>(cursor - 1)];
    if (SwitchKey(ui, k)) continue;
    if (k.ch == key::kEnter) {
      modified |= TradeListScreen(db, ui, d, hk);
    } else if (IsExtKey(k, key::kF2)) {
      int added = NewHolding(db, ui, d);
      if (added >= 0) {
        modified = true;
        std::size_t pos = static_cast<std::size_t>(added);
        // The cursor goes to the new holding's line, counted over visible holdings only. If two
        // visible ones stand before it, the line is 3, whatever its position in the depot. A
        // hidden newcomer leaves the cursor alone.
        if (Visible(d.holdings[pos]))
          cursor = static_cast<int>(
                       std::count_if(d.holdings.begin(), d.holdings.begin() + added, Visible)) +
                   1;
      }
    } else if (IsExtKey(k, key::kF6)) {
      if (MoveToDepot(db, ui, j, d, hk)) modified = true;
    } else if (IsExtKey(k, key::kF7)) {
      Toggle(kDep000);
    } else if (IsExtKey(k, key::kF8)) {
      if (DeleteHolding(db, ui, d, hk)) modified = true;
    } else if (IsExtKey(k, key::kF9)) {
      CheckLimitOrders(db, ui, d);
    } else if (k.ch == key::kCtrlC) {
      ShowChart(db, ui, MakeSecurityContext(db, d.holdings[hk].security));
    }
    store();
  }
  // Covers the rounds left by break or continue, a store that failed earlier and a change the
  // caller had already marked on entry.
  store();
  PopHelpTopic(ui);
  CloseWindow(s, window, save);
}

bool FeeScheduleEditor(Database& db, Ui& ui, Depot& d) {
  Screen& s = ui.screen;
  Rect window{12, 7, 70, 18};
  SavedArea save;
  OpenWindow(s, window, "Gebührenstruktur"_cp, &save, s.pointer_mode, s.pointer_mode);
  PushHelpTopic(ui, kHelpFees);
  const char* labels[] = {"Fixkosten pro Auftrag  (in DM):", "zusätzliche Mindestgebühr     :",
                          "var. Kosten pro Auftrag (in %):", "Limitgebühr",
                          "gesamte Limitgebühren",           "jährliche Depotgebühren"};
  const int value_col = 48, add_col = 38;
  // left, right, up, down: the four fees in a column, the totals with their "neu" fields
  std::vector<FieldItem> items = {
      {value_col, 8, 12, 1, 1, 8, 2, kFieldPlain},  {value_col, 9, 12, 2, 2, 1, 3, kFieldPlain},
      {value_col, 10, 12, 3, 3, 2, 4, kFieldPlain}, {value_col, 11, 12, 4, 4, 3, 5, kFieldPlain},
      {add_col, 14, 8, 7, 7, 4, 6, kFieldPlain},    {add_col, 15, 8, 8, 8, 5, 7, kFieldPlain},
      {value_col, 14, 12, 5, 5, 6, 8, kFieldPlain}, {value_col, 15, 12, 6, 6, 7, 1, kFieldPlain}};
  int current = 1;
  bool changed = false;
  // These are pointers into d.fees, so each accepted entry changes the depot immediately and Esc
  // afterwards does not undo it. Writing the depot is left to the caller, who gets the result.
  std::array<float*, 6> fees = d.fees.Fields();
  for (;;) {
    uint8_t a = s.colours.window;
    for (int r = 0; r < 4; ++r) {
      WriteTextAttr(s, 14, 8 + r, Utf8ToCp437(labels[r]), a);
      WriteTextAttr(s, value_col, 8 + r, Fixed(*fees[static_cast<std::size_t>(r)], 12, 2), a);
    }
    WriteTextAttr(s, add_col, 13, "neu     gesamt", a);
    for (int r = 0; r < 2; ++r) {
      WriteTextAttr(s, 14, 14 + r, Utf8ToCp437(labels[4 + r]), a);
      WriteTextAttr(s, add_col, 14 + r, std::string(8, ' '), a);
      WriteTextAttr(s, value_col, 14 + r, Fixed(*fees[static_cast<std::size_t>(4 + r)], 12, 2), a);
    }
    KeyPress k = SelectField(ui, items, current, nullptr, ExitKeys{"\x1b", ""}, "", 0);
    if (k.ch == key::kEsc) break;
    if (k.ch != key::kEnter) continue;
    if (RefuseReadOnly(db)) continue;
    const FieldItem& item = items[static_cast<std::size_t>(current - 1)];
    GotoCell(s, item.col, item.row);
    bool adding = current == 5 || current == 6;
    // Fields 1 to 4 map to fees 0 to 3. Fields 5 and 6 add to fees 4 and 5, while 7 and 8
    // overwrite those same two totals: field 7 gives 7 - 3 = 4, the fee that field 5 adds to.
    std::size_t field = current <= 4 ? static_cast<std::size_t>(current - 1)
                        : adding     ? static_cast<std::size_t>(current - 1)
                                     : static_cast<std::size_t>(current - 3);
    double v = adding ? 0 : *fees[field];
    // Only the totals may grow to 9990000; single fees and amounts to be added stop at 999.99.
    double maximum = current >= 7 ? 9990000 : 999.99;
    KeyPress e = NumberField(ui, v, adding ? 8 : 12, maximum, 2, ExitKeys{"\r\x1b", ""});
    if (e.ch == key::kEsc || v < 0) continue;  // a negative value is not taken
    if (adding) {
      // The sum is formed in double and checked before it is stored, so an addition that would
      // pass the limit leaves the total as it was.
      double total = *fees[field] + v;
      if (total > 9990000) continue;
      *fees[field] = static_cast<float>(total);
      WriteTextAttr(s, value_col, item.row, Fixed(total, 12, 2), s.colours.window);
      // Holds the entry and its new total on screen for a moment, since the next round blanks the
      // entry field.
      ui.clock->SleepMs(250);
    } else {
      *fees[field] = static_cast<float>(v);
    }
    // Set by every accepted entry, even one that repeats the old value.
    changed = true;
  }
  PopHelpTopic(ui);
  CloseWindow(s, window, save);
  return changed;
}

void DrawDepotBalance(Database& db, Ui& ui, Depot& d) {
  Screen& s = ui.screen;
  ValuationSettings settings = Settings();
  DepotTotals t = DepotBalance(db, d, settings);
  uint8_t a = s.colours.window;
  // Clears the area first, because the fields below are written singly and would leave old text
  // between them. The second bound keeps a low screen's last rows untouched.
  for (int r = 10; r <= 21 && r < s.Rows() - 1; ++r)
    FillCells(s, r, 2, s.Cols() - 2, MakeCell(' ', a));
  std::string title = "BILANZ in DM";
  if (settings.bilanz) title += " seit " + DateText(settings.bilanz);
  WriteTextAttr(s, (s.Cols() - static_cast<int>(title.size())) / 2, 10, title, a);
  // a label at its column and the value ending in the column of its part
  constexpr int kLeft = 3, kLeftEnd = 28, kMiddle = 31, kMiddleEnd = 60, kRightEnd = 76, kBar = 62;
  // The value is right-aligned so that its last digit stands in column end: end 28 with width 14
  // starts in column 15. An empty label is skipped, so the column given with it does not matter.
  auto put = [&](int row, int col, std::string_view label, int end, double value, int width) {
    if (!label.empty()) WriteTextAttr(s, col, row, label, a);
    WriteTextAttr(s, end - width + 1, row, Fixed(value, width, 2), a);
  };
  double gains = t.unrealised_gains + t.realised_gains;
  double losses = t.unrealised_losses + t.realised_losses;
  put(11, kLeft, "Depotwert:", kLeftEnd, t.value, 14);
  put(11, kMiddle, "Gesamtvermögen:"_cp, kMiddleEnd, t.value + t.accounts, 15);
  put(12, kLeft, "Konten   :", kLeftEnd, t.accounts, 14);
  put(14, kLeft, "Buchgewinne", kLeftEnd, t.unrealised_gains, 12);
  put(14, kMiddle, "-  Buchverluste", kMiddleEnd, t.unrealised_losses, 12);
  put(14, 0, "", kRightEnd, t.unrealised_gains - t.unrealised_losses, 13);
  put(16, kLeft, "real. Gewinne", kLeftEnd, t.realised_gains, 12);
  put(16, kMiddle, "-  real. Verluste", kMiddleEnd, t.realised_losses, 12);
  put(16, 0, "", kRightEnd, t.realised_gains - t.realised_losses, 13);
  FillCells(s, 17, kLeft, kRightEnd - kLeft + 1, MakeCell(0xC4, a));
  put(18, kLeft, "Gesamtgewinn", kLeftEnd, gains, 13);
  put(18, kMiddle, "-  Gesamtverlust", kMiddleEnd, losses, 13);
  put(18, 0, "", kRightEnd, gains - losses, 13);
  put(20, kLeft, "+ Dividenden", kLeftEnd, t.acc.dividends, 12);
  put(21, kLeft, "+ Habenzinsen", kLeftEnd, t.acc.coupons, 12);
  put(21, kMiddle, "-  Kreditzinsen", kMiddleEnd, t.acc.credit, 13);
  // The closing figure adds dividends and coupons to the net gain and takes off credit interest:
  // gains 500, losses 200, dividends 40, coupons 10 and credit 30 give 320.
  put(21, 0, "", kRightEnd, gains - losses + t.acc.dividends + t.acc.coupons - t.acc.credit, 13);
  // Drawn last because the bar crosses the horizontal line of row 17, where it needs the crossing
  // character; filling that row later would erase it.
  for (int r = 14; r <= 21; ++r) PutChar(s, r, kBar, r == 17 ? 0xC5 : 0xB3, a);
}

void ChooseRealisation(Ui& ui) {
  std::vector<std::string> entries = {"LIFO", "FIFO", "Best", "Worst"};
  // The setting counts from 0 and the list from 1. The clamp turns a stored value beyond the four
  // entries into the last one, so the list opens on a valid line.
  int chosen = std::clamp(ConfigSettings.Byte(kDepIo) + 1, 1, 4);
  ListMenuArgs m;
  m.title = "Abrechnen nach";
  PushHelpTopic(ui, kHelpValuation);
  SelectMenu(ui, kMenuRealisation);
  KeyPress k = ListMenu(ui, entries, chosen, m);
  FreeMenu(ui, -kMenuRealisation);
  PopHelpTopic(ui);
  if (k.ch == key::kEnter && chosen >= 1) ConfigSettings.number[kDepIo] = chosen - 1;
}

void EditTaxCredit(Ui& ui) {
  double v = ConfigSettings.number[kSteuer];
  PushHelpTopic(ui, kHelpValuation);
  // v starts with the stored rate, so it is what the question shows. Esc and negative entries
  // leave the setting as it was.
  if (AskNumber(ui, "Steuergutschrift auf Dividenden in %:", 999.99, 2, v) && v >= 0)
    ConfigSettings.number[kSteuer] = v;
  PopHelpTopic(ui);
}

void EditBalanceDate(Ui& ui) {
  PackedDate date = ConfigSettings.date[kBilanz];
  std::string text = date ? DateText(date) : "";
  PushHelpTopic(ui, kHelpValuation);
  for (;;) {
    if (!PromptText(ui, "Bilanzieren ab:", 8, text)) break;
    date = PackedDateFromText(text);
    if (text.empty() || date) {  // an emptied field removes the date
      // The date and its text are set together so that the two forms of the setting agree.
      ConfigSettings.date[kBilanz] = date;
      ConfigSettings.text[kBilanz] = date ? DateText(date) : "";
      break;
    }
    Beep(ui, 250, 100);
    // Without a user nobody could correct the text, and the loop would ask forever.
    if (ui.keys.non_interactive) break;
  }
  PopHelpTopic(ui);
}

void CheckLimitOrders(Database& db, Ui& ui, const Depot& d) {
  // The check only reads the depot; fulfilled orders are reported one by one and are not turned
  // into trades.
  std::vector<FulfilledOrder> found = CheckLimits(db, d, TodayPacked);
  if (found.empty()) {
    ErrorBox(ui, "Keine über-/unterschrittenen Limite gefunden"_cp, kHelpValuation);
    return;
  }
  for (const FulfilledOrder& o : found)
    if (ShowAndWait(ui, FulfilledText(o)).ch == key::kEsc) break;
}

}  // namespace zentar
