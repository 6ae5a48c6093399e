/*
 * Puts prompts and list menus in front of changes to securities, identifiers, sectors and groups,
 * and leaves the change itself to the database functions. The adding and editing functions first
 * check that the change is possible, so that the user isn't asked for text in vain, then prompt,
 * then hand the text on. Positions and numbers are 1-based throughout, and 0 stands for cancelled,
 * none or new. The menus return the key that ended them and pass the choice back through current.
 */
#include "records/catalogue_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/texts.h"
#include "db/identifiers.h"
#include "db/sectors_groups.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

KeyPress EscKey() {
  return {key::kEsc, 0, false};
}

// The menu position is cast straight to the type, so the types must run from 1 without gaps. When
// the menu leaves current at 0, the security counts as a share.
SecurityType TypeMenu(Ui& ui) {
  std::vector<std::string> types;
  for (int t = kTypeShare; t <= kTypeCurrency; ++t) types.emplace_back(SecurityTypeName(t));
  int current = 1;
  ListMenu(ui, types, current, ListMenuArgs{});
  return current ? static_cast<SecurityType>(current) : kTypeShare;
}

}  // namespace

int AddSecurity(Database& db, Ui& ui, std::string_view text_in, int mode, int type) {
  if (!CanAddSecurity(db)) return 0;
  std::string text(text_in);
  TrimText(text);
  // The cut can fall just behind a blank inside the text, which is why the code is trimmed a
  // second time.
  std::string code = text.substr(0, kMaxNameLength);
  TrimText(code);
  if (mode <= 1 && !PromptText(ui, "Wertpapierkürzel:"_cp, kMaxNameLength, code)) return 0;
  // The type is settled in a callback, so TypeMenu opens only if AddSecurityWithCode asks for a
  // type and the caller gave none in range.
  return AddSecurityWithCode(db, text, code, mode, [&ui, type] {
    return type >= kTypeShare && type <= kTypeCurrency ? static_cast<SecurityType>(type)
                                                       : TypeMenu(ui);
  });
}

bool EditIdentifier(Database& db, Ui& ui, int& i, int e, int flags, const IdentifierField& field) {
  if (i < 1 || i > db.Count()) return false;
  int count = static_cast<int>(db.Record(i).identifiers.size());
  if (e < 0 || e > count) return false;
  if (RefuseReadOnly(db)) return false;
  std::string text(
      e ? db.catalogue.identifiers.Text(db.Record(i).identifiers[static_cast<std::size_t>(e - 1)])
        : std::string_view());
  // Without a length from the caller, the name gets 20 and the others, a new one included, 40; the
  // next line caps this at what the catalogue can hold.
  int length = field.length ? field.length : (e == 1 ? 20 : 40);
  length = std::min(length, static_cast<int>(e == 1 ? kMaxNameLength : kMaxIdentifierLength));
  // identifiers other than the name are matched against upper-cased outside texts
  bool upper = e != 1;
  if (field.col) {
    GotoCell(ui.screen, field.col, field.row);
    std::string allowed = upper ? std::string(1, kEditUpper) : std::string();
    ui.edit.start_offset = 0;
    KeyPress k = LineEdit(ui, text, length, length, allowed, ExitKeys{"\r\x1b", ""});
    if (k.ch == key::kEsc) return false;
  } else if (!PromptText(ui, field.label, length, text, upper)) {
    return false;
  }
  return ChangeIdentifier(db, i, e, flags, text);
}

int AddSector(Database& db, Ui& ui, std::string_view name_in, int position) {
  if (!RoomForSector(db)) return 0;
  std::string name(name_in);
  TrimText(name);
  if (name.empty() && !PromptText(ui, "Branchenbezeichnung:", kMaxSectorName, name)) return 0;
  return InsertSector(db, name, position);
}

KeyPress SectorMenu(Database& db, Ui& ui, int& current, const ExitKeys& extra) {
  // An empty list is reported and answered like Esc, so callers need no case of their own for it.
  if (db.catalogue.sectors.empty()) {
    DbReport(db, "Sie haben noch keine Branchen eingegeben");
    current = 0;
    return EscKey();
  }
  ListMenuArgs args;
  args.title = "Branchen";
  args.exit_keys = extra;
  // A number out of range is pulled to the nearest entry: with 5 sectors, 9 becomes 5 and 0
  // becomes 1.
  current = std::clamp(current, 1, static_cast<int>(db.catalogue.sectors.size()));
  PushHelpTopic(ui, kHelpSectors);
  KeyPress k = ListMenu(ui, db.catalogue.sectors, current, args);
  PopHelpTopic(ui);
  return k;
}

KeyPress ChooseSector(Database& db, Ui& ui, int i) {
  int current = db.Record(i).sector ? db.Record(i).sector : 1;
  KeyPress k = SectorMenu(db, ui, current);
  // Esc also comes back when there are no sectors at all; the test for an empty list below keeps
  // the question about clearing from following that report.
  if (k.ch == key::kEnter && current) {
    SetSector(db, i, current);
  } else if (k.ch == key::kEsc && db.Record(i).sector && !db.catalogue.sectors.empty() &&
             DbAsk(db, "Branchenzuordnung löschen?"_cp, false, kHelpGeneral)) {
    SetSector(db, i, 0);
  }
  return k;
}

int AddGroup(Database& db, Ui& ui, int position) {
  if (!RoomForGroup(db)) return 0;
  std::string name;
  if (!PromptText(ui, "Bezeichnung für Gruppe:"_cp, kMaxSectorName, name) || name.empty()) return 0;
  return InsertGroup(db, name, position);
}

KeyPress GroupMenu(Database& db, Ui& ui, int& current, const ExitKeys& extra) {
  ReadGroups(db);
  ListMenuArgs args;
  args.title = "Gruppen";
  args.exit_keys = extra;
  // F2 and F8 are added to the caller's exit keys so that ListMenu returns on them; the loop
  // handles both itself and passes on only other keys.
  args.exit_keys.exts += static_cast<char>(key::kF2);
  args.exit_keys.exts += static_cast<char>(key::kF8);
  for (;;) {
    if (db.catalogue.groups.empty()) {
      DbReport(db, "Sie haben noch keine Gruppen gespeichert");
      current = 0;
      return EscKey();
    }
    // The names are collected anew in each round, because F2 and F8 change the groups. The clamp
    // then keeps the cursor on an entry: after the last of 4 groups is removed, current goes from
    // 4 to 3.
    std::vector<std::string> names;
    for (const Group& g : db.catalogue.groups) names.push_back(g.name);
    current = std::clamp(current, 1, static_cast<int>(names.size()));
    PushHelpTopic(ui, kHelpGroups);
    KeyPress k = ListMenu(ui, names, current, args);
    PopHelpTopic(ui);
    if (k.ch == 0 && k.ext == key::kF2) {
      if (int added = AddGroup(db, ui, current)) current = added;
    } else if (k.ch == 0 && k.ext == key::kF8) {
      RemoveGroup(db, current);
    } else {
      return k;
    }
  }
}

}  // namespace zentar
