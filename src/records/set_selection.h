// The set selection: a menu of the four types, the sectors and the groups that builds the list
// of securities of an entry, and maintains sectors and groups on the way (creating, renaming,
// deleting, defining their members, reading list files). What it keeps from one call to the
// next (SelectionMemory) is the Ui's; what it takes from the settings is read once at its entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"
#include "records/selection.h"
#include "ui/menus.h"
#include "ui/session.h"

namespace zentar {

struct Config;
struct Ui;

// What the set selection and the list files take from the settings.
struct SelectionSettings {
  bool brgrp = false;  // BRGRP: one entry for all sectors and one for all groups
  // LERNEN: an unknown identifier of a list file is created at once in this mode of
  // AddSecurity (0: the user is asked first); LRNTYP the type it gets (0: asked).
  int learn_mode = 0;
  int learn_type = 0;
  uint8_t member_colour = 0;  // CHART: the chart colour of a new group member
};
SelectionSettings SelectionSettingsFromConfig(const Config& c);

struct SetSelectionArgs {
  int* position = nullptr;  // menu entry, in and out; null: the one memory keeps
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

// Runs the set selection until Enter, Esc or a key of the caller ends it. memory keeps the
// menu entry (when args.position is null), the last answer of ^F, the entries of the sector
// and group menus behind BRGRP and the style of ^E for the next call.
SelectionResult SetSelection(Database& db, Ui& ui, const SetSelectionArgs& args,
                             const SelectionSettings& settings, SelectionMemory& memory);
// The same with the settings read from the configuration and the memory of ui.session.
SelectionResult SetSelection(Database& db, Ui& ui, const SetSelectionArgs& args);

// Reads a list file into the database; mode is the key: ^L (12) identifiers and the target
// entry, ^I (9) identifiers and the master data that follow each identifier line, ^K (11)
// new names, ^W (23) WPKNs. Of the settings it takes the learning of unknown identifiers
// and the colour of new group members. False when the file could not be opened.
bool ReadListFile(Database& db, Ui& ui, const std::string& name, uint8_t mode,
                  SelectionEntry target, const SelectionSettings& settings);

}  // namespace zentar
