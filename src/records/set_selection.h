// The set selection: a menu of the four types, the sectors and the groups that builds the list
// of securities of an entry, and maintains sectors and groups on the way (creating, renaming,
// deleting, defining their members, reading list files).
#pragma once

#include <string>
#include <vector>

#include "db/database.h"
#include "records/selection.h"
#include "ui/menus.h"

namespace zentar {

struct Ui;

struct SetSelectionArgs {
  int* position = nullptr;  // menu entry, in and out; null: kept here between calls
  int left = 0, top = 0;    // of the menu window; 0 centres
  ExitKeys keys;            // the caller's keys; they end the selection and are returned
  int help_topic = 0;
  bool f10_holdings = false;  // the caller takes F10: its legend reads "Gesamtbestand"
  std::string title;
};

struct SelectionResult {
  std::vector<int> list;  // table indexes, in table order
  int entry = 0;          // type 1..4, sector number or group number
  SelectionEntry::Kind kind = SelectionEntry::kType;
  KeyPress key;  // Enter, Esc or one of the caller's keys
};

// Runs the set selection until Enter, Esc or a key of the caller ends it.
SelectionResult SetSelection(Database& db, Ui& ui, const SetSelectionArgs& args);

// Reads a list file into the database; mode is the key: ^L (12) identifiers and the target
// entry, ^I (9) identifiers and the master data that follow each identifier line, ^K (11)
// new names, ^W (23) WPKNs. False when the file could not be opened.
bool ReadListFile(Database& db, Ui& ui, const std::string& name, uint8_t mode,
                  SelectionEntry target);

}  // namespace zentar
