// The display list of the general chart ("Aktien-Anzeigeliste"): securities with their drawing
// colours, one per screen line below the editor's heading, and its editor.
#pragma once

#include <cstdint>
#include <vector>

#include "db/database.h"
#include "ui/keys.h"

namespace zentar {

struct ChartSettings;
struct Ui;

struct DisplaySlot {
  int security = 0;  // table index, 0: empty
  uint8_t colour = 0;
};

struct DisplayList {
  std::vector<DisplaySlot> slots;  // text rows - 8 of them
  int fill_position = 0;           // 0-based: where appending goes on
  int colour_counter = 0;          // the next automatic colour
  int cursor = 0;                  // the editor's slot (0-based) and column, kept between calls
  bool colour_column = false;
};

// The program's list: it lives for the whole run and starts empty.
DisplayList& Displayed();
// Sets the number of slots for a text screen of that many rows (keeping what fits).
void SizeDisplayList(DisplayList& list, int rows);

// Puts a security into the next free slot at or after the fill position with the counter's
// colour (the counter skips BACKGR and wraps after the highest colour of the settings). A
// security already in the list is not added again. False when no slot is free.
bool AppendSecurity(DisplayList& list, int security, const ChartSettings& settings);

// The security the identifier index gives for a typed text: from the identifier equal to it,
// or else the first one after it, the first that is a security's name (wrapping round the
// index). 0 when there is none.
int SecurityForText(Database& db, std::string text);

// The editor, with the chart's colours as the configuration has them when it opens. Returns
// Esc when left with Esc; otherwise the key that ended it (F2, F5, F9, Ctrl-D, or a main-menu
// hotkey).
KeyPress DisplayListEditor(Database& db, Ui& ui, DisplayList& list);

}  // namespace zentar
