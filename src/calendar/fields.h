// Date and number fields and the date-range dialog: the texts of texts.h edited on screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "calendar/texts.h"
#include "ui/menus.h"

namespace zentar {

struct Ui;

// Edits a date at (col, row). key carries an extra accepted exit key in (0: none) and the key
// that ended the field out. Dates outside minimum..maximum (0: no maximum) are clamped.
bool DateField(Ui& ui, PackedDate& date, PackedDate minimum, PackedDate maximum, int col, int row,
               KeyPress& key);
// Asks for a range of dates in a small window; function_key is the key that called it.
bool DateRangeDialog(Ui& ui, uint8_t function_key, PackedDate minimum, PackedDate maximum,
                     PackedDate& from, PackedDate& to, std::string_view title);
// Edits a number at the cursor. An empty entry returns Esc and keeps the value.
KeyPress NumberField(Ui& ui, double& value, int width, double maximum, int decimals,
                     const ExitKeys& exit_keys);

}  // namespace zentar
