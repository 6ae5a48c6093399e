/*
 * Computes percentage changes from a security's stored closes and inserts the results into sorted
 * lists. The change functions find closes by binary search, so the closes must stand in ascending
 * date order. Where a gap would compare the wrong days they insist on an exact date and give no
 * value otherwise. Only the momentum corrects its older price for adjustments.
 */
#include "analysis/ranking.h"

#include <algorithm>

#include "db/adjustments.h"

namespace zentar {

void InsertRanked(RankingList& list, float value, int security) {
  auto at = std::find_if(list.begin(), list.end(),
                         [value](const RankingEntry& e) { return !(e.value > value); });
  list.insert(at, RankingEntry{static_cast<uint16_t>(security), value});
}

namespace {

// The latest trading day on or before day d.
DayNumber TradingDayOnOrBefore(DayNumber d) {
  while (!IsTradingDay(d)) --d;
  return d;
}

// The index of the last close dated on or before d, or -1.
long LastOnOrBefore(const std::vector<PriceEntry>& c, std::size_t end, PackedDate d) {
  // The search ends one past the match, so subtracting 1 gives the match itself, or -1 when each
  // close searched is later than d.
  auto it = std::upper_bound(c.begin(), c.begin() + static_cast<long>(end), d,
                             [](PackedDate x, const PriceEntry& e) { return x < e.date; });
  return static_cast<long>(it - c.begin()) - 1;
}

float Change(uint16_t now, uint16_t before) {
  // before must not be 0, which both callers check. From 200 to 190 the result is -10 / 200 * 100
  // = -5.
  int32_t diff = static_cast<int32_t>(now) - static_cast<int32_t>(before);
  return static_cast<float>(static_cast<double>(diff) / before * 100);
}

}  // namespace

bool DayChange(const Database& db, int i, PackedDate d, float& value) {
  const auto& c = db.catalogue.Record(i).closes;
  if (c.size() < 2) return false;
  PackedDate p = PackedDateFromDayNumber(TradingDayOnOrBefore(DayNumberFromPackedDate(d) - 1));
  long k = LastOnOrBefore(c, c.size(), d);
  if (k < 1 || c[static_cast<std::size_t>(k)].date != d) return false;
  const PriceEntry& before = c[static_cast<std::size_t>(k - 1)];
  if (before.date != p || before.close == 0) return false;  // no base to compare with
  value = Change(c[static_cast<std::size_t>(k)].close, before.close);
  return true;
}

bool WeekChange(const Database& db, int i, PackedDate d, float& value) {
  const auto& c = db.catalogue.Record(i).closes;
  if (c.size() < 2) return false;
  DayNumber day = DayNumberFromPackedDate(d);
  // Monday counts as 0 here: for a Wednesday (2) the Friday is day - 2 + 4, two days on.
  PackedDate q = PackedDateFromDayNumber(day - WeekdayOf(day) + 4);  // the Friday of that week
  PackedDate e = PackedDateFromDayNumber(TradingDayOnOrBefore(day - WeekdayOf(day) + 4 - 7));
  long k = LastOnOrBefore(c, c.size(), q);
  // A last close dated on or before e belongs to an earlier week, so the week of d has none.
  if (k < 1 || c[static_cast<std::size_t>(k)].date <= e) return false;
  long j = LastOnOrBefore(c, static_cast<std::size_t>(k), e);
  if (j < 0 || c[static_cast<std::size_t>(j)].date != e ||
      c[static_cast<std::size_t>(j)].close == 0)
    return false;
  value = Change(c[static_cast<std::size_t>(k)].close, c[static_cast<std::size_t>(j)].close);
  return true;
}

MomentumResult Momentum(const Database& db, int i, PackedDate start, PackedDate end) {
  MomentumResult out;
  const SecurityRecord& r = db.catalogue.Record(i);
  const auto& c = r.closes;
  if (c.empty() || r.price_factor == 0) return out;
  // the last close on or before end, which must be dated end
  auto after_end = std::upper_bound(c.begin(), c.end(), end,
                                    [](PackedDate d, const PriceEntry& e) { return d < e.date; });
  if (after_end == c.begin() || std::prev(after_end)->date != end) return out;
  // from there down, the last close on or before start, at most a day before it
  auto after_start = std::upper_bound(c.begin(), after_end, start,
                                      [](PackedDate d, const PriceEntry& e) { return d < e.date; });
  if (after_start == c.begin()) return out;
  const PriceEntry& first = *std::prev(after_start);
  if (DayNumberFromPackedDate(first.date) <= DayNumberFromPackedDate(start) - 2) return out;
  double price = static_cast<double>(first.close) / r.price_factor;
  // Walks from the newest adjustment back and stops at the first one not later than the start
  // close, which relies on ascending dates.
  for (auto a = r.adjustments.rbegin(); a != r.adjustments.rend(); ++a) {
    if (a->date > LastTradingDayPacked) continue;
    if (a->date <= first.date) break;
    price -= AdjustmentAmount(*a, r);
  }
  // Adjustments can use up the whole start price; start_price then stays 0.
  if (!(price > 0)) return out;
  // A start close of 50 lowered by an adjustment of 2 and a latest close of 60 give (60 - 48) / 48
  // * 100 = 25.
  double latest = static_cast<double>(c.back().close) / r.price_factor;
  out.start_price = static_cast<float>(price);
  out.momentum = static_cast<float>((latest - price) / price * 100);
  return out;
}

}  // namespace zentar
