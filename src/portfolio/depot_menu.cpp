// The "Depot" pull-down, the depot screen and the password prompts.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "calendar/texts.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "portfolio/accounts.h"
#include "portfolio/depots.h"
#include "portfolio/trade_screens.h"
#include "portfolio/valuation_settings.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// Runs the depot list, the depot screen and the password prompts. DepotMenu loops over the list
// and opens a depot only after UnlockDepot agrees. DepotScreen then edits its own Depot copy,
// notes changes in a flag and writes the copy back through StoreDepot. Depots are addressed by
// their 1-based place in the catalogue, which shifts when one is created, renamed or removed, so
// the index travels by reference and is clamped before use. Prompts share the edit state in Ui,
// which is set up before a line is edited.
constexpr int kNoteCol = 36;
constexpr int kNoteWidth = 20;

void ClearNote(Ui& ui) {
  Screen& s = ui.screen;
  FillCells(s, s.video.rows, kNoteCol, kNoteWidth, MakeCell(' ', s.colours.window));
}

// Needs j from 1 to the number of depots; the 0 that NewDepot returns for failure must not get
// here.
DepotRecord& Record(Database& db, int j) {
  return db.catalogue.depots[static_cast<std::size_t>(j - 1)];
}

// "Depotnummer:" for a new depot; its index, or 0.
int NewDepot(Database& db, Ui& ui) {
  if (RefuseReadOnly(db)) return 0;
  // CreateDepot tests the limit again; testing it here spares the user from typing a number that
  // cannot be used.
  if (db.catalogue.depots.size() >= static_cast<std::size_t>(kMaxDepots)) {
    ErrorBox(ui, "Max. Anzahl Depots eingerichtet", kHelpDepots);
    return 0;
  }
  std::string number;
  if (!PromptText(ui, "Depotnummer:", static_cast<int>(kMaxDepotNumber), number)) return 0;
  // An empty or already used number also comes back as 0, so the caller has a single failure value
  // to test.
  return CreateDepot(db, number);
}

// F8 in the list: holdings need a yes, a password the right password.
bool DeleteDepot(Database& db, Ui& ui, int j) {
  if (RefuseReadOnly(db)) return false;
  // Only holdings trigger the question; a depot with accounts but no holdings goes straight to the
  // password test.
  if (Record(db, j).holdings_count &&
      !AskYesNo(ui, "Depot wirklich löschen?"_cp, kHelpConfirm, false))
    return false;
  // The unlocked flag is not consulted, so a depot opened earlier still asks here. One wrong entry
  // ends the deletion, while UnlockDepot keeps asking.
  uint32_t stored = DepotHead(db, j).password_digest;
  if (stored != 0) {
    uint32_t digest = 0;
    if (!AskPassword(ui, "Passwort:", digest) || digest != stored) return false;
  }
  return RemoveDepot(db, j);
}

// The field "- Passwort -": the new password twice; true when the depot got it.
bool NewPassword(Ui& ui, Depot& d) {
  for (;;) {
    uint32_t first = 0, second = 0;
    // Esc at this first prompt is the only way out without a new password.
    if (!AskPassword(ui, "Neues Passwort:", first)) return false;
    // Esc at the second prompt drops the first entry and starts again from the top.
    if (!AskPassword(ui, "Zur Kontrolle noch einmal:", second)) {
      ErrorBox(ui, "Neues Passwort wird nicht übernommen."_cp, kHelpPassword);
      continue;
    }
    if (first != second) {
      ErrorBox(ui, "Passwörter sind verschieden."_cp, kHelpPassword);
      continue;
    }
    // Changes the caller's copy only; DepotScreen writes it to the database with the next store.
    d.password_digest = first;  // 0 for an empty password: none any more
    return true;
  }
}

// Ctrl-S: "Alles sichern" into a file named after the depot.
void SaveDepot(Database& db, Ui& ui, Depot& d) {
  std::vector<std::string> entries = {"Alles sichern", "Nur Posten listen"};
  int chosen = 1;
  ListMenuArgs m;
  SelectMenu(ui, kMenuDepotSave);
  KeyPress k = ListMenu(ui, entries, chosen, m);
  FreeMenu(ui, -kMenuDepotSave);
  // ListMenu leaves the 1-based entry in chosen: 1 writes the full depot file, 2 the list of
  // positions.
  if (k.ch == key::kEsc || chosen < 1) return;
  bool yields = AskYesNo(ui, "Mit Rendite-Information?", kHelpDepotFile, false);
  // The && skips this question for the plain list, whose text function takes no such argument.
  bool all =
      chosen == 1 && AskYesNo(ui, "Auch Einträge ohne Bestand ausgeben?"_cp, kHelpDepotFile, false);
  OutputFile out;
  std::string name, ext = ".DPT";
  PushHelpTopic(ui, kHelpDepotFile);
  // Passes at most eight characters of the number, the length of a DOS base name: "1234567890"
  // becomes "12345678".
  bool open = OutputFilePrompt(ui, out, d.number.substr(0, 8), name, ext, true, true);
  PopHelpTopic(ui);
  if (!open) return;
  ValuationSettings settings = ValuationSettingsFromConfig(ConfigSettings);
  std::string text = chosen == 1 ? DepotFileText(db, d, settings, all, yields)
                                 : DepotListText(db, d, settings, yields);
  std::fwrite(text.data(), 1, text.size(), out.file);
  // a depot file saved over an old one replaces it only when written whole
  if (FinishOutputFile(out) != 0)
    ErrorBox(ui, "Fehler beim Schreiben in Datei", kHelpDepotFile);
  else
    SayOutputWritten(ui, out, text.size());
}

// Ctrl-L: a depot file into the depot; true when the depot changed.
bool LoadDepot(Database& db, Ui& ui, Depot& d) {
  if (RefuseReadOnly(db)) return false;
  std::string name;
  PushHelpTopic(ui, kHelpDepotFile);
  bool asked = PromptText(ui, "Dateiname:", 30, name);
  PopHelpTopic(ui);
  // Confirming an empty name counts as cancelling, so no error box appears.
  if (!asked || name.empty()) return false;
  std::string path = ResolveDosPath(name);
  std::ifstream in(path, std::ios::binary);
  if (!in || !FileExists(path)) {
    ErrorBox(ui, "Datei nicht gefunden", kHelpDepotFile);
    return false;
  }
  // One byte more than the limit is requested, so an oversized file shows itself: a file of
  // exactly kMaxDepotFile bytes passes, while a longer one fills the extra byte and is refused
  // below without being parsed.
  std::string text(kMaxDepotFile + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // gcount gives the bytes really read; without the cut the zero padding would be parsed as depot
  // text.
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::string error =
      text.size() > kMaxDepotFile ? std::string("Ungültige Datei"_cp) : LoadDepotText(db, d, text);
  if (!error.empty()) {
    ErrorBox(ui, error, kHelpDepotFile);
    return false;
  }
  return true;
}

// Pairs each line with the key it stands for. DepotMenu treats the key that KeyLegendMenu returns
// like one typed in the list, so a new line here needs a branch there.
std::vector<KeyLegend> ListLegend() {
  return {{std::string("CR   auswählen"_cp), {key::kEnter, 0, false}},
          {"F2   neues Depot", {0, key::kF2, false}},
          {std::string("F8   löschen"_cp), {0, key::kF8, false}},
          {"ESC  Abbruch", {key::kEsc, 0, false}}};
}

// The keys must match the exit keys and branches in DepotScreen, which handles a choice from this
// legend like a key press.
std::vector<KeyLegend> ScreenLegend() {
  auto ch = [](uint8_t c) { return KeyPress{c, 0, false}; };
  auto ext = [](uint8_t e) { return KeyPress{0, e, false}; };
  return {{"CR   Auswahl", ch(key::kEnter)},
          {"F5   Saldierungsart", ext(key::kF5)},
          {"F6   Steuergutschrift", ext(key::kF6)},
          {"F7   Bilanzierungsdatum", ext(key::kF7)},
          {std::string("F9   limit. Aufträge prüfen"_cp), ext(key::kF9)},
          {std::string("F10  Depotnummer ändern"_cp), ext(key::kF10)},
          {"^L   Depot laden", ch(key::kCtrlL)},
          {"^S   Depot speichern/drucken", ch(key::kCtrlS)},
          {"ESC  Abbruch", ch(key::kEsc)}};
}

// Shared by ScreenItems, DrawScreen and the calls of EditText; the selectable field, the drawn
// text and the edit line would drift apart if one used its own numbers.
constexpr int kHolderCol = 12, kBankCol = 52, kHeadRow = 6, kFieldRow = 8;

// The order fixes the numbers DepotScreen branches on: 1 holder, 2 bank, 3 trades, 4 fees, 5
// accounts, 6 password. Columns and widths of the last four repeat the labels in DrawScreen: "-
// Handel -" starts at column 5 and is 10 characters wide.
std::vector<FieldItem> ScreenItems() {
  // holder, bank; then the four fields of the sixth line
  std::vector<FieldItem> items = {
      {kHolderCol, kHeadRow, static_cast<uint8_t>(kMaxHolder), 6, 2, 3, 3, kFieldPlain},
      {kBankCol, kHeadRow, static_cast<uint8_t>(kMaxBank), 1, 3, 6, 6, kFieldPlain},
      {5, kFieldRow, 10, 6, 4, 1, 1, kFieldPlain},
      {22, kFieldRow, 12, 3, 5, 1, 1, kFieldPlain},
      {41, kFieldRow, 10, 4, 6, 2, 2, kFieldPlain},
      {58, kFieldRow, 12, 5, 1, 2, 2, kFieldPlain},
  };
  return items;
}

void DrawScreen(Ui& ui, const Depot& d) {
  Screen& s = ui.screen;
  uint8_t a = s.colours.window;
  // Filling up to the full width wipes the tail of a longer earlier text; resize also cuts a text
  // that is too long.
  auto padded = [](std::string t, std::size_t n) {
    t.resize(n, ' ');
    return t;
  };
  WriteTextAttr(s, 3, kHeadRow, "Inhaber: ", a);
  WriteTextAttr(s, kHolderCol, kHeadRow, padded(d.holder, kMaxHolder), a);
  WriteTextAttr(s, 46, kHeadRow, "Bank: ", a);
  WriteTextAttr(s, kBankCol, kHeadRow, padded(d.bank, kMaxBank), a);
  WriteTextAttr(s, 5, kFieldRow, "- Handel -", a);
  WriteTextAttr(s, 22, kFieldRow, "- Gebühren -"_cp, a);
  WriteTextAttr(s, 41, kFieldRow, "- Konten -", a);
  WriteTextAttr(s, 58, kFieldRow, "- Passwort -", a);
}

bool EditText(Ui& ui, int col, std::size_t length, std::string& value) {
  // Works on a copy, so Esc leaves the caller's value as it was.
  std::string text = value;
  GotoCell(ui.screen, col, kHeadRow);
  ui.edit.start_offset = 0;
  KeyPress k = LineEdit(ui, text, static_cast<int>(length), static_cast<int>(length),
                        LineEditOptions{}, ExitKeys{"\r\x1b", ""});
  TrimText(text);
  // Compared after trimming, so an edit that comes out the same reports no change and causes no
  // write.
  if (k.ch == key::kEsc || text == value) return false;
  value = text;
  return true;
}

}  // namespace

// Returns false on Esc, yet digest is filled either way, so callers must test the result first. An
// empty entry gives digest 0, the value that stands for no password.
bool AskPassword(Ui& ui, std::string_view prompt, uint32_t& digest) {
  PushHelpTopic(ui, kHelpPassword);
  MessageBox(ui, prompt, false, kPasswordLength + 1);
  GotoCell(ui.screen, ui.screen.video.cursor_col + 1, ui.screen.video.cursor_row);
  LineEditOptions o;
  o.upper_case = true;
  o.auto_exit = true;  // the eighth character ends the input
  o.mask = '*';
  // The field colour is shared by later line edits, so it is kept here and put back after the
  // input.
  uint8_t colour = ui.edit.field_colour;
  ui.edit.field_colour = kPasswordColour;
  ui.edit.start_offset = 0;
  std::string text;
  KeyPress k = LineEdit(ui, text, kPasswordLength, kPasswordLength, o, ExitKeys{"\r\x1b", ""});
  ui.edit.field_colour = colour;
  CloseMessageBox(ui);
  PopHelpTopic(ui);
  digest = PasswordDigest(text);
  std::fill(text.begin(), text.end(), '\0');
  return k.ch != key::kEsc;
}

// Asks until the digest matches or the user presses Esc. Success is noted in the catalogue record,
// so opening the depot again skips the prompt; a depot with digest 0 is marked at once.
bool UnlockDepot(Database& db, Ui& ui, int j) {
  DepotRecord& rec = Record(db, j);
  uint32_t stored = DepotHead(db, j).password_digest;
  while (stored != 0 && !rec.unlocked) {
    uint32_t digest = 0;
    if (!AskPassword(ui, "Passwort:", digest)) return false;
    if (digest == stored) break;
  }
  rec.unlocked = true;
  return true;
}

// Returns the key that ended the list and leaves the chosen 1-based place in current.
KeyPress ChooseDepot(Database& db, Ui& ui, int& current, std::string_view title, int left, int top,
                     const ExitKeys& extra) {
  std::vector<std::string> numbers;
  for (const DepotRecord& d : db.catalogue.depots) numbers.push_back(d.texts[0]);
  ListMenuArgs m;
  m.title = std::string(title);
  m.exit_keys = extra;
  m.left = left;
  m.top = top;
  // A remembered place may lie past the end: with 3 depots, 5 becomes 3. The inner max keeps the
  // upper bound at 1 for an empty table, since clamp needs low <= high.
  current = std::clamp(current, 1, std::max(1, static_cast<int>(numbers.size())));
  SelectMenu(ui, kMenuDepots);
  KeyPress k = ListMenu(ui, numbers, current, m);
  FreeMenu(ui, -kMenuDepots);
  return k;
}

// Edits a private copy of the depot. j is a reference because a new number can move the depot to
// another place in the sorted table.
KeyPress DepotScreen(Database& db, Ui& ui, int& j) {
  Screen& s = ui.screen;
  Depot d = ReadDepot(db, j);
  bool modified = false;
  // a change made in one of the depot's screens is written when that screen is left
  auto store = [&] {
    // The flag stays set when the write is refused, so the next call tries again.
    if (modified && StoreDepot(db, j, d)) modified = false;
  };
  PushHelpTopic(ui, kHelpDepotScreen);
  ExitKeys exits = ExitKeys::Exts({key::kF1, key::kF5, key::kF6, key::kF7, key::kF9, key::kF10});
  exits.chars = std::string{static_cast<char>(key::kCtrlL), static_cast<char>(key::kCtrlS), '\x1b'};
  int current = 1;
  KeyPress k;
  bool done = false;
  // The outer loop opens the window anew because the depot number is part of its title; the inner
  // loop handles keys under one title.
  while (!done) {
    Rect window{1, 2, s.Cols(), s.Rows() - 1};
    SavedArea save;
    OpenWindow(s, window, "Depot " + d.number, &save, s.pointer_mode, s.pointer_mode);
    bool reopen = false;
    while (!reopen && !done) {
      DrawScreen(ui, d);
      DrawDepotBalance(db, ui, d);
      k = SelectField(ui, ScreenItems(), current, nullptr, exits, "", 0);
      ClearNote(ui);
      // The key picked in the legend replaces F1 and runs through the branches below as if typed.
      if (IsExtKey(k, key::kF1)) k = KeyLegendMenu(ui, 0, 0, ScreenLegend(), 0);
      if (k.ch == key::kEsc) {
        done = true;
      } else if (k.ch == key::kEnter) {
        // Fields 3 and 4 are tested ahead of the read-only check and so open in a read-only
        // database too; the remaining fields are stopped by it.
        if (current == 3) {
          HoldingsScreen(db, ui, j, d, modified);
          store();
        } else if (current == 4) {
          modified |= FeeScheduleEditor(db, ui, d);
          store();
        } else if (RefuseReadOnly(db)) {
        } else if (current == 1) {
          // Holder and bank edits only set the flag; they reach the database with the next store,
          // at the latest when the screen closes.
          modified |= EditText(ui, kHolderCol, kMaxHolder, d.holder);
        } else if (current == 2) {
          modified |= EditText(ui, kBankCol, kMaxBank, d.bank);
        } else if (current == 5) {
          modified |= AccountScreen(db, ui, d);
          store();
        } else if (current == 6) {
          modified |= NewPassword(ui, d);
          store();
        }
      } else if (IsExtKey(k, key::kF10)) {
        if (RefuseReadOnly(db)) continue;
        std::string number = d.number;
        if (!PromptText(ui, "Depotnummer:", static_cast<int>(kMaxDepotNumber), number)) continue;
        // Pending edits must be written first: RenameDepot works from the stored record, and d is
        // then read afresh, which would discard them.
        store();
        if (modified) continue;  // the depot could not be written: it keeps its number
        if (RenameDepot(db, j, number)) {
          d = ReadDepot(db, j);
          reopen = true;
        }
      } else if (k.ch == key::kCtrlL) {
        if (LoadDepot(db, ui, d)) {
          modified = true;
          store();
          reopen = true;
        }
      } else if (k.ch == key::kCtrlS) {
        // Takes the copy on screen, including edits not yet stored.
        SaveDepot(db, ui, d);
      } else if (IsExtKey(k, key::kF5)) {
        // This and the next two keys get no depot and leave the flag alone; the balance is drawn
        // again on the next round.
        ChooseRealisation(ui);
      } else if (IsExtKey(k, key::kF6)) {
        EditTaxCredit(ui);
      } else if (IsExtKey(k, key::kF7)) {
        EditBalanceDate(ui);
      } else if (IsExtKey(k, key::kF9)) {
        CheckLimitOrders(db, ui, d);
      }
    }
    CloseWindow(s, window, save);
  }
  // Catches holder or bank edits made since the last store. It has to precede the release, because
  // storing puts the body bytes back into the record.
  store();
  ReleaseDepot(db, j);
  PopHelpTopic(ui);
  return k;
}

uint8_t DepotMenu(Database& db, Ui& ui) {
  // Kept between calls, so the menu opens on the depot used last.
  static int last = 1;
  PushHelpTopic(ui, kHelpDepots);
  int left = MenuBarItems()[1].col - 1;
  uint8_t result = key::kEsc;
  for (;;) {
    // With no depots there is nothing to list, so a number is asked for at once and the new depot
    // opened; cancelling leaves the menu.
    if (db.catalogue.depots.empty()) {
      int j = NewDepot(db, ui);
      if (j == 0) break;
      last = j;
      if (UnlockDepot(db, ui, last)) DepotScreen(db, ui, last);
      continue;
    }
    ExitKeys extra = BarKeys();
    extra.exts += std::string{static_cast<char>(key::kF1), static_cast<char>(key::kF2),
                              static_cast<char>(key::kF8)};
    int current = last;
    KeyPress k = ChooseDepot(db, ui, current, "Depots", left, 3, extra);
    ClearNote(ui);
    if (IsExtKey(k, key::kF1)) {
      k = KeyLegendMenu(ui, 0, 0, ListLegend(), 0);
      if (k.ch == key::kEsc) continue;  // Esc closes the legend, not the list
    }
    if (IsBarKey(k)) {
      // The caller receives the bar key and can move on to another menu; other ways out return
      // Esc.
      result = k.ext;
      break;
    }
    if (k.ch == key::kEsc || current < 1) break;
    last = current;
    if (k.ch == key::kEnter) {
      // last is passed by reference and follows a depot that was renamed on the screen.
      if (UnlockDepot(db, ui, last)) DepotScreen(db, ui, last);
    } else if (IsExtKey(k, key::kF2)) {
      if (int j = NewDepot(db, ui)) last = j;
    } else if (IsExtKey(k, key::kF8)) {
      // Leaves after the last depot is gone; otherwise the loop would go straight to the prompt
      // for a new one.
      if (DeleteDepot(db, ui, last) && db.catalogue.depots.empty()) break;
      // Deleting the third of three depots moves the selection to 2.
      last = std::min(last, static_cast<int>(db.catalogue.depots.size()));
    }
  }
  PopHelpTopic(ui);
  return result;
}

}  // namespace zentar
