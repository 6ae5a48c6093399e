// Choosing securities: the lists behind types, sectors and groups, outdated securities,
// converting the type of a security, and the security chooser.
#pragma once

#include <string_view>
#include <vector>

#include "db/database.h"
#include "ui/menus.h"

namespace zentar {

struct Ui;

// Entries of the set selection: 1..4 the types, then the sectors, then the groups.
struct SelectionEntry {
  enum Kind { kType, kSector, kGroup } kind = kType;
  int number = 1;  // type 1..4, sector or group number (1-based)
};
// The securities of an entry, in table order (group members without a security left out).
std::vector<int> EntryList(Database& db, SelectionEntry entry);
// Securities without prices for more than days before Today, expired option warrants and
// bonds past maturity, securities without prices.
std::vector<int> OutdatedSecurities(Database& db, int days);
// Converts security i to another type; the record is written. False when refused.
bool ConvertType(Database& db, int i, SecurityType type);

struct ChooserArgs {
  const std::vector<int>* list = nullptr;  // null: all securities
  int only_type = 0;                       // 0: every type
  std::string title;
  ExitKeys extra;                       // keys returned to the caller (F5, F9 ...)
  bool multiple = false;                // several securities are checked
  std::vector<int>* checked = nullptr;  // multiple choice: the checked table indexes
  int top = 2;                          // the row of the list's top edge
};
// The security chooser. current is the chosen table index (in and out).
KeyPress ChooseSecurity(Database& db, Ui& ui, int& current, const ChooserArgs& args);

}  // namespace zentar
