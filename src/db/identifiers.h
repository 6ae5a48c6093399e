// Identifiers of securities: finding a text, giving a text to a security (taking it from
// another one when the user agrees), a security's identifier list with its name and WPKN, the
// alphabetical place of a security in the table, file-name stems and the identifier editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/database.h"

namespace zentar {

constexpr std::size_t kMaxNameLength = 20;
constexpr std::size_t kMaxIdentifierLength = 80;
constexpr int kMaxIdentifiersPerSecurity = 255;

struct IdentifierLookup {
  bool found = false;     // the text belongs to a security
  int owner = -1;         // its table index; 0: an entry nobody owns; -1: not in the table
  std::size_t slot = 0;   // 0-based place in the index (where it would be inserted)
  uint32_t pool_pos = 0;  // the entry in the pool, 0 when there is none
};
IdentifierLookup FindIdentifier(const Database& db, std::string_view text);
// The same for texts that mostly come in the index's order (the lines of a price file): the
// slot after the hint, the slot of the text found before, is tried first; the hint then
// moves to the slot found.
IdentifierLookup FindIdentifier(const Database& db, std::string_view text, std::size_t& hint);

// Enters text for security owner; an entry nobody owns is taken over. Returns the pool
// position, 0 when the text belongs to a security or the pool is full (reported).
uint32_t AddIdentifier(Database& db, std::string_view text, int owner);

// The first table index whose name is not below text (Count() + 1 when none).
int AlphabeticalPosition(const Database& db, std::string_view text);

struct IdentifierAssignment {
  bool ok = false;
  uint32_t pool_pos = 0;
  int owner = 0;  // for a new security: its future table index
};
// Gives text to security target (0: a security about to be created). Another security's name
// is refused; another security's synonym is taken from it after the user agrees (that
// security is written at once). The target's own list is left to the caller.
IdentifierAssignment AssignIdentifier(Database& db, std::string_view text, int target);

// Puts the entry at the end of security i's list; false when the list is full.
bool AppendIdentifier(Database& db, int i, uint32_t pool_pos, bool as_wpkn);

// Makes identifier j (1-based list position) the name of security i. The record is written
// and moves to its new alphabetical place; i then holds its new table index.
bool MakeIdentifierName(Database& db, int& i, int j);

// The stem of per-security file names: 8 characters of the WPKN (setting WPKN) or the name,
// with characters a file name cannot hold made "_".
std::string FileNameStem(const Database& db, int i, bool by_wpkn);

// Flags of the identifier editor.
constexpr int kIdentifierAsWpkn = 1;
constexpr int kIdentifierMayBecomeName = 2;

// Gives identifier e of security i (0: a new one, 1: the name, k: another) the text and writes
// the record; an empty text removes it where the flags allow. i follows the security when it
// moves in the table. True when something changed.
bool ChangeIdentifier(Database& db, int& i, int e, int flags, std::string text);

}  // namespace zentar
