// The dialogs around the catalogue of securities: adding a security with its prompts, the
// identifier editor, the sector and group menus.
#pragma once

#include <string_view>

#include "db/database.h"
#include "ui/menus.h"

namespace zentar {

struct Ui;

// Adds a security: mode 0 or 1 asks for the short code (text as proposal), mode 2 and above
// take it from text; type 0 asks for the type. A text other than the code becomes a further
// identifier, in mode 2 at once, otherwise when the user wants it. Returns its table index.
int AddSecurity(Database& db, Ui& ui, std::string_view text, int mode, int type);

// Where the identifier editor's field stands: at (col, row) of a screen the caller shows, or,
// with col 0, in a box after the label.
struct IdentifierField {
  int col = 0, row = 0;
  int length = 0;  // longest text; 0: 20 for the name, 40 otherwise
  std::string_view label = "Neue Bezeichnung:";
};

// Edits identifier e of security i (0: a new one, 1: the name, k: another) and writes the
// record. i follows the security when it moves in the table. True when something changed.
bool EditIdentifier(Database& db, Ui& ui, int& i, int e, int flags,
                    const IdentifierField& field = {});

// Adds a sector at position (0: alphabetical); an empty name is asked for. Returns the new
// sector's number, 0 when none was added.
int AddSector(Database& db, Ui& ui, std::string_view name, int position);
// Chooses a sector (current in and out, 0 after Esc). Returns the key that ended the menu.
KeyPress SectorMenu(Database& db, Ui& ui, int& current, const ExitKeys& extra = {});
// The sector menu for security i: Enter gives it the chosen sector, Esc offers to clear it.
KeyPress ChooseSector(Database& db, Ui& ui, int i);

// Adds a group with a name asked for, at position (alphabetical with BRSORT). Returns its
// position, 0 when none was added.
int AddGroup(Database& db, Ui& ui, int position);
// Chooses a group; F2 adds one at the cursor, F8 removes the one at the cursor.
KeyPress GroupMenu(Database& db, Ui& ui, int& current, const ExitKeys& extra = {});

}  // namespace zentar
