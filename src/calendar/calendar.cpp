/*
 * Converts between calendar dates, day numbers and 16-bit packed dates, and decides on which days
 * the exchange trades. Day numbers are the hub: weekdays, the distances from Easter and the bitmap
 * index are all worked out on them. InitTradingCalendar runs the rules once into a bitmap that
 * IsTradingDay reads; outside its range, or before it is built, the rules answer directly.
 * FixToday sets the four shared globals, and a PinToday counts only for calls of FixToday that
 * follow it.
 */
#include "calendar/calendar.h"

#include <array>
#include <cmath>

namespace zentar {

DayNumber Today = 0;
DayNumber LastTradingDay = 0;
PackedDate TodayPacked = 0;
PackedDate LastTradingDayPacked = 0;

DayNumber DayNumberFromDate(int day, int month, int year) {
  // Taken before January and February move to the year before, so the switch after 4 October 1582
  // is tested on the real date. For 1 January 2000 the shift gives month 13 of 1999, g = 499 - 19
  // + 4 = 484, and 1 + 729635 - 679004 + 484 + 428 = 51544.
  int32_t key = year * 10000 + month * 100 + day;
  if (month <= 2) {
    month += 12;
    year -= 1;
  }
  int32_t g = key <= 15821004 ? (year + 4716) / 4 - 1181 : year / 4 - year / 100 + year / 400;
  return day + 365 * year - 679004 + g + static_cast<int32_t>((month + 1) * 30.6001);
}

CalendarDate DateFromDayNumber(DayNumber d) {
  long double jd = d + 2400000.5L;
  long z = static_cast<long>(jd + 0.5L);
  long a = z;
  if (z >= 2299161) {
    long alpha = static_cast<long>((z - 1867216.25L) / 36524.25L);
    a = z + 1 + alpha - alpha / 4;
  }
  long b = a + 1524;
  long c = static_cast<long>((b - 122.1L) / 365.25L);
  long dd = static_cast<long>(365.25L * c);
  long e = static_cast<long>((b - dd) / 30.6001L);
  CalendarDate r;
  r.day = static_cast<int>(b - dd - static_cast<long>(30.6001L * e));
  r.month = static_cast<int>(e < 14 ? e - 1 : e - 13);
  r.year = static_cast<int>(r.month > 2 ? c - 4716 : c - 4715);
  return r;
}

PackedDate PackDate(int day, int month, int year) {
  // Seven bits hold the year, so only 1950..2077 survives; other years wrap in the mask.
  return static_cast<PackedDate>(((year - 1950) * 512 + month * 32 + day) & 0xFFFF);
}

CalendarDate UnpackDate(PackedDate p) {
  return {p & 0x1F, (p >> 5) & 0x0F, (p >> 9) + 50};
}

PackedDate PackedDateFromDayNumber(DayNumber d) {
  CalendarDate c = DateFromDayNumber(d);
  return PackDate(c.day, c.month, c.year);
}

DayNumber DayNumberFromPackedDate(PackedDate p) {
  CalendarDate c = UnpackDate(p);
  return DayNumberFromDate(c.day, c.month, c.year + 1900);
}

int WeekdayOf(DayNumber d) {
  int64_t v = (static_cast<int64_t>(d) + 2400001) % 7;
  return static_cast<int>(v < 0 ? v + 7 : v);
}

DayNumber EasterSunday(int year) {
  auto y = static_cast<unsigned>(year);
  unsigned a = y % 19, b = y / 100, c = y % 100;
  unsigned h = (b + 19 * a - b / 4 - (b - (b + 8) / 25 + 1) / 3 + 15) % 30;
  // h is at most 29 and c % 4 at most 3, so adding 32 keeps the unsigned difference from wrapping
  // below zero.
  unsigned l = (2 * (b % 4) + 2 * (c / 4) - h - (c % 4) + 32) % 7;
  unsigned n = h + l - 7 * ((a + 11 * h + 22 * l) / 451) + 114;
  return DayNumberFromDate(static_cast<int>(n % 31 + 1), static_cast<int>(n / 31), year);
}

bool TradingDayByRules(DayNumber d) {
  if (WeekdayOf(d) >= 5) return false;
  CalendarDate c = DateFromDayNumber(d);
  auto is = [&](int day, int month) { return c.day == day && c.month == month; };
  if (is(1, 1) || is(25, 12) || is(1, 5)) return false;
  if (is(3, 10) && c.year > 1989) return false;
  if (is(17, 6) && c.year < 1991) return false;
  if (is(24, 12) || is(26, 12) || is(31, 12)) return false;
  // the Wednesday before 23 November (day of prayer and repentance)
  int w = WeekdayOf(DayNumberFromDate(25, 12, c.year));
  // Christmas on a Monday (w = 0) gives 22 November, on a Sunday (w = 6) the 16th.
  if (is(22 - w, 11)) return false;
  DayNumber e = EasterSunday(c.year);
  // Good Friday, Easter Monday, Ascension, Whit Monday and Corpus Christi.
  for (int offset : {-2, 1, 39, 50, 60})
    if (d == e + offset) return false;
  return true;
}

namespace {

std::array<uint8_t, kBitmapBytes> g_bitmap{};
bool g_bitmap_ready = false;

}  // namespace

void InitTradingCalendar() {
  g_bitmap.fill(0);
  for (DayNumber d = kBitmapFirstDay; d <= kBitmapLastDay; ++d) {
    int k = d - kBitmapFirstDay;
    if (TradingDayByRules(d))
      g_bitmap[static_cast<std::size_t>(k / 8)] |= static_cast<uint8_t>(128 >> (k % 8));
  }
  g_bitmap_ready = true;
}

const uint8_t* TradingDayBitmap() {
  return g_bitmap.data();
}

bool IsTradingDay(DayNumber d) {
  if (g_bitmap_ready && d >= kBitmapFirstDay && d <= kBitmapLastDay) {
    int k = d - kBitmapFirstDay;
    return (g_bitmap[static_cast<std::size_t>(k / 8)] & (128 >> (k % 8))) != 0;
  }
  return TradingDayByRules(d);
}

namespace {
DayNumber g_pinned_today = 0;  // set from the command line: today whatever the clock says
}  // namespace

void PinToday(DayNumber day) {
  g_pinned_today = day;
}

void FixToday(const DateTime& now) {
  Today = DayNumberFromDate(now.day, now.month, now.year);
  // Only the clock's day is moved back; a pinned day replaces the result unchanged. Early on a
  // Monday Today becomes Sunday, and the loop below goes on to Friday or earlier.
  if (now.hour < 10) --Today;
  if (g_pinned_today) Today = g_pinned_today;
  LastTradingDay = Today;
  while (!IsTradingDay(LastTradingDay)) --LastTradingDay;
  TodayPacked = PackedDateFromDayNumber(Today);
  LastTradingDayPacked = PackedDateFromDayNumber(LastTradingDay);
}

}  // namespace zentar
