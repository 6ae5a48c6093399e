// The arithmetic of the key figures (key_figure_math.h).
#include "analysis/key_figure_math.h"

#include <algorithm>

#include "analysis/ranking.h"
#include "calendar/calendar.h"
#include "db/adjustments.h"

namespace zentar {

// Works out the numbers behind the key figures from a security's record and its stored closes. The
// dividend search runs from the newest adjustment backwards and stops at the first dividend, so
// its amount and meeting belong to the same entry. The indicator helpers pass end date 0 and the
// caller's price to ComputeIndicator, which puts that price in place of the latest close. The
// percentage functions divide without checking, so callers must rule out a zero price or base
// first.
DividendFigures LastDividendOf(const SecurityRecord& r) {
  DividendFigures out;
  for (auto a = r.adjustments.rbegin(); a != r.adjustments.rend(); ++a) {
    if ((a->flags & 7) != kAdjustDividend) continue;
    out.amount = static_cast<float>(AdjustmentAmount(*a, r));
    CalendarDate d = UnpackDate(a->date);
    if (!(d.day == 1 && d.month == 1)) {
      DayNumber h = DayNumberFromPackedDate(a->date) - 1;
      while (!IsTradingDay(h)) --h;
      out.meeting = PackedDateFromDayNumber(h);
    }
    break;
  }
  return out;
}

float NetDividendYield(float dividend, float price) {
  return dividend / price * 100;
}

float GrossDividendYield(float dividend, float price, float steuer) {
  return (steuer / 100 + 1) * dividend / price * 100;
}

float PercentFrom(float from, float to) {
  return (to - from) / from * 100;
}

int KeyFigureReference(const Database& db, int i) {
  const SecurityRecord& r = db.catalogue.Record(i);
  int own = TableIndexOfNumber(db, r.share.correlation);
  return own ? own : db.catalogue.reference;
}

bool IndicatorAtLatest(Database& db, int i, int window, IndicatorKind kind, float price,
                       float& value) {
  return window > 0 &&
         ComputeIndicator(db, i, 0, static_cast<uint16_t>(window), kind, value, price);
}

// Negative windows become 0 before the cast, which would otherwise wrap them to large values. The
// return value can be ignored: ComputeIndicator zeroes the results first and keeps a short average
// even when a longer window lacks closes.
std::array<float, 3> AveragesAtLatest(Database& db, int i, const std::array<int, 3>& windows,
                                      float price) {
  MovingAverages averages{{static_cast<uint16_t>(std::max(windows[0], 0)),
                           static_cast<uint16_t>(std::max(windows[1], 0)),
                           static_cast<uint16_t>(std::max(windows[2], 0))}};
  float unused = 0;
  ComputeIndicator(db, i, 0, 0, kIndicatorAverages, unused, price, averages);
  return averages.results;
}

float MomentumStartPrice(const Database& db, int i, int days, PackedDate last) {
  DayNumber d = DayNumberFromPackedDate(last);
  for (int counted = 0; counted < days;)
    if (IsTradingDay(--d)) ++counted;
  return Momentum(db, i, PackedDateFromDayNumber(d), last).start_price;
}

}  // namespace zentar
