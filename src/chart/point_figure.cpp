/*
 * Turns prices into two kinds of derived chart data and lends a derived series to a security's
 * record for drawing. PointFigureBox picks a box size, with which PointFigureColumns folds dated
 * values into rising and falling columns. AdvanceDeclineLine instead fills a series of price
 * entries, the form SwapInSeries puts in place of a record's closes. What SwapInSeries returns
 * holds the real prices and must be kept for RestoreSeries.
 */
#include "chart/point_figure.h"

#include <algorithm>
#include <cmath>

namespace zentar {

// An average of 5 gives 5 hundredths, 50 gives 5 tenths, and 250 gives 2.5, cut to 2 whole units.
PfBox PointFigureBox(double average) {
  PfBox b;
  double box = average / 100;
  b.units = box < 0.1 ? 100 : box >= 1 ? 1 : 10;
  // a little slack, so that 5 / 100 * 100 gives 5 and not 4.999..
  b.box = static_cast<int>(std::trunc(box * b.units + 1e-9));
  if (b.box < 1) b.box = 1;
  return b;
}

PfChart PointFigureColumns(const std::vector<PfPrice>& values, PfBox box, int reversal) {
  PfChart c;
  c.box = box;
  if (values.empty() || box.box <= 0) return c;
  const double s = box.units, b = box.box;
  const PfPrice& first = values.front();
  int direction = -1;
  for (const PfPrice& p : values)
    if (p.value != first.value) {
      direction = p.value > first.value ? 1 : -1;
      break;
    }
  // The base lies one box behind the first value: rising from 50 with box 1 and units 1, it is 49
  // with count 1, so the column ends at 50.
  c.columns.push_back(
      {first.date, static_cast<int>(std::trunc(first.value * s - direction * b)), direction});
  for (std::size_t i = 1; i < values.size(); ++i) {
    PfColumn& col = c.columns.back();
    double end = col.base + static_cast<double>(col.count) * b;
    int u = static_cast<int>(std::trunc((values[i].value * s - end) / b));
    bool opposite = (u > 0 && col.count < 0) || (u < 0 && col.count > 0);
    // An opposite move shorter than the reversal is dropped and the column's end stays. With
    // reversal 3, box 1 and a rising column ending at 55, a value of 53 changes nothing; 52 opens
    // a column with base 55 and count -3.
    if (opposite && std::abs(u) >= reversal)
      c.columns.push_back({values[i].date, static_cast<int>(std::lround(end)), u});
    else if (!opposite)
      col.count += u;
  }
  c.last = values.back().value;
  return c;
}

AdLineResult AdvanceDeclineLine(Database& db, const std::vector<int>& securities, PackedDate start,
                                PackedDate end, std::vector<PriceEntry>& series) {
  series.clear();
  if (!start || !end || start > end) return AdLineResult::kTooShort;
  DayNumber first = DayNumberFromPackedDate(start), last = DayNumberFromPackedDate(end);
  while (first <= last && !IsTradingDay(first)) ++first;
  while (last >= first && !IsTradingDay(last)) --last;
  std::vector<DayNumber> days;
  for (DayNumber d = first; d <= last; ++d)
    if (IsTradingDay(d)) {
      if (days.size() >= static_cast<std::size_t>(kMaxAdLineDays)) return AdLineResult::kTooLong;
      days.push_back(d);
    }
  if (days.size() < 2) return AdLineResult::kTooShort;
  std::vector<long> counter(days.size(), 0);
  for (int i : securities) {
    if (i < 1 || i > db.Count()) continue;
    bool was_loaded = db.Record(i).series_loaded;
    if (!was_loaded && !LoadPrices(db, i)) continue;
    const std::vector<PriceEntry>& c = db.Record(i).closes;
    for (std::size_t k = 1; k < c.size(); ++k) {
      DayNumber d = DayNumberFromPackedDate(c[k].date);
      // The first trading day keeps 0 as the starting level, so a change dated on it is left out.
      if (d <= days.front() || d > days.back()) continue;
      auto at = std::lower_bound(days.begin(), days.end(), d);
      if (at == days.end() || *at != d) continue;  // not a trading day: counts nowhere
      long& n = counter[static_cast<std::size_t>(at - days.begin())];
      if (c[k].close > c[k - 1].close) ++n;
      if (c[k].close < c[k - 1].close) --n;
    }
    // Only series loaded here are released, and a modified record keeps its entries.
    if (!was_loaded && !db.Record(i).modified) UnloadPrices(db, i);
  }
  long sum = 0, greatest = 0, least = 0;
  for (long& n : counter) {
    sum += n;
    n = sum;
    greatest = std::max(greatest, sum);
    least = std::min(least, sum);
  }
  // The widest spread let through, 65000, plus the lift of 10 still fits 16 bits. With a least sum
  // of -3, a sum of 0 is stored as 13.
  if (greatest - least >= 65001) return AdLineResult::kTooLong;
  series.reserve(days.size());
  for (std::size_t k = 0; k < days.size(); ++k)
    series.push_back(
        {PackedDateFromDayNumber(days[k]), static_cast<uint16_t>(counter[k] + 10 - least)});
  return AdLineResult::kOk;
}

SwappedSeries SwapInSeries(Database& db, int security, std::vector<PriceEntry> series,
                           uint16_t price_factor) {
  SecurityRecord& r = db.Record(security);
  SwappedSeries saved;
  saved.security = security;
  saved.closes = std::move(r.closes);
  saved.extended = std::move(r.extended);
  saved.adjustments = std::move(r.adjustments);
  saved.price_factor = r.price_factor;
  saved.type = r.type;
  saved.series_loaded = r.series_loaded;
  r.closes = std::move(series);
  r.extended.clear();
  r.adjustments.clear();
  r.price_factor = price_factor;
  r.type = kTypeShare;
  r.series_loaded = true;
  return saved;
}

// Moves the vectors out of saved, so it can be used once per swap.
void RestoreSeries(Database& db, SwappedSeries& saved) {
  SecurityRecord& r = db.Record(saved.security);
  r.closes = std::move(saved.closes);
  r.extended = std::move(saved.extended);
  r.adjustments = std::move(saved.adjustments);
  r.price_factor = saved.price_factor;
  r.type = saved.type;
  r.series_loaded = saved.series_loaded;
}

}  // namespace zentar
