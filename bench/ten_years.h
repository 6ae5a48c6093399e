// Ten years of made-up daily closes for the chart benchmarks.
#pragma once

#include <algorithm>

#include "calendar/calendar.h"
#include "db/securities.h"

namespace zentar {

// A random walk over the trading days of 1989..1998 (about 2,500 closes).
inline SecurityRecord TenYears(const char* name, unsigned seed) {
  SecurityRecord r;
  r.name = name;
  r.price_factor = 10;
  r.series_loaded = true;
  double v = 1500;
  for (DayNumber d = DayNumberFromDate(2, 1, 1989); d <= DayNumberFromDate(30, 12, 1998); ++d) {
    if (!IsTradingDay(d)) continue;
    seed = seed * 1103515245u + 12345u;
    v *= 1 + ((seed >> 16) % 1000 - 499.0) / 25000.0;
    r.closes.push_back(
        {PackedDateFromDayNumber(d), static_cast<uint16_t>(std::min(v * 10, 65535.0))});
  }
  return r;
}

}  // namespace zentar
