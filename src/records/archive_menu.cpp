// The archive menu and the detail screens of the securities.
#include "records/archive_menu.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "calendar/fields.h"
#include "db/identifiers.h"
#include "platform/cp437.h"
#include "records/adjustments.h"
#include "records/catalogue_dialogs.h"
#include "records/price_editor.h"
#include "records/selection.h"
#include "records/set_selection.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr int kHelpSetSelection = 166;
// ShowNotAvailable and ClearNote use the same column and width on the bottom row. The note's text
// is exactly 20 characters, so a longer one would be cut.
constexpr int kNoteCol = 36;
constexpr int kNoteWidth = 20;
constexpr uint8_t kCtrlD = 4;

bool IsExtKey(KeyPress k, uint8_t ext) {
  return k.ch == 0 && k.ext == ext;
}

// The keys that leave the archive for the menu bar: Left, Right and the bar's hotkeys.
ExitKeys BarKeys() {
  ExitKeys keys = ExitKeys::Exts({key::kLeft, key::kRight});
  keys.exts += std::string(MenuBarHotkeys());
  return keys;
}

bool IsBarKey(KeyPress k) {
  // The test of ext keeps an empty key press, with both parts 0, from being looked up.
  return k.ch == 0 && k.ext && BarKeys().Has(k);
}

// What the detail screen shows of a security.
std::string WpknText(const Database& db, const SecurityRecord& r) {
  // wpkn counts from 1 into the identifiers, with 0 for none: 2 means identifiers[1]. A position
  // past the end also gives an empty text.
  if (r.wpkn == 0 || r.wpkn > r.identifiers.size()) return "";
  return std::string(db.catalogue.identifiers.Text(r.identifiers[r.wpkn - 1u]));
}

std::string SectorText(const Database& db, const SecurityRecord& r) {
  if (r.sector == 0 || r.sector > db.catalogue.sectors.size()) return "";
  return db.catalogue.sectors[r.sector - 1u];
}

// The currency is held as a security number, not a table index, and sits in a different part of
// the record for each type. SetCurrency must choose the same part; shares and currencies both use
// the share's.
uint16_t CurrencyOf(const SecurityRecord& r) {
  switch (r.type) {
    case kTypeOption:
      return r.option.currency;
    case kTypeBond:
      return r.bond.currency;
    default:
      return r.share.currency;
  }
}

void SetCurrency(SecurityRecord& r, uint16_t number) {
  switch (r.type) {
    case kTypeOption:
      r.option.currency = number;
      break;
    case kTypeBond:
      r.bond.currency = number;
      break;
    default:
      r.share.currency = number;
      break;
  }
  r.modified = true;
}

std::string CurrencyText(const Database& db, const SecurityRecord& r, std::size_t width) {
  // Index 0 means no security was found for the number, which is shown as DM; that covers the 0
  // SetCurrency stores when an assignment is removed.
  int c = TableIndexOfNumber(db, CurrencyOf(r));
  if (c == 0) return "DM";
  std::string name = db.catalogue.Record(c).name;
  if (name.size() > width) name.resize(width);
  return name;
}

int SynonymCount(const SecurityRecord& r) {
  // The first identifier is the name and does not count, nor does the WPKN when it is an entry of
  // its own. Four identifiers with wpkn 2 give 2 synonyms, with wpkn 0 or 1 they give 3; an empty
  // list would give -1 and is raised to 0.
  int n = static_cast<int>(r.identifiers.size()) - 1 - (r.wpkn > 1 ? 1 : 0);
  return std::max(n, 0);
}

std::string Fixed(double value, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// Also cuts a text that is longer than width.
std::string Padded(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

// The fields of the share and currency screen, in order.
enum ShareField {
  kFieldName = 1,
  kFieldWpkn,
  kFieldSector,
  kFieldCurrency,
  kFieldEps,
  kFieldAdjustments,
  kFieldInformation,
  kFieldSynonyms,
  kFieldPrices,
};

// These columns serve both ScreenLayout and DrawScreen; the selectable fields lie on the drawn
// values only while both use the same columns, rows and widths.
constexpr int kValueCol = 24;
constexpr int kRightLabel = 46;
constexpr int kRightValue = 65;

// The two vectors run in parallel. A field's position depends on the security type, so a selected
// position has to be translated through fields.
struct Layout {
  std::vector<FieldItem> items;
  std::vector<int> fields;  // the field of each item
};

FieldItem Item(int col, int row, int width) {
  FieldItem it;
  it.col = static_cast<uint8_t>(col);
  it.row = static_cast<uint8_t>(row);
  it.width = static_cast<uint8_t>(width);
  return it;
}

// The order of the add calls is the order in which the cursor moves. Shares and currencies get
// nine fields, other types six, and the condition must match the one in DrawScreen.
Layout ScreenLayout(const SecurityRecord& r) {
  Layout l;
  auto add = [&](int field, FieldItem it) {
    l.items.push_back(it);
    l.fields.push_back(field);
  };
  add(kFieldName, Item(kValueCol, 3, 20));
  add(kFieldWpkn, Item(kValueCol, 4, 12));
  add(kFieldSector, Item(kValueCol, 5, 28));
  add(kFieldCurrency, Item(kValueCol, 6, 20));
  if (r.type == kTypeShare || r.type == kTypeCurrency) {
    add(kFieldEps, Item(kValueCol, 8, 12));
    add(kFieldAdjustments, Item(kRightValue, 3, 6));
    add(kFieldInformation, Item(3, 10, 11));
  }
  add(kFieldSynonyms, Item(kRightValue, 5, 6));
  add(kFieldPrices, Item(kRightValue, 4, 6));
  int n = static_cast<int>(l.items.size());
  // Links the items into a ring with positions counted from 1. With six items the first has up 6
  // and down 2, the last up 5 and down 1.
  for (int k = 0; k < n; ++k) {
    FieldItem& it = l.items[static_cast<std::size_t>(k)];
    it.up = static_cast<uint8_t>(k == 0 ? n : k);
    it.down = static_cast<uint8_t>(k + 1 == n ? 1 : k + 2);
    // Left and right follow the same ring as up and down, also between the two columns.
    it.left = it.up;
    it.right = it.down;
  }
  return l;
}

// Called again before each key, so values are padded to their field width to wipe out a longer
// earlier text.
void DrawScreen(const Database& db, Ui& ui, const SecurityRecord& r) {
  Screen& s = ui.screen;
  uint8_t a = s.colours.window;
  auto label = [&](int col, int row, std::string_view text) {
    WriteTextAttr(s, col, row, text, a);
  };
  auto value = [&](int col, int row, const std::string& text, int width) {
    WriteTextAttr(s, col, row, Padded(text, width), a);
  };
  label(3, 3, "Bezeichnung: ");
  value(kValueCol, 3, r.name, 20);
  label(3, 4, "Wertpapierkennummer: ");
  value(kValueCol, 4, WpknText(db, r), 12);
  label(3, 5, "Branche: ");
  value(kValueCol, 5, SectorText(db, r), 28);
  label(3, 6, "Währung: "_cp);
  value(kValueCol, 6, CurrencyText(db, r, 20), 20);
  label(kRightLabel, 4, "Kurse: ");
  value(kRightValue, 4, std::to_string(r.close_count), 6);
  label(kRightLabel, 5, "Synonyme:");
  value(kRightValue, 5, std::to_string(SynonymCount(r)), 6);
  if (r.type == kTypeShare || r.type == kTypeCurrency) {
    label(kRightLabel, 3, "Kursbereinigungen: ");
    value(kRightValue, 3, std::to_string(r.adjustments.size()), 6);
    label(3, 8, r.type == kTypeCurrency ? "Einh.: " : "GpA  : ");
    value(kValueCol, 8, Fixed(r.eps, 2), 12);
    label(3, 10, "Information");
  }
}

// The key stored with each line is what DetailScreen acts on when the line is chosen, so it has to
// be one the screen itself handles.
std::vector<KeyLegend> LegendOf(SecurityType type) {
  auto ch = [](uint8_t c) { return KeyPress{c, 0, false}; };
  auto ext = [](uint8_t e) { return KeyPress{0, e, false}; };
  std::vector<KeyLegend> l = {{"CR   Feld editieren", ch(key::kEnter)},
                              {"F2   Chartdarstellung", ext(key::kF2)}};
  if (type == kTypeOption) {
    l.push_back({"F3   Rel. Entw. zum Basiswert", ext(key::kF3)});
    l.push_back({"F4   Aufgeldchart", ext(key::kF4)});
    l.push_back({"F5   Hebelchart", ext(key::kF5)});
  }
  l.push_back({"F9   Chart direkt", ext(key::kF9)});
  l.push_back({type == kTypeOption ? "F10  Analyse"
               : type == kTypeBond ? "F10  Renditeberechnung"
                                   : "F10  Kennzahlen",
               ext(key::kF10)});
  l.push_back({std::string("^D   Währung=DM"_cp), ch(kCtrlD)});
  if (type == kTypeBond) l.push_back({std::string("^Z   Stückzinsberechnung"_cp), ch(26)});
  l.push_back({std::string("TAB  nächster Wert"_cp), ch(key::kTab)});
  l.push_back({std::string("ESC  zurück"_cp), ch(key::kEsc)});
  return l;
}

// Enter on a field. Returns TAB or Shift-TAB when the price editor ended with it.
KeyPress EditDetailField(Database& db, Ui& ui, int& i, int field) {
  SecurityRecord& r = db.Record(i);
  Screen& s = ui.screen;
  // These fields change the record from here, so a read-only database is refused once for all of
  // them. EditAdjustments makes its own check, which lets its list be viewed even then.
  bool changes_master = field == kFieldName || field == kFieldWpkn || field == kFieldSector ||
                        field == kFieldCurrency || field == kFieldEps;
  if (changes_master && RefuseReadOnly(db)) return {};
  switch (field) {
    case kFieldName:
      EditIdentifier(db, ui, i, 1, kIdentifierMayBecomeName, {kValueCol, 3, 20});
      break;
    case kFieldWpkn:
      EditIdentifier(db, ui, i, r.wpkn, kIdentifierAsWpkn, {kValueCol, 4, 40});
      break;
    case kFieldSector:
      ChooseSector(db, ui, i);
      break;
    case kFieldCurrency: {
      // Without an assigned currency the index is 0, and the chooser starts at the first security
      // instead.
      int current = std::max(TableIndexOfNumber(db, CurrencyOf(r)), 1);
      ChooserArgs args;
      args.only_type = kTypeCurrency;
      KeyPress k = ChooseSecurity(db, ui, current, args);
      // Enter assigns the chosen security unless it is this one itself; Esc offers to remove the
      // assignment.
      if (k.ch == key::kEnter && current >= 1 && current <= db.Count() && current != i)
        SetCurrency(db.Record(i), db.Record(current).number);
      else if (k.ch == key::kEsc && AskYesNo(ui, "Zuordnung löschen?"_cp, kHelpConfirm, false))
        SetCurrency(db.Record(i), 0);
      break;
    }
    case kFieldEps: {
      double eps = r.eps;
      GotoCell(s, kValueCol, 8);
      KeyPress k = NumberField(ui, eps, 12, 0, 2, ExitKeys{"\r\x1b", ""});
      // Compared as float, because the stored value has that precision: 1.1 read back as double
      // differs from the stored 1.1f, and a plain comparison would mark an unchanged record as
      // modified.
      if (k.ch != key::kEsc && static_cast<float>(eps) != r.eps) {
        r.eps = static_cast<float>(eps);
        r.modified = true;
      }
      break;
    }
    case kFieldAdjustments:
      EditAdjustments(db, ui, i);
      break;
    case kFieldPrices: {
      KeyPress k = EditPrices(db, ui, i);
      // Passed on so that DetailScreen closes too and ArchiveMenu moves to the neighbouring
      // security.
      if (k.ch == key::kTab || IsExtKey(k, key::kShiftTab)) return k;
      break;
    }
    default:  // the information text and the identifier list
      ShowNotAvailable(ui);
      break;
  }
  // An empty key means the detail screen stays open.
  return {};
}

}  // namespace

void ShowNotAvailable(Ui& ui) {
  Screen& s = ui.screen;
  WriteTextAttr(s, kNoteCol, s.video.rows,
                Padded(std::string("noch nicht verfügbar"_cp), kNoteWidth), s.colours.window);
}

void ClearNote(Ui& ui) {
  Screen& s = ui.screen;
  FillCells(s, s.video.rows, kNoteCol, kNoteWidth, MakeCell(' ', s.colours.window));
}

// Steps through the list as a ring. Adding n before the last remainder keeps a backward step from
// going negative: in {3, 7, 9} from 3 with step -1 the position is (0 - 1 + 3) % 3 = 2, which is
// 9. A current that is no longer in the list leads to its first element, and an empty list leaves
// it unchanged.
int NextInList(const std::vector<int>& list, int current, int step) {
  if (list.empty()) return current;
  auto at = std::find(list.begin(), list.end(), current);
  if (at == list.end()) return list.front();
  auto n = static_cast<long>(list.size());
  long k = ((at - list.begin()) + step % n + n) % n;
  return list[static_cast<std::size_t>(k)];
}

// Shows one security until Esc, TAB or Shift-TAB and returns that key, which tells ArchiveMenu
// whether to go back or on to a neighbour. Prices are loaded for the whole stay, and changes
// gathered in the modified flag are written on leaving.
KeyPress DetailScreen(Database& db, Ui& ui, int& i) {
  Screen& s = ui.screen;
  LoadPrices(db, i);
  Rect window{1, 2, s.Cols(), s.Rows() - 1};
  SavedArea save;
  OpenWindow(s, window, "Wertpapier-Daten", &save, s.pointer_mode, s.pointer_mode);
  PushHelpTopic(ui, kHelpGeneral);
  ExitKeys exits = ExitKeys::Exts(
      {key::kF1, key::kF2, key::kF3, key::kF4, key::kF5, key::kF9, key::kF10, key::kShiftTab});
  exits.chars = std::string{static_cast<char>(key::kTab), static_cast<char>(kCtrlD), 26};
  int current = 1;
  KeyPress k;
  for (;;) {
    // EditDetailField receives i by reference, so the record is looked up again in each pass.
    SecurityRecord& r = db.Record(i);
    DrawScreen(db, ui, r);
    Layout layout = ScreenLayout(r);
    k = SelectField(ui, layout.items, current, nullptr, exits, "", 0);
    // Cleared only after the next key, so that a note from the previous pass stays readable until
    // then.
    ClearNote(ui);
    // The legend's choice takes the place of F1 and runs through the same tests as a key pressed
    // directly.
    if (IsExtKey(k, key::kF1)) k = KeyLegendMenu(ui, 0, 0, LegendOf(r.type), 0);
    if (k.ch == key::kEsc || k.ch == key::kTab || IsExtKey(k, key::kShiftTab)) break;
    if (k.ch == key::kEnter) {
      // current counts from 1, the vector from 0.
      int field = layout.fields[static_cast<std::size_t>(current - 1)];
      KeyPress left = EditDetailField(db, ui, i, field);
      if (left.ch == key::kTab || IsExtKey(left, key::kShiftTab)) {
        k = left;
        break;
      }
    } else if (k.ch == kCtrlD) {
      if (!RefuseReadOnly(db)) SetCurrency(r, 0);
    } else if (k.ch == 26 && r.type != kTypeBond) {
      // ^Z belongs to bonds
    } else if (IsExtKey(k, key::kF3) || IsExtKey(k, key::kF4) || IsExtKey(k, key::kF5)) {
      // For other types these keys are swallowed without a note, matching the legend, which lists
      // them for options only.
      if (r.type == kTypeOption) ShowNotAvailable(ui);
    } else if (k.ch || k.ext) {
      ShowNotAvailable(ui);  // charts, key figures and analyses
    }
  }
  PopHelpTopic(ui);
  CloseWindow(s, window, save);
  // Without a change nothing is written, and the prices loaded at the start are just released.
  if (db.Record(i).modified)
    WriteSecurity(db, i, false, true);
  else
    UnloadPrices(db, i);
  return k;
}

// Three nested steps: choosing sets, choosing a security from them, and paging through detail
// screens. Esc goes back one step; a key of the menu bar ends the menu from the first two and is
// returned as its extended code, while Esc at the outermost step returns the Esc code.
uint8_t ArchiveMenu(Database& db, Ui& ui) {
  // Static, so the set list opens at the same place the next time the archive is entered.
  static int position = 1;
  for (;;) {
    // the list as security numbers: they stay when securities are added, renamed or removed
    std::vector<uint16_t> numbers;
    // An empty database has no sets to offer, so the chooser comes up at once with an empty list;
    // Esc there leaves the archive.
    bool from_selection = db.Count() > 0;
    SelectionResult sel;
    if (from_selection) {
      SetSelectionArgs args;
      args.position = &position;
      args.keys = BarKeys();
      args.keys.exts += static_cast<char>(key::kF5);
      args.help_topic = kHelpSetSelection;
      sel = SetSelection(db, ui, args);
      if (sel.key.ch == key::kEsc) return key::kEsc;
      if (IsBarKey(sel.key)) return sel.key.ext;
      if (IsExtKey(sel.key, key::kF5)) {  // the general charts of the checked securities
        ShowNotAvailable(ui);
        continue;
      }
      for (int t : sel.list) numbers.push_back(db.Record(t).number);
    }
    int current = 0;
    for (;;) {
      // Rebuilt from the numbers in every pass, because indices may have shifted. A number without
      // a security gives 0 and drops out.
      std::vector<int> list;
      for (uint16_t n : numbers)
        if (int t = TableIndexOfNumber(db, n)) list.push_back(t);
      // Numbers were collected in order of selection and addition, so the indices have to be
      // sorted to follow the table.
      std::sort(list.begin(), list.end());
      if (current < 1 || current > db.Count()) current = list.empty() ? 1 : list.front();
      ChooserArgs args;
      args.list = &list;
      args.extra = BarKeys();
      args.extra.exts += std::string{static_cast<char>(key::kF5), static_cast<char>(key::kF9)};
      // Compared after the chooser to recognise a security added there.
      int before = db.Count();
      KeyPress k = ChooseSecurity(db, ui, current, args);
      ClearNote(ui);
      if (IsBarKey(k)) return k.ext;
      if (k.ch == key::kEsc) {
        if (!from_selection) return key::kEsc;
        break;
      }
      if (current < 1 || current > db.Count()) continue;
      uint16_t number = db.Record(current).number;
      // Without this a new security would be missing from the list in the next pass, since the
      // list holds only what numbers contains.
      if (db.Count() > before && std::find(numbers.begin(), numbers.end(), number) == numbers.end())
        numbers.push_back(number);  // added with F2
      if (IsExtKey(k, key::kF5) || IsExtKey(k, key::kF9)) {
        // The closes are loaded just to see whether there are any, and released before a message
        // appears.
        LoadPrices(db, current);
        bool none = db.Record(current).closes.empty();
        UnloadPrices(db, current);
        if (none)
          ErrorBox(ui, "Keine Kurse vorhanden", kHelpGeneral);
        else
          ShowNotAvailable(ui);
        continue;
      }
      if (k.ch != key::kEnter) continue;
      for (;;) {
        KeyPress d = DetailScreen(db, ui, current);
        // Editing in the detail screen can change the table, so the indices are worked out afresh
        // before stepping to a neighbour.
        list.clear();
        for (uint16_t n : numbers)
          if (int t = TableIndexOfNumber(db, n)) list.push_back(t);
        std::sort(list.begin(), list.end());
        if (d.ch == key::kTab)
          current = NextInList(list, current, 1);
        else if (IsExtKey(d, key::kShiftTab))
          current = NextInList(list, current, -1);
        else
          break;
      }
    }
  }
}

}  // namespace zentar
