// What menus and dialogs keep from one call to the next while the program runs: the entry or
// field the cursor was left on, the last answer to a question. The Ui holds it, so the program
// has one for the whole run and a test's Ui starts afresh. Plain numbers only; each part
// belongs to the feature named beside it, which alone reads and writes it and passes it on.
#pragma once

namespace zentar {

// The set selection (records/set_selection.h).
struct SelectionMemory {
  int position = 1;        // the menu entry when the caller keeps none
  int outdated_days = 30;  // the last answer of ^F
  int sector_entry = 1;    // the sector and group menus behind BRGRP
  int group_entry = 1;
  int export_style = 0;  // the style of ^E's "Ausgabe" menu; 0: none chosen yet
};

// The "Einstellung" pull-down and its dialogs (config/settings_menu.h): the entry of the
// pull-down and the field each dialog was left on.
struct SettingsMemory {
  int menu = 1;
  int files = 1;       // "Verzeichnisse & Dateien"
  int display = 1;     // "Display-Modi & Farben"
  int chart = 1;       // "Chart-Darstellung"
  int parameters = 1;  // "Parameter" of price files and teletext
  int output = 1;      // its "Ausgabe" part
  int layouts = 1;     // the list of stored layouts ("Konfigurationen")
  int teletext = 1;    // "Videotext-Steuerung"
  int depot = 1;       // "Depotsaldo & Anleihen"
  int printer = 1;     // "Drucker-Einstellungen"
  int averages = 1;    // "Tage  Farbe"
};

struct SessionMemory {
  SelectionMemory selection;
  SettingsMemory settings;
};

}  // namespace zentar
