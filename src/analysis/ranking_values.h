// The values of the sixteen ranking lists over a set of securities: the value of each list
// for one security, the list they make and its lines. The answers to a list's questions and
// the settings the values use come in as RankingParams; nothing here asks, draws or reads
// the configuration.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/bond_math.h"
#include "analysis/ranking.h"
#include "db/database.h"

namespace zentar {

// The settings the values of lists 10 and 16 use.
struct RankingSettings {
  double steuer = 0;  // list 10: the tax credit on dividends in percent (STEUER)
  BondRates bonds;    // list 16: the rates of the bond yield
};

enum RankingKind : int {
  kListDayWinners = 1,
  kListWeekWinners,
  kListMomentum,
  kListRelativeStrength,
  kListVolatility,
  kListCorrelation,
  kListStochastic,
  kListAverageDistance,
  kListTbi,
  kListDividendYield,
  kListMeetings,
  kListPriceEarnings,
  kListPremiums,
  kListYearlyPremiums,
  kListLeverage,
  kListBondYields,
};
constexpr int kRankingKinds = 16;

// The answers to a list's questions.
struct RankingParams {
  PackedDate date = 0;  // lists 1-3: the date asked for; 4-9: the reference date
  int days = 0;         // lists 3-8: the window; 9: the long window
  int short_days = 0;   // list 9
  int reference = 0;    // list 6: a chosen reference (table index), 0: each its own
  RankingSettings settings;
};

// The value of list `kind` for security i (whose series must be loaded where the list needs
// prices). False when the security gets no value. Lists 11-14 give negated values.
bool RankingValue(Database& db, int kind, int i, const RankingParams& p, float& value);

// The list over the securities (table indexes, in table order), built with InsertRanked;
// lists 11-14 negated back. Loads each security's series while it is computed and releases
// those it loaded. keep_going is asked before each security with how many are done and their
// total (false ends the computation).
RankingList ComputeRankingList(
    Database& db, int kind, const std::vector<int>& securities, const RankingParams& p,
    const std::function<bool(std::size_t done, std::size_t total)>& keep_going = {});

// The line of an entry as the list box and the output file show it.
std::string RankingLine(const Database& db, int kind, const RankingEntry& e);

}  // namespace zentar
