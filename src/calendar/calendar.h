// Day numbers, packed dates, weekdays, Easter and the exchange's trading calendar.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace zentar {

// Days counted so that 17 November 1858 is 0 and 1 January 2000 is 51544. Dates up to
// 4 October 1582 are Julian, later ones Gregorian.
using DayNumber = int32_t;
// Bits 15..9 year - 1950, bits 8..5 month, bits 4..0 day; 0 means no date.
using PackedDate = uint16_t;

struct CalendarDate {
  int day = 0, month = 0, year = 0;
};

DayNumber DayNumberFromDate(int day, int month, int year);
CalendarDate DateFromDayNumber(DayNumber d);
DayNumber DayNumberFromPackedDate(PackedDate p);
PackedDate PackedDateFromDayNumber(DayNumber d);
PackedDate PackDate(int day, int month, int year);
// Day, month and year - 1900 (the year field plus 50).
CalendarDate UnpackDate(PackedDate p);
// 0 Monday .. 6 Sunday.
int WeekdayOf(DayNumber d);
DayNumber EasterSunday(int year);

// Trading days of the exchange: a bitmap for 1.1.1960..1.1.2000, rules outside it.
void InitTradingCalendar();
bool IsTradingDay(DayNumber d);
// The holiday and weekend rules alone (what the bitmap is made of).
bool TradingDayByRules(DayNumber d);
// The bitmap: 1827 bytes, one bit per day from 1.1.1960, the first day in the top bit.
const uint8_t* TradingDayBitmap();
constexpr DayNumber kBitmapFirstDay = 36934;  // 1 January 1960
constexpr DayNumber kBitmapLastDay = 51544;   // 1 January 2000
constexpr int kBitmapBytes = 1827;

// The reference day and the latest trading day on or before it, fixed at start-up.
extern DayNumber Today;
extern DayNumber LastTradingDay;
extern PackedDate TodayPacked;
extern PackedDate LastTradingDayPacked;
// Before 10 o'clock the reference day is the day before: the day's prices are not out yet.
void FixToday(const DateTime& now);
// Makes day the program's today for every later FixToday (0: the clock's again).
void PinToday(DayNumber day);

}  // namespace zentar
