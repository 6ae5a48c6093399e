/*
 * Runs the menu of types, sectors and groups and turns the user's choice into a list of
 * securities, with further keys for editing those sets and reading list files. SetSelection loops
 * over ShowMenu: keys that finish the selection fill the result, the others do their work and show
 * the menu again. An entry with number 0 stands for a whole kind and has to pass through Resolve
 * before its number is used. Changing keys go to ChangeEntries after the read-only check, and from
 * there ReadListFile takes a file line by line through ListFileReading, which gathers the changed
 * securities and writes them at the end.
 */
#include "records/set_selection.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "calendar/texts.h"
#include "config/config.h"
#include "db/identifiers.h"
#include "db/sectors_groups.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "records/catalogue_dialogs.h"
#include "records/info_texts.h"
#include "records/master_data.h"
#include "ui/dialogs.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr int kMaxListFileName = 40;
constexpr int kMaxSearchText = 30;
constexpr std::string_view kDefaultListFile = "AKTIEN.LST";

KeyPress Ext(uint8_t code) {
  return {0, code, false};
}
bool IsExt(KeyPress k, uint8_t code) {
  return k.ch == 0 && k.ext == code;
}

// The flag only picks the label of F10; what the key does depends on whether the caller listed it
// among its own keys. The blanks keep both labels the same width.
std::vector<KeyLegend> Legend(bool f10_holdings) {
  return {{"CR  Auswahl", {key::kEnter, 0, false}},
          {"F2  neue Branche", Ext(key::kF2)},
          {"F4  neue Gruppe", Ext(key::kF4)},
          {"F5  Chart", Ext(key::kF5)},
          {"F6  umbenennen", Ext(key::kF6)},
          {std::string("F8  löschen"_cp), Ext(key::kF8)},
          {f10_holdings ? "F10 Gesamtbestand" : "F10 definieren   ", Ext(key::kF10)},
          {"^E  Export in Datei", {key::kCtrlE, 0, false}},
          {"^I  Import aus Datei", {key::kCtrlI, 0, false}},
          {std::string("^K  Kürzel umdefinieren"_cp), {key::kCtrlK, 0, false}},
          {"^L  aus Datei lesen", {key::kCtrlL, 0, false}},
          {"^W  WPKN-Liste lesen", {key::kCtrlW, 0, false}},
          {std::string("^F  Finde überholte"_cp), {key::kCtrlF, 0, false}},
          {"^N  Informationstexte", {key::kCtrlN, 0, false}},
          {std::string("^S  Kürzel suchen"_cp), {key::kCtrlS, 0, false}},
          {"ESC Abbruch", {key::kEsc, 0, false}}};
}

// The menu: the types, then every sector and group, or with BRGRP one entry for each kind
// (number 0), which opens its own menu.
std::vector<SelectionEntry> MenuEntries(const Database& db, bool brgrp) {
  // The order is relied on elsewhere: types take positions 1 to 4, sectors follow from 5 and
  // groups come after the last sector. ChangeEntries computes cursor positions from this.
  std::vector<SelectionEntry> entries;
  for (int t = kTypeShare; t <= kTypeCurrency; ++t) entries.push_back({SelectionEntry::kType, t});
  if (brgrp) {
    entries.push_back({SelectionEntry::kSector, 0});
    entries.push_back({SelectionEntry::kGroup, 0});
    return entries;
  }
  for (int s = 1; s <= static_cast<int>(db.catalogue.sectors.size()); ++s)
    entries.push_back({SelectionEntry::kSector, s});
  for (int g = 1; g <= static_cast<int>(db.catalogue.groups.size()); ++g)
    entries.push_back({SelectionEntry::kGroup, g});
  return entries;
}

// Number 0 gives the heading of the kind. Other numbers are used as an index without a check, so
// they must belong to an existing sector or group.
std::string EntryName(const Database& db, SelectionEntry e) {
  switch (e.kind) {
    case SelectionEntry::kType:
      return std::string(SecurityTypeName(e.number));
    case SelectionEntry::kSector:
      return e.number ? db.catalogue.sectors[static_cast<std::size_t>(e.number - 1)] : "Branchen";
    case SelectionEntry::kGroup:
      return e.number ? db.catalogue.groups[static_cast<std::size_t>(e.number - 1)].name
                      : "Gruppen";
  }
  return {};
}

// Shows the menu in one column, or in two when it does not fit. pos keeps its value on Esc.
KeyPress ShowMenu(Ui& ui, const std::vector<std::string>& names, int& pos, ListMenuArgs m) {
  int n = static_cast<int>(names.size());
  // On 25 rows with top = 2 this is 25 - 3 - 1 = 21, so a 22nd name brings the second column.
  int room = ui.screen.Rows() - 3 - (m.top ? m.top - 1 : 0);  // frame and shadow
  int last = 0;  // the entry (line) an exit key left, Esc included
  m.key_proc = [&last](KeyPress, int entry, int, int) { last = entry; };
  SelectMenu(ui, kMenuSetSelection);
  KeyPress k;
  if (n <= room) {
    int current = pos;
    k = ListMenu(ui, names, current, m);
    if (last) pos = last;
  } else {
    std::size_t width = 0;
    for (const std::string& s : names) width = std::max(width, s.size());
    std::vector<std::string> lines;
    // Two entries share a line, odd ones on the left and even ones on the right. The left one is
    // padded so that the right column starts at width + 2, as m.columns says.
    for (std::size_t e = 0; e < names.size(); e += 2) {
      std::string line = names[e];
      if (e + 1 < names.size()) {
        line.resize(width + 2, ' ');
        line += names[e + 1];
      }
      lines.push_back(line);
    }
    int w = static_cast<int>(width);
    m.columns = {{0, w}, {w + 2, w}};
    int column = (pos - 1) % 2;
    int line = (pos - 1) / 2 + 1;
    m.current_column = &column;
    k = ListMenu(ui, lines, line, m);
    // With an odd number of names the last line has an empty right half; of 7 names, its position
    // 8 is brought back to 7.
    if (last) pos = std::min(n, (last - 1) * 2 + column + 1);
  }
  FreeMenu(ui, -kMenuSetSelection);
  return k;
}

// A BRGRP entry becomes a sector or group through its menu, opened on the entry that memory
// kept from its last use; false after Esc there.
bool Resolve(Database& db, Ui& ui, SelectionMemory& memory, SelectionEntry& e) {
  // Types and entries that already have a number need no further menu.
  if (e.kind == SelectionEntry::kType || e.number) return true;
  KeyPress k;
  if (e.kind == SelectionEntry::kSector) {
    k = SectorMenu(db, ui, memory.sector_entry);
    e.number = memory.sector_entry;
  } else {
    k = GroupMenu(db, ui, memory.group_entry);
    e.number = memory.group_entry;
  }
  if (k.ch == key::kEsc || e.number <= 0) {
    // Back to 0, because the menu may have left a remembered number in e although nothing was
    // chosen.
    e.number = 0;
    return false;
  }
  return true;
}

// True means refused and already reported to the user. The types are fixed, so they can't be
// renamed, deleted or given members.
bool RefuseType(Ui& ui, SelectionEntry e) {
  if (e.kind != SelectionEntry::kType) return false;
  ErrorBox(ui, "Auswahl für Aktie/Option/Anleihe/Währung nicht möglich"_cp, kHelpGeneral);
  return true;
}

// 1 yes, 0 no, -1 Esc.
int AskYesNoEsc(Ui& ui, std::string_view question) {
  MessageBox(ui, question, false, 2);
  int answer = 0;
  for (;;) {
    // Raised to upper case so that j and n count too; other keys are ignored and the question
    // stays.
    uint8_t c = UpperCp437(ReadKeyPress(ui).ch);
    if (c == 'J' || c == 'N' || c == key::kEsc) {
      answer = c == 'J' ? 1 : c == 'N' ? 0 : -1;
      break;
    }
  }
  CloseMessageBox(ui);
  return answer;
}

// A number of up to three digits in a box after the label; false after Esc.
bool PromptDays(Ui& ui, std::string_view label, int& value) {
  std::string text = std::to_string(value);
  MessageBox(ui, label, false, 4);
  GotoCell(ui.screen, ui.screen.video.cursor_col + 1, ui.screen.video.cursor_row);
  ui.edit.start_offset = 0;
  KeyPress k = LineEdit(ui, text, 3, 999, "0123456789", ExitKeys{"\r\x1b", ""});
  CloseMessageBox(ui);
  if (k.ch == key::kEsc) return false;
  // The input takes digits only, three at most, so stoi can't fail on it; an emptied field counts
  // as 0. After Esc value is left as it was.
  value = text.empty() ? 0 : std::stoi(text);
  return true;
}

void ShowUntilEnter(Ui& ui, std::string_view text) {
  MessageBox(ui, text, false);
  for (;;) {
    KeyPress k = ReadKeyPress(ui);
    if (k.ch == key::kEnter || k.ch == key::kEsc) break;
  }
  CloseMessageBox(ui);
}

// Positions count from 1, as in the record's wpkn field, and 0 means not in the list.
int ListPosition(const SecurityRecord& r, uint32_t pool_pos) {
  auto at = std::find(r.identifiers.begin(), r.identifiers.end(), pool_pos);
  return at == r.identifiers.end() ? 0 : static_cast<int>(at - r.identifiers.begin()) + 1;
}

// Gives text to security i as a further identifier. Returns its list position, 0 when refused.
int AddFurtherIdentifier(Database& db, int i, std::string_view text) {
  IdentifierAssignment a = AssignIdentifier(db, text, i);
  if (!a.ok) return 0;
  SecurityRecord& r = db.Record(i);
  // An identifier the security already has is not appended a second time.
  if (int p = ListPosition(r, a.pool_pos)) return p;
  if (!AppendIdentifier(db, i, a.pool_pos, false)) return 0;
  return static_cast<int>(r.identifiers.size());
}

// Makes text the WPKN of security i; the previous WPKN identifier goes (the name stays).
void SetWpkn(Database& db, int i, std::string_view text) {
  if (text.empty()) return;
  int p = AddFurtherIdentifier(db, i, text);
  if (!p) return;
  SecurityRecord& r = db.Record(i);
  int old = r.wpkn;
  // 0 means no WPKN and 1 means the name serves as WPKN, so only a position above 1 may be taken
  // out.
  if (old > 1 && old != p) {
    // The owner is cleared first, while the list still holds the pool position that is needed for
    // it.
    db.catalogue.identifiers.SetOwner(r.identifiers[static_cast<std::size_t>(old - 1)], 0);
    r.identifiers.erase(r.identifiers.begin() + (old - 1));
    // Erasing moves later positions up: with the old WPKN at 2 and the new one appended at 4, p
    // becomes 3.
    if (p > old) --p;
  }
  r.wpkn = static_cast<uint8_t>(p);
  r.modified = true;
}

// Makes text the name of security i; the old name stays as a synonym. i follows the move.
void Rename(Database& db, int& i, std::string_view text) {
  if (text == db.Record(i).name) return;
  if (int p = AddFurtherIdentifier(db, i, text)) MakeIdentifierName(db, i, p);
}

// An unknown code of a list file: created at once in the learning mode, otherwise after a
// question a new one (F2) or an existing one from the chooser. Returns the table index, 0 for
// none.
int Learn(Database& db, Ui& ui, const SelectionSettings& settings, const std::string& code,
          bool& stop) {
  // A learning mode other than 0 creates the security without the yes/no question below.
  if (settings.learn_mode)
    return AddSecurity(db, ui, code, settings.learn_mode, settings.learn_type);
  int answer = AskYesNoEsc(ui, code + " unbekannt. Lernen?");
  // Esc ends the reading of the whole file, while N passes over this one code.
  if (answer < 0) stop = true;
  if (answer <= 0) return 0;
  if (db.Count() == 0) return AddSecurity(db, ui, code, 1, 0);
  int current = 1;
  ChooserArgs c;
  c.title = code;
  // With F2 as an extra key the chooser hands it back instead of creating a nameless entry, so the
  // new security can start with the code from the file.
  c.extra = ExitKeys::Exts({key::kF2});
  KeyPress k = ChooseSecurity(db, ui, current, c);
  if (IsExt(k, key::kF2)) return AddSecurity(db, ui, code, 1, 0);
  if (k.ch != key::kEnter || current < 1 || current > db.Count()) return 0;
  // Without a yes the code serves for this line only and will be unknown again next time.
  if (AskYesNo(ui, "Neuen Bezeichner permanent aufnehmen?", kHelpGeneral, true)) {
    AddFurtherIdentifier(db, current, code);
  }
  return current;
}

// Rows count from 1 and the cells lie row after row in one vector, so row 25 of 80 columns starts
// at 24 * 80 = 1920.
std::vector<uint16_t> SaveRow(const Screen& s, int row) {
  auto first = s.video.cells.begin() + static_cast<std::ptrdiff_t>((row - 1) * s.Cols());
  return std::vector<uint16_t>(first, first + s.Cols());
}

void RestoreRow(Screen& s, int row, const std::vector<uint16_t>& cells) {
  std::copy(cells.begin(), cells.end(),
            s.video.cells.begin() + static_cast<std::ptrdiff_t>((row - 1) * s.Cols()));
}

// "abc | #12 |" gives "ABC", "#12" and an empty field. There is always at least one field, even
// for an empty line, so callers may read fields[0] without a test.
std::vector<std::string> SplitFields(std::string line) {
  TrimText(line);
  UpperText(line);
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = line.find('|', start);
    std::string field = line.substr(start, bar == std::string::npos ? bar : bar - start);
    TrimText(field);
    fields.push_back(field);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return fields;
}

void DefineMembers(Database& db, Ui& ui, SelectionEntry e, uint8_t member_colour) {
  if (db.Count() == 0) return;
  std::vector<int> members = EntryList(db, e);
  std::vector<std::string> names;
  std::vector<bool> flags;
  for (int i = 1; i <= db.Count(); ++i) {
    names.push_back(db.Record(i).name);
    // flags[i - 1] belongs to table index i. The search needs the sorted list that EntryList
    // returns.
    flags.push_back(std::binary_search(members.begin(), members.end(), i));
  }
  ListMenuArgs m;
  m.title = EntryName(db, e);
  int chosen = members.empty() ? 1 : members.front();
  SelectMenu(ui, kMenuSetDefine);
  KeyPress k = CheckList(ui, names, 1, flags, chosen, m);
  FreeMenu(ui, -kMenuSetDefine);
  if (k.ch != key::kEnter) return;
  if (e.kind == SelectionEntry::kSector) {
    // SetSector is called just where the tick and the present sector disagree; an unticked
    // security goes to sector 0, which is none.
    for (int i = 1; i <= db.Count(); ++i) {
      bool checked = flags[static_cast<std::size_t>(i - 1)];
      if (checked && db.Record(i).sector != e.number) SetSector(db, i, e.number);
      if (!checked && db.Record(i).sector == e.number) SetSector(db, i, 0);
    }
    return;
  }
  auto& list = db.catalogue.groups[static_cast<std::size_t>(e.number - 1)].members;
  // Members whose security no longer exists are dropped along with the unticked ones. Those still
  // ticked keep their place in the list.
  std::erase_if(list, [&](const auto& m) {
    int i = TableIndexOfNumber(db, m.first);
    return i == 0 || !flags[static_cast<std::size_t>(i - 1)];
  });
  for (int i = 1; i <= db.Count(); ++i)
    if (flags[static_cast<std::size_t>(i - 1)])
      AddGroupMember(db, e.number, db.Record(i).number, member_colour);
  // The group block is written once, after all changes to the members.
  WriteGroupBlock(db, false);
}

void RenameEntry(Database& db, Ui& ui, SelectionEntry e) {
  std::string name = EntryName(db, e);
  if (!PromptText(ui, "Neue Bezeichnung:", static_cast<int>(kMaxSectorName), name) || name.empty())
    return;
  if (e.kind == SelectionEntry::kSector) {
    std::string& s = db.catalogue.sectors[static_cast<std::size_t>(e.number - 1)];
    // The old name is kept until the block is written; if that fails it is put back, so memory and
    // file agree.
    std::string old = std::exchange(s, name);
    if (!WriteSectorBlock(db)) s = old;
  } else {
    std::string& g = db.catalogue.groups[static_cast<std::size_t>(e.number - 1)].name;
    std::string old = std::exchange(g, name);
    if (!WriteGroupBlock(db, false)) g = old;
  }
}

// The hooks of the master data of ^I: errors in boxes, Esc aborts, the name in the bottom row.
MasterDataHooks ListFileHooks(Ui& ui) {
  MessageState& msg = ui.message;
  MasterDataHooks hooks;
  hooks.report = [&ui](std::string_view text) { ErrorBox(ui, text, kHelpGeneral); };
  hooks.aborted = [&msg] { return msg.abort_requested; };
  hooks.show_name = [&ui](std::string_view name) {
    Screen& s = ui.screen;
    std::string shown(name);
    // Filled up to the screen width so that a shorter name covers a longer one before it.
    // ReadListFile puts the row back afterwards.
    shown.resize(static_cast<std::size_t>(s.Cols()), ' ');
    WriteTextAttr(s, 1, s.video.rows, shown, s.colours.window);
    PresentScreen(ui);
  };
  return hooks;
}

// The identifiers after a line's first field: "#" before a WPKN, the others further ones.
void TakeFurtherIdentifiers(Database& db, int i, const std::vector<std::string>& fields) {
  // Starts at 1 because the first field has already been used to find or create the security. In
  // "ABC|#123|XYZ" 123 becomes the WPKN and XYZ a synonym; a lone "#" is ignored by SetWpkn.
  for (std::size_t n = 1; n < fields.size(); ++n) {
    const std::string& field = fields[n];
    if (field.empty()) continue;
    if (field[0] == '#') {
      std::string wpkn = field.substr(1);
      TrimText(wpkn);
      SetWpkn(db, i, wpkn);
    } else {
      AddFurtherIdentifier(db, i, field);
    }
  }
}

// One pass over a list file, and what it changed.
struct ListFileReading {
  Database& db;
  Ui& ui;
  // Opened and closed by ReadListFile. The methods read on from its current position, so the order
  // of their calls decides which lines they get.
  std::FILE* f;
  uint8_t mode;
  SelectionEntry target;
  const SelectionSettings& settings;
  std::vector<uint16_t> changed;  // security numbers: table indexes move while reading
  bool group_changed = false;
  // Later 0 or 1, the user's answer, which holds for the rest of the file.
  int report_unknown = -1;  // not asked yet

  ListFileReading(Database& d, Ui& u, std::FILE* file, uint8_t m, SelectionEntry t,
                  const SelectionSettings& s)
      : db(d), ui(u), f(file), mode(m), target(t), settings(s) {}

  // ^I: the master data after an identifier line that gave no security are passed over.
  void SkipBlock() {
    std::string rest;
    // Does nothing outside ^I. The block ends at an empty line or at the end of the file.
    while (mode == key::kCtrlI && ReadTextLine(f, rest, kMaxImportLine)) {
      TrimText(rest);
      if (rest.empty()) break;
    }
  }

  // ^L and ^I: the security of the line (learned when unknown) takes its identifiers, then
  // its master data (^I) or the target's sector or group. False when the learning stopped.
  bool LearnLine(const std::vector<std::string>& fields, const IdentifierLookup& l,
                 bool name_is_wpkn) {
    int i = l.found ? l.owner : 0;
    if (!i) {
      bool stop = false;
      i = Learn(db, ui, settings, fields[0], stop);
      if (stop) return false;
      // Nothing was learned, but the reading goes on; the master data of this entry must go, or
      // its lines would be taken for identifiers.
      if (!i) {
        SkipBlock();
        return true;
      }
    }
    // The number stays the same when the table is reordered, so it is taken before the identifiers
    // are touched and leads back to the index afterwards.
    uint16_t number = db.Record(i).number;
    if (name_is_wpkn) SetWpkn(db, i, fields[0]);
    TakeFurtherIdentifiers(db, i, fields);
    i = TableIndexOfNumber(db, number);  // taking an identifier may have written others
    if (mode == key::kCtrlI) {
      // Takes its lines from the same file, directly after the identifier line.
      ReadMasterData(db, ui, f, i, settings.learn_mode, ListFileHooks(ui));
      changed.push_back(number);
      return true;
    }
    SecurityRecord& r = db.Record(i);
    // With a type as target neither branch applies, and the line brings identifiers only.
    if (target.kind == SelectionEntry::kSector && target.number && r.sector != target.number) {
      r.sector = static_cast<uint8_t>(target.number);
      r.modified = true;
    } else if (target.kind == SelectionEntry::kGroup && target.number) {
      // The |= keeps an earlier true, so one added member is enough to have the groups written.
      group_changed |= AddGroupMember(db, target.number, r.number, settings.member_colour);
    }
    changed.push_back(r.number);
    return true;
  }

  // The other modes: the known security of the line gets the second field as its WPKN (^W)
  // or its name; an unknown one is reported if the user wants it.
  void ChangeLine(const std::vector<std::string>& fields, const IdentifierLookup& l) {
    if (!l.found) {
      // The question comes with the first unknown code, not before, so a file without any never
      // asks it.
      if (report_unknown < 0)
        report_unknown = AskYesNo(ui, "Unbekannte Kürzel melden?"_cp, kHelpGeneral, true);
      if (report_unknown)
        ErrorBox(ui, std::string(fields[0]).append(" ist kein Kürzel"_cp), kHelpGeneral);
      return;
    }
    if (fields.size() < 2) return;
    std::string value = fields[1];
    if (!value.empty() && value[0] == '#') value.erase(0, 1);
    TrimText(value);
    if (value.empty()) return;
    int i = l.owner;
    // Noted before the change, because Rename can move the security to another index.
    changed.push_back(db.Record(i).number);
    if (mode == key::kCtrlW)
      SetWpkn(db, i, value);
    else
      Rename(db, i, value);
  }

  // Every changed security written once, and the groups if a member came in.
  void WriteChanges() {
    // A security can appear in several lines; sorting brings equal numbers together for unique, so
    // each is written at most once.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (uint16_t number : changed) {
      // Index 0 means that the security no longer exists; its number is passed over.
      int i = TableIndexOfNumber(db, number);
      if (i && db.Record(i).modified) WriteSecurity(db, i, false, !db.Record(i).series_loaded);
    }
    if (group_changed) WriteGroupBlock(db, false);
  }
};

}  // namespace

// Returns false only if the file can't be opened; an aborted or stopped reading still counts as
// true. The mode is the control key that was pressed, and target matters for ^L alone.
bool ReadListFile(Database& db, Ui& ui, const std::string& name, uint8_t mode,
                  SelectionEntry target, const SelectionSettings& settings) {
  std::FILE* f = std::fopen(ResolveDosPath(name).c_str(), "rb");
  if (!f) {
    ErrorBox(ui, "Datei kann nicht geöffnet werden"_cp, kHelpGeneral);
    return false;
  }
  MessageState& msg = ui.message;
  msg.long_running = true;
  // Cleared before the loop, or an abort left over from earlier would end the reading at once.
  msg.abort_requested = false;
  ListFileReading reading(db, ui, f, mode, target, settings);
  std::string line;
  std::vector<uint16_t> bottom_row = SaveRow(ui.screen, ui.screen.video.rows);
  while (!msg.abort_requested && ReadTextLine(f, line, kMaxImportLine)) {
    // The cast matters: where char is signed, letters above 127 such as umlauts would be negative
    // and pass for control characters.
    if (std::any_of(line.begin(), line.end(),
                    [](char ch) { return static_cast<uint8_t>(ch) < 32 && ch != '\t'; })) {
      // no text file: said, and nothing of it taken
      ErrorBox(ui, "Fehler in Zeile \"" + line.substr(0, 55) + "\"", kHelpGeneral);
      reading.SkipBlock();
      continue;
    }
    std::vector<std::string> fields = SplitFields(line);
    // a name that is the WPKN too is written with "#"
    bool name_is_wpkn = fields[0].size() > 1 && fields[0][0] == '#';
    // The mark is taken off before the lookup, and LearnLine then makes the name the WPKN as well.
    // A lone "#" does not count as marked.
    if (name_is_wpkn) {
      fields[0].erase(0, 1);
      TrimText(fields[0]);
    }
    // Covers empty lines, such as those that separate the blocks.
    if (fields[0].empty()) continue;
    IdentifierLookup l = FindIdentifier(db, fields[0]);
    if (mode == key::kCtrlL || mode == key::kCtrlI) {
      // Stopping leaves the loop but not the function, so the changes made up to here are still
      // written.
      if (!reading.LearnLine(fields, l, name_is_wpkn)) break;
    } else {
      reading.ChangeLine(fields, l);
    }
  }
  std::fclose(f);
  RestoreRow(ui.screen, ui.screen.video.rows, bottom_row);
  msg.long_running = false;
  msg.abort_requested = false;
  // Comes after the file is closed and runs after an abort too, since the records in memory have
  // already been changed.
  reading.WriteChanges();
  return true;
}

namespace {

// F5: the securities of the entry, checked in the chooser; false when nothing was chosen.
bool CheckSecurities(Database& db, Ui& ui, SelectionEntry at, std::vector<int>& result) {
  std::vector<int> list = EntryList(db, at);
  if (list.empty()) return false;
  int current = list.front();
  std::vector<int> checked;
  ChooserArgs c;
  c.list = &list;
  c.title = EntryName(db, at);
  // F5 ends the chooser in the same way as Enter; only Esc is treated as no choice.
  c.extra = ExitKeys::Exts({key::kF5});
  c.multiple = true;
  c.checked = &checked;
  if (ChooseSecurity(db, ui, current, c).ch == key::kEsc) return false;
  // Without a tick the security under the cursor is taken.
  if (checked.empty() && current) checked.push_back(current);
  result = checked;
  return true;
}

// The keys that change sectors, groups and identifiers (F2, F4, F6, F8, F10, ^K, ^L, ^W).
void ChangeEntries(Database& db, Ui& ui, const SelectionSettings& settings, SelectionMemory& memory,
                   KeyPress k, SelectionEntry at, int& pos) {
  // Counted before anything is added. The new group's position below relies on it, as groups
  // follow the sectors in the menu.
  int sectors = static_cast<int>(db.catalogue.sectors.size());
  if (IsExt(k, key::kF2)) {
    int position = 1;
    // With brsort the position passed is 0. Otherwise it is the sector under the cursor, 1 from a
    // type, or one past the last from a group or a whole-kind entry: 7 if there are 6 sectors.
    if (db.settings.brsort)
      position = 0;
    else if (at.kind == SelectionEntry::kSector && at.number)
      position = at.number;
    else if (at.kind != SelectionEntry::kType)
      position = sectors + 1;
    // Puts the cursor on the new entry: sector 3 stands at 4 + 3 = 7. With brgrp the menu has no
    // line for single sectors, so pos stays.
    if (int s = AddSector(db, ui, "", position); s && !settings.brgrp) pos = 4 + s;
  } else if (IsExt(k, key::kF4)) {
    int position = at.kind == SelectionEntry::kGroup && at.number ? at.number : 1;
    if (int g = AddGroup(db, ui, position); g && !settings.brgrp) pos = 4 + sectors + g;
  } else if (IsExt(k, key::kF6) || IsExt(k, key::kF8) || IsExt(k, key::kF10)) {
    // RefuseType has to come first, because Resolve lets types through.
    if (RefuseType(ui, at) || !Resolve(db, ui, memory, at)) return;
    if (IsExt(k, key::kF6)) {
      RenameEntry(db, ui, at);
    } else if (IsExt(k, key::kF10)) {
      DefineMembers(db, ui, at, settings.member_colour);
    } else if (at.kind == SelectionEntry::kGroup) {
      RemoveGroup(db, at.number);
    } else if (DbAsk(db, "Branche wirklich löschen?"_cp, false, kHelpGeneral)) {
      RemoveSector(db, at.number);
    }
  } else {  // ^I, ^K, ^L, ^W
    // Only ^L assigns the securities to the entry, so the other file keys don't need a sector or
    // group picked.
    if (k.ch == key::kCtrlL && !Resolve(db, ui, memory, at)) return;
    std::string name(kDefaultListFile);
    if (!PromptText(ui, "Dateiname:", kMaxListFileName, name) || name.empty()) return;
    ReadListFile(db, ui, name, k.ch, at, settings);
  }
}

}  // namespace

SelectionSettings SelectionSettingsFromConfig(const Config& c) {
  SelectionSettings s;
  s.brgrp = c.Byte(kBrgrp) != 0;
  s.learn_mode = c.Byte(kLernen);
  s.learn_type = c.Byte(kLrntyp);
  s.member_colour = c.Byte(kChart);
  return s;
}

// The form for normal use: settings come from the configuration, and the memory is the session's,
// so the cursor and the last entries survive between calls.
SelectionResult SetSelection(Database& db, Ui& ui, const SetSelectionArgs& args) {
  return SetSelection(db, ui, args, SelectionSettingsFromConfig(ConfigSettings),
                      ui.session.selection);
}

SelectionResult SetSelection(Database& db, Ui& ui, const SetSelectionArgs& args,
                             const SelectionSettings& settings, SelectionMemory& memory) {
  // Needed before the menu is built, which lists the groups by name.
  ReadGroups(db);
  // A reference, so each cursor move lands in the caller's variable or in the memory without
  // copying back.
  int& pos = args.position ? *args.position : memory.position;
  if (args.help_topic) PushHelpTopic(ui, args.help_topic);
  ListMenuArgs m;
  m.title = args.title;
  m.left = args.left;
  m.top = args.top;
  m.exit_keys = args.keys;
  for (uint8_t code : {key::kF1, key::kF2, key::kF4, key::kF5, key::kF6, key::kF8, key::kF10})
    m.exit_keys.exts += static_cast<char>(code);
  m.exit_keys.chars += std::string{key::kCtrlE, key::kCtrlF, key::kCtrlI, key::kCtrlK,
                                   key::kCtrlL, key::kCtrlN, key::kCtrlS, key::kCtrlW};

  SelectionResult result;
  for (;;) {
    // Rebuilt in each round, since the last key may have added, renamed or removed entries; the
    // clamp below catches a pos past a shortened list.
    std::vector<SelectionEntry> entries = MenuEntries(db, settings.brgrp);
    std::vector<std::string> names;
    for (SelectionEntry e : entries) names.push_back(EntryName(db, e));
    pos = std::clamp(pos, 1, static_cast<int>(entries.size()));
    KeyPress k = ShowMenu(ui, names, pos, m);
    if (IsExt(k, key::kF1)) k = KeyLegendMenu(ui, 0, 0, Legend(args.f10_holdings), 0);
    SelectionEntry at = entries[static_cast<std::size_t>(pos - 1)];
    // Fills in everything but the list, which each branch sets before if it has one.
    auto done = [&](KeyPress key, SelectionEntry e) {
      result.key = key;
      result.kind = e.kind;
      result.entry = e.number;
    };

    if (k.ch == key::kEsc) {
      done(k, at);
      break;
    }
    // The caller's keys win over the menu's own, so F10 listed there ends the selection instead of
    // opening the member list. F5 is left out because it has to go through the chooser first.
    if (args.keys.Has(k) && !IsExt(k, key::kF5)) {
      // A whole-kind entry is returned with number 0 and without a list; no further menu opens
      // here, unlike with Enter.
      if (at.kind == SelectionEntry::kType || at.number) result.list = EntryList(db, at);
      done(k, at);
      break;
    }
    if (k.ch == key::kEnter) {
      // Esc in the further menu leads back to this one, not out of the selection.
      if (!Resolve(db, ui, memory, at)) continue;
      result.list = EntryList(db, at);
      done(k, at);
      break;
    }
    if (IsExt(k, key::kF5)) {
      // F5 works only for callers that listed it; others get a message and the menu again.
      if (!args.keys.Has(k)) {
        ErrorBox(ui, "Funktion hier nicht unterstützt"_cp, kHelpGeneral);
        continue;
      }
      if (!Resolve(db, ui, memory, at) || !CheckSecurities(db, ui, at, result.list)) continue;
      done(k, at);
      break;
    }
    if (k.ch == key::kCtrlF) {
      if (!PromptDays(ui, "Finde Werte ohne Kurse seit wieviel Tagen?", memory.outdated_days))
        continue;
      result.list = OutdatedSecurities(db, memory.outdated_days);
      // Reported as Enter, so the caller treats the list like a normal choice. Kind and number
      // still name the entry under the cursor, although the list does not come from it.
      done({key::kEnter, 0, false}, at);
      break;
    }
    if (k.ch == key::kCtrlN) {
      if (!SecuritiesWithInfo(db, result.list)) continue;
      done({key::kEnter, 0, false}, at);
      break;
    }
    if (k.ch == key::kCtrlE) {
      if (Resolve(db, ui, memory, at)) ExportList(db, ui, EntryList(db, at), memory.export_style);
      continue;
    }
    if (k.ch == key::kCtrlS) {
      std::string text;
      if (!PromptText(ui, "Synonym oder WPKN:", kMaxSearchText, text, true) || text.empty())
        continue;
      // Codes from list files are raised to upper case as well, in SplitFields, so both are looked
      // up in the same form.
      UpperText(text);
      IdentifierLookup l = FindIdentifier(db, text);
      if (l.found)
        ShowUntilEnter(ui, std::string("Zugehöriges Kürzel: "_cp).append(db.Record(l.owner).name));
      else
        ErrorBox(ui, "Kein Kürzel gefunden"_cp, kHelpGeneral);
      continue;
    }

    // everything else changes the database
    bool changes = IsExt(k, key::kF2) || IsExt(k, key::kF4) || IsExt(k, key::kF6) ||
                   IsExt(k, key::kF8) || IsExt(k, key::kF10) || k.ch == key::kCtrlK ||
                   k.ch == key::kCtrlL || k.ch == key::kCtrlW || k.ch == key::kCtrlI;
    // The read-only check runs only for changing keys, so that other keys never bring up its
    // refusal.
    if (changes && !RefuseReadOnly(db)) ChangeEntries(db, ui, settings, memory, k, at, pos);
  }
  if (args.help_topic) PopHelpTopic(ui);
  return result;
}

}  // namespace zentar
