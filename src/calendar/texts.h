// Dates and numbers as texts: the date text, the date parser, date and number fields, the
// date-range dialog, and small text utilities.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/calendar.h"
#include "ui/menus.h"

namespace zentar {

struct Ui;

// Program-wide settings of date and number texts.
struct TextSettings {
  int date_width = 8;      // 8: two-digit years, 10: four digits
  int date_order = 1;      // 1 day-month-year, 2 month-day-year, 3 year-month-day
  bool show_zero = false;  // number fields show a zero value as "0"
};
extern TextSettings g_text_settings;
void ResetTextSettings();

std::string DateText(PackedDate p);

struct ParsedDate {
  bool valid = false;
  int day = 0, month = 0;
  int year = 0;  // years since 1950
};
// Reads a date; the text is consumed as fields are taken from it.
ParsedDate ParseDate(std::string& text);
PackedDate PackedDateFromText(std::string_view text);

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

std::string IntegerText(int value);
void UpperText(std::string& text);
void TrimText(std::string& text);
void StripQuotes(std::string& text);
inline int32_t Max32(int32_t a, int32_t b) {
  return a > b ? a : b;
}
inline int32_t Min32(int32_t a, int32_t b) {
  return a < b ? a : b;
}
// Hundredths of a second since midnight.
int32_t Centiseconds(Clock& clock);
// Returns after ms milliseconds (sleeping, not spinning).
void WaitMs(Clock& clock, int ms);

}  // namespace zentar
