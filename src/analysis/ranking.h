// Ranking lists: the list kept in descending order of value, and the momentum of a security
// between two dates that the lists and the key figures share.
#pragma once

#include <cstdint>
#include <vector>

#include "db/database.h"

namespace zentar {

struct RankingEntry {
  uint16_t security = 0;  // table index
  float value = 0;
};

// Entries in descending order of value.
using RankingList = std::vector<RankingEntry>;

// Inserts before the first entry whose value is not greater than value: among equal values
// the entry inserted later stands first.
void InsertRanked(RankingList& list, float value, int security);

struct MomentumResult {
  float momentum = 0;     // percent
  float start_price = 0;  // adjusted; 0: no value
};

// The momentum of security i from the close at start to the latest close: the close at end
// must be dated exactly end, the start close at most one day before start. The start price is
// lowered by the adjustments dated after it (up to the last trading day). The series must be
// loaded.
MomentumResult Momentum(const Database& db, int i, PackedDate start, PackedDate end);

// The day's change in percent of security i on date d against the close of the trading day
// before; false when either close is missing. The series must be loaded.
bool DayChange(const Database& db, int i, PackedDate d, float& value);

// The week's change in percent: the last close of the week of d (up to its Friday) against the
// close of the last trading day of the week before; false when either is missing.
bool WeekChange(const Database& db, int i, PackedDate d, float& value);

}  // namespace zentar
