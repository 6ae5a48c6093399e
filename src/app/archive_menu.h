// The "Archiv" entry of the menu bar: the set selection and the security chooser lead to the
// detail screen of one security, where its master data and prices are edited.
#pragma once

#include <cstdint>
#include <vector>

#include "db/database.h"
#include "ui/keys.h"

namespace zentar {

struct Ui;

// The archive menu; returns the key that ended it for the menu bar: Esc, Left, Right or the
// hotkey of another entry.
uint8_t ArchiveMenu(Database& db, Ui& ui);

// The detail screen of security i (table index, follows the security when a new name moves
// it). Returns Esc, TAB or Shift-TAB; a modified record is written on the way out.
KeyPress DetailScreen(Database& db, Ui& ui, int& i);

// The table indexes of the security numbers that still have a security, in table order.
std::vector<int> TableIndexes(const Database& db, const std::vector<uint16_t>& numbers);
// The next (step 1) or previous (step -1) table index of the list after current, wrapping.
int NextInList(const std::vector<int>& list, int current, int step);

// A function of a later version: said on the bottom row until the next key.
void ShowNotAvailable(Ui& ui);
void ClearNote(Ui& ui);

}  // namespace zentar
