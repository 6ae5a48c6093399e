// The sector list and the groups: adding and removing them, the sector of a security and the
// members of a group.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/database.h"

namespace zentar {

constexpr std::size_t kMaxSectorName = 28;  // group names too

// Stores sector n (0: none) of security i and writes the record when it changed.
bool SetSector(Database& db, int i, int n);
// False (and said why) when no sector can be added now.
bool RoomForSector(Database& db);
// Adds a sector at position (0: alphabetical) and renumbers the securities behind it. Returns
// the new sector's number, 0 when none was added.
int InsertSector(Database& db, std::string_view name, int position);
// Removes sector n: its securities get none, those behind it move up.
bool RemoveSector(Database& db, int n);

// False (and said why) when no group can be added now.
bool RoomForGroup(Database& db);
// Adds a group at position (alphabetical with BRSORT). Returns its position, 0 when none was
// added.
int InsertGroup(Database& db, std::string_view name, int position);
// Removes group g after the user agrees.
bool RemoveGroup(Database& db, int g);
// Puts a member into group g at its place in table order; the caller writes the group block.
// False when it was there already or the block has no room.
bool AddGroupMember(Database& db, int g, uint16_t number, uint8_t colour);

}  // namespace zentar
