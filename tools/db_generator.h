// Databases of made-up securities and prices, built through the program's own write path, for
// the tools and benchmarks that need a database of a given size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/calendar.h"

namespace zentar {

struct GeneratedCounts {
  int shares = 0, bonds = 0, currencies = 0, options = 0;
  long closes = 0, extended = 0, adjustments = 0;
};

// The first count trading days from 2 January 1990 on.
std::vector<PackedDate> GeneratedTradingDays(int count);

// Creates ZENTAR.DAT and ZENTAR.IDX in dir (made when missing; it must not hold a database yet)
// with securities of closes each, extended values on every 5th day (none without
// with_extended). The same seed gives the same files. False with the reason in error.
bool GenerateDatabase(const std::string& dir, int securities, int closes, uint32_t seed,
                      std::string& error, GeneratedCounts* counts = nullptr,
                      bool with_extended = true);

}  // namespace zentar
