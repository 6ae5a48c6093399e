// The sector list and the groups: adding and removing them, their menus, the sector of a
// security and the members of a group.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/database.h"
#include "ui/menus.h"

namespace zentar {

struct Ui;

constexpr std::size_t kMaxSectorName = 28;  // group names too

// Stores sector n (0: none) of security i and writes the record when it changed.
bool SetSector(Database& db, int i, int n);
// Adds a sector at position (0: alphabetical) and renumbers the securities behind it; an
// empty name is asked for. Returns the new sector's number, 0 when none was added.
int AddSector(Database& db, Ui& ui, std::string_view name, int position);
// Removes sector n: its securities get none, those behind it move up.
bool RemoveSector(Database& db, int n);
// Chooses a sector (current in and out, 0 after Esc). Returns the key that ended the menu.
KeyPress SectorMenu(Database& db, Ui& ui, int& current, const ExitKeys& extra = {});
// The sector menu for security i: Enter gives it the chosen sector, Esc offers to clear it.
KeyPress ChooseSector(Database& db, Ui& ui, int i);

// Adds a group with a name asked for, at position (alphabetical with BRSORT). Returns its
// position, 0 when none was added.
int AddGroup(Database& db, Ui& ui, int position);
// Removes group g after the user agrees.
bool RemoveGroup(Database& db, int g);
// Chooses a group; F2 adds one at the cursor, F8 removes the one at the cursor.
KeyPress GroupMenu(Database& db, Ui& ui, int& current, const ExitKeys& extra = {});
// Puts a member into group g at its place in table order; the caller writes the group block.
// False when it was there already or the block has no room.
bool AddGroupMember(Database& db, int g, uint16_t number, uint8_t colour);

}  // namespace zentar
