// The account list of a depot.
#include "portfolio/accounts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calendar/fields.h"
#include "calendar/texts.h"
#include "platform/cp437.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// Shows the cash accounts of a depot as a menu and carries out the editing, adding, deleting and
// balance changes chosen there. AccountScreen rebuilds the list on each pass, turns the key into
// one of these actions and reports whether the depot has to be written. Accounts are addressed by
// their 1-based number in the depot's vector. Typed amounts and balances are rounded to pennies
// before they are stored.
constexpr double kMaxBalance = 999900000;
constexpr double kMaxAmount = 90000000000.0;

std::string Fixed(double v, int width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.2f", width, v);
  return buf;
}

// The name is padded or cut to 17 characters so that the balances line up: 17 + 12 make a line of
// 29.
std::string Line(const Account& a) {
  std::string name = a.name;
  name.resize(17, ' ');
  return name + Fixed(a.balance, 12);
}

// Each entry carries the key press it stands for. AccountScreen runs the chosen one through the
// same branches as a typed key, so both must agree.
std::vector<KeyLegend> Legend() {
  return {{"CR   Editieren", {key::kEnter, 0, false}},
          {"F2   Neueintrag", {0, key::kF2, false}},
          {std::string("F8   Löschen"_cp), {0, key::kF8, false}},
          {std::string("+    Kontostand erhöhen"_cp), {'+', 0, false}},
          {"-    Kontostand verringern", {'-', 0, false}},
          {"ESC  Abbruch", {key::kEsc, 0, false}}};
}

// Amounts and balances are kept in whole pennies.
double Pennies(double v) {
  // 12.346 becomes 1234.6, rounds to 1235 and comes back as 12.35. Halves round away from zero, so
  // debits and credits are treated alike.
  return std::round(v * 100) / 100;
}

// An amount for "+" and "-" in a message box; false after Esc or an empty entry. An amount
// above the limit beeps and is edited again.
bool AskAmount(Ui& ui, std::string_view label, double limit, double& amount) {
  constexpr int kWidth = 14;
  MessageBox(ui, label, false, kWidth + 1);
  GotoCell(ui.screen, ui.screen.video.cursor_col + 1, ui.screen.video.cursor_row);
  double v = 0;
  KeyPress k = NumberField(ui, v, kWidth, limit, 2, ExitKeys{"\r\x1b", ""});
  CloseMessageBox(ui);
  if (k.ch == key::kEsc) return false;
  amount = Pennies(v);
  return true;
}

// The name and the balance of an account in a small window, chosen with the cursor keys and
// Enter; a new account walks through both. Esc ends.
void EditAccount(Ui& ui, Account& a, bool is_new) {
  Screen& s = ui.screen;
  Rect window{20, 9, 60, 13};
  SavedArea save;
  OpenWindow(s, window, "Konto", &save, s.pointer_mode, s.pointer_mode);
  uint8_t attr = s.colours.window;
  std::vector<FieldItem> items(2);
  items[0] = {31, 10, static_cast<uint8_t>(kMaxAccountName), 2, 2, 2, 2, kFieldPlain};
  items[1] = {31, 11, 14, 1, 1, 1, 1, kFieldPlain};
  int current = 1;
  bool walk = is_new;
  for (;;) {
    WriteTextAttr(s, 22, 10, "Konto:", attr);
    std::string name = a.name;
    name.resize(kMaxAccountName, ' ');
    WriteTextAttr(s, 31, 10, name, attr);
    WriteTextAttr(s, 22, 11, "DM:", attr);
    WriteTextAttr(s, 31, 11, Fixed(a.balance, 14), attr);
    // Preset to Enter: in a walk SelectField is skipped and the current field opens at once.
    KeyPress k{key::kEnter, 0, false};
    if (!walk) k = SelectField(ui, items, current, nullptr, ExitKeys{"\x1b", ""}, "", 0);
    if (k.ch == key::kEsc) break;
    if (k.ch != key::kEnter) continue;
    GotoCell(s, items[static_cast<std::size_t>(current - 1)].col,
             items[static_cast<std::size_t>(current - 1)].row);
    ui.edit.start_offset = 0;
    KeyPress e;
    if (current == 1) {
      std::string text = a.name;
      e = LineEdit(ui, text, static_cast<int>(kMaxAccountName), static_cast<int>(kMaxAccountName),
                   LineEditOptions{}, ExitKeys{"\r\x1b", ""});
      // The edit works on a copy, so Esc leaves the account as it was.
      if (e.ch != key::kEsc) {
        TrimText(text);
        a.name = text;
      }
    } else {
      double v = a.balance;
      e = NumberField(ui, v, 14, kMaxBalance, 2, ExitKeys{"\r\x1b", ""});
      if (e.ch != key::kEsc) a.balance = Pennies(v);
    }
    if (walk) {
      // A walk ends after the balance or at the first Esc. Otherwise the loop goes back to
      // choosing a field.
      if (e.ch == key::kEsc || current == 2) break;
      current = 2;
    }
  }
  CloseWindow(s, window, save);
}

}  // namespace

bool ChangeBalance(Depot& d, int k, double amount) {
  // k must be between 1 and the number of accounts; it is not checked here.
  Account& a = d.accounts[static_cast<std::size_t>(k - 1)];
  double v = Pennies(a.balance + amount);
  // A NaN would pass the comparison, hence isfinite. The limit itself is still allowed, on both
  // sides of zero, and a refused amount leaves the balance untouched.
  if (!std::isfinite(v) || std::fabs(v) > kMaxAmount) return false;
  a.balance = v;
  return true;
}

int AddAccount(Depot& d) {
  if (d.accounts.size() >= static_cast<std::size_t>(kMaxAccounts)) return 0;
  // Growing the vector can move the accounts, so references taken earlier no longer hold.
  d.accounts.emplace_back();
  return static_cast<int>(d.accounts.size());
}

void RemoveAccount(Depot& d, int k) {
  // The accounts behind it move up, each number falling by one.
  d.accounts.erase(d.accounts.begin() + (k - 1));
}

bool AccountScreen(Database& db, Ui& ui, Depot& d) {
  // Kept between calls, so it may come from a longer list; the clamp below fits it to this one.
  static int cursor = 1;
  bool changed = false;
  auto add = [&] {
    int k = AddAccount(d);
    if (k == 0) return;
    EditAccount(ui, d.accounts[static_cast<std::size_t>(k - 1)], true);
    const Account& a = d.accounts[static_cast<std::size_t>(k - 1)];
    if (a.name.empty() && a.balance == 0) {
      RemoveAccount(d, k);  // left empty: gone without a question
      return;
    }
    cursor = k;
    changed = true;
  };
  // An empty depot goes straight to a new account. If that is left empty too, the loop is never
  // entered and nothing counts as changed.
  if (d.accounts.empty()) {
    if (RefuseReadOnly(db)) return false;
    add();
  }
  // Pushed only after the early return above, so that the pop at the end matches it.
  PushHelpTopic(ui, kHelpAccounts);
  while (!d.accounts.empty()) {
    std::vector<std::string> lines;
    for (const Account& a : d.accounts) lines.push_back(Line(a));
    cursor = std::clamp(cursor, 1, static_cast<int>(lines.size()));
    ListMenuArgs m;
    m.title = "KONTEN";
    m.exit_keys = ExitKeys::Exts({key::kF1, key::kF2, key::kF8});
    m.exit_keys.chars = "+-";
    SelectMenu(ui, kMenuAccounts);
    KeyPress k = ListMenu(ui, lines, cursor, m);
    FreeMenu(ui, -kMenuAccounts);
    if (IsExtKey(k, key::kF1)) {
      k = KeyLegendMenu(ui, 0, 0, Legend(), 0);
      if (k.ch == key::kEsc) continue;
    }
    if (k.ch == key::kEsc || cursor < 1) break;
    // every change is refused in read-only mode, the balance keys as well
    if (RefuseReadOnly(db)) continue;
    if (k.ch == key::kEnter) {
      EditAccount(ui, d.accounts[static_cast<std::size_t>(cursor - 1)], false);
      changed = true;  // even without a change, as the account was edited
    } else if (IsExtKey(k, key::kF2)) {
      add();
    } else if (IsExtKey(k, key::kF8)) {
      if (!AskYesNo(ui, "Konto wirklich löschen?"_cp, kHelpConfirm, false)) continue;
      RemoveAccount(d, cursor);
      // After the last line is deleted the cursor moves to the new last one, or to 0 when none is
      // left, which also ends the loop.
      if (cursor > static_cast<int>(d.accounts.size()))
        cursor = static_cast<int>(d.accounts.size());
      changed = true;
    } else if (k.ch == '+' || k.ch == '-') {
      double amount = 0;
      if (!AskAmount(ui, "DM", kMaxAmount, amount)) continue;
      if (ChangeBalance(d, cursor, k.ch == '+' ? amount : -amount))
        changed = true;
      else
        Beep(ui, 250, 100);  // the balance would leave its range: it stays
    }
  }
  PopHelpTopic(ui);
  return changed;
}

}  // namespace zentar
