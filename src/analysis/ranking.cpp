#include "analysis/ranking.h"

#include <algorithm>

#include "records/adjustments.h"

namespace zentar {

void InsertRanked(RankingList& list, float value, int security) {
  auto at = std::find_if(list.begin(), list.end(),
                         [value](const RankingEntry& e) { return !(e.value > value); });
  list.insert(at, RankingEntry{static_cast<uint16_t>(security), value});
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
  for (auto a = r.adjustments.rbegin(); a != r.adjustments.rend(); ++a) {
    if (a->date > LastTradingDayPacked) continue;
    if (a->date <= first.date) break;
    price -= AdjustmentAmount(*a, r);
  }
  if (!(price > 0)) return out;
  double latest = static_cast<double>(c.back().close) / r.price_factor;
  out.start_price = static_cast<float>(price);
  out.momentum = static_cast<float>((latest - price) / price * 100);
  return out;
}

}  // namespace zentar
