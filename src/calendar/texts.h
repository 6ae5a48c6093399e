// Dates and numbers as texts: the date text, the date parser and small text utilities.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/calendar.h"
#include "platform/clock.h"

namespace zentar {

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

std::string IntegerText(int value);
void UpperText(std::string& text);
void TrimText(std::string& text);
// Digits with at most one decimal point ("450.90", "12", "3."), read to the value strtod
// gives: with at most 15 digits the digits and the power of ten are exact doubles and one
// division rounds correctly. False for any other text (a sign, an exponent, more digits).
bool PlainDecimal(std::string_view text, double& value);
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
