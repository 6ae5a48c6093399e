// The two special chart kinds: point-and-figure columns of one security, and the
// advance-decline line of a set of securities.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "db/database.h"

namespace zentar {

// The box of a point-and-figure chart: box units per box and units per price unit (1, 10 or
// 100); the box in price is their quotient.
struct PfBox {
  int box = 0;
  int units = 1;
  double Size() const { return units ? static_cast<double>(box) / units : 0; }
};

// One column: the date of the price that opened it, its base level in box units and its box
// count (positive: a rising column of "x", negative: a falling one of "o").
struct PfColumn {
  PackedDate date = 0;
  int base = 0;
  int count = 0;
  bool operator==(const PfColumn&) const = default;
};

struct PfPrice {
  PackedDate date = 0;
  double value = 0;
};

struct PfChart {
  PfBox box;
  std::vector<PfColumn> columns;
  double last = 0;  // the last value, for the right-edge label
};

// The box for an average price: one percent of it, counted in hundredths when that is below
// 0.1, in tenths below 1, else in whole units. At least one unit (an average below one unit
// in hundredths would give none, and so no columns).
PfBox PointFigureBox(double average);

// The columns of the values of the period (in date order), with the box of the average price
// and the number of boxes a reversal needs (P&FBOX).
PfChart PointFigureColumns(const std::vector<PfPrice>& values, PfBox box, int reversal);

// The advance-decline line: one value per trading day of the period, the running sum of the
// day's rising minus falling securities, lifted so that its lowest point is 10.
enum class AdLineResult { kOk, kTooLong, kTooShort };
constexpr int kMaxAdLineDays = 16000;
// The securities' close entries are loaded for the count and released again when they were
// not loaded before.
AdLineResult AdvanceDeclineLine(Database& db, const std::vector<int>& securities, PackedDate start,
                                PackedDate end, std::vector<PriceEntry>& series);

// A derived series in the place of a security's prices while it is charted: closes, price
// factor and type replaced, adjustments and extended entries taken away; all put back by
// RestoreSeries.
struct SwappedSeries {
  int security = 0;
  std::vector<PriceEntry> closes;
  std::vector<ExtendedPriceEntry> extended;
  std::vector<AdjustmentEntry> adjustments;
  uint16_t price_factor = 0;
  SecurityType type = kTypeShare;
  bool series_loaded = false;
};
SwappedSeries SwapInSeries(Database& db, int security, std::vector<PriceEntry> series,
                           uint16_t price_factor);
void RestoreSeries(Database& db, SwappedSeries& saved);

}  // namespace zentar
