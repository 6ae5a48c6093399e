// One value of an indicator at an end date (ComputeIndicator), and the pieces that the
// series share with it.
#include "analysis/indicators.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/indicator_math.h"
#include "db/adjustments.h"

namespace zentar {

namespace indicator_math {

// A series the computations can use: loaded, with closes and a price factor.
bool Usable(Database& db, int i) {
  if (i < 1 || i > db.Count() || !LoadPrices(db, i)) return false;
  const SecurityRecord& r = db.Record(i);
  return !r.closes.empty() && r.price_factor != 0;
}

// Loads the reference r while s is the working security.
bool LoadReference(Database& db, int s, int r) {
  int saved = db.working_security;
  db.working_security = s;
  bool ok = r != 0 && Usable(db, r);
  db.working_security = saved;
  return ok;
}

}  // namespace indicator_math

namespace {

using namespace indicator_math;

Real PriceOf(const SecurityRecord& r, uint16_t v) {
  return static_cast<Real>(v) / r.price_factor;
}

// Last trading day up to d, stepping back by days.
DayNumber TradingDayBack(DayNumber d, long steps) {
  while (!IsTradingDay(d)) --d;
  while (steps > 0) {
    --d;
    if (IsTradingDay(d)) --steps;
  }
  return d;
}

// Index (0-based) of the close dated date, or -1.
long FindClose(const SecurityRecord& r, PackedDate date) {
  auto it = std::lower_bound(r.closes.begin(), r.closes.end(), date,
                             [](const PriceEntry& e, PackedDate d) { return e.date < d; });
  return it != r.closes.end() && it->date == date ? it - r.closes.begin() : -1;
}

int AdjustmentPositionAt(const SecurityRecord& r, PackedDate date) {
  int pos = static_cast<int>(r.adjustments.size());
  while (pos > 0 && r.adjustments[static_cast<std::size_t>(pos - 1)].date > date) --pos;
  return pos;
}

bool Momentum(const SecurityRecord& r, PackedDate end, uint16_t window, float& result,
              float override_price) {
  if (window == 0) return false;
  long k = static_cast<long>(r.closes.size());
  if (end) {
    while (k > 0 && r.closes[static_cast<std::size_t>(k - 1)].date > end) --k;
  }
  if (k == 0) return false;
  const PriceEntry& latest = r.closes[static_cast<std::size_t>(k - 1)];
  DayNumber ref_day = TradingDayBack(DayNumberFromPackedDate(latest.date), window);
  PackedDate ref_date = PackedDateFromDayNumber(ref_day);
  if (ref_day < DayNumberFromDate(1, 1, 1950)) return false;  // before any date a close can have
  long j = FindClose(r, ref_date);
  if (j < 0) return false;
  Real adjust = 0;
  int pos = AdjustmentPositionAt(r, latest.date);
  SumLaterAdjustments(r, adjust, pos, ref_date);
  Real reference = PriceOf(r, r.closes[static_cast<std::size_t>(j)].close) - adjust;
  Real p = override_price != 0 ? override_price : PriceOf(r, latest.close);
  if (reference == 0) return false;
  result = static_cast<float>(p / reference * 100 - 100);
  return true;
}

}  // namespace

void SumLaterAdjustments(const SecurityRecord& r, long double& sum, int& position,
                         PackedDate date) {
  while (position > 0 && r.adjustments[static_cast<std::size_t>(position - 1)].date > date) {
    sum += AdjustmentAmount(r.adjustments[static_cast<std::size_t>(position - 1)], r);
    --position;
  }
}

int CorrelationReference(const Database& db, int security) {
  const SecurityRecord& s = db.catalogue.Record(security);
  int r = 0;
  if ((s.type == kTypeShare || s.type == kTypeCurrency) && s.share.correlation != 0)
    r = TableIndexOfNumber(db, s.share.correlation);
  if (r == 0) r = db.catalogue.reference;
  return r >= 1 && r <= db.Count() ? r : 0;
}

bool ComputeIndicator(Database& db, int security, PackedDate end, uint16_t window,
                      IndicatorKind kind, float& result, float override_price) {
  MovingAverages none;
  return ComputeIndicator(db, security, end, window, kind, result, override_price, none);
}

namespace {

// The number of entries (closes or extended prices) dated up to end (0: all of them).
template <class Entries>
long EntriesUpTo(const Entries& entries, PackedDate end) {
  long k = static_cast<long>(entries.size());
  if (end) {
    while (k > 0 && entries[static_cast<std::size_t>(k - 1)].date > end) --k;
  }
  return k;
}

// What one computation gathers walking back over the closes of s; each kind keeps its own
// sums. `later` is the price of the close after the current one (the one the walk saw last).
struct IndicatorSums {
  const SecurityRecord& s;
  IndicatorKind kind;
  long count = 0;
  Real later = 0;
  // moving averages and volatility
  Real sum = 0, sum2 = 0;
  // relative strength
  Real gains = 0, losses = 0;
  // correlation: the reference's closes up to ref_k, its adjustments from ref_adjust_pos down
  const SecurityRecord* ref = nullptr;
  long ref_k = 0;
  int ref_adjust_pos = 0;
  Real ref_adjust = 0, later_q = 0;
  bool skip = true;
  Real sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  // stochastic: the extended prices up to ext
  Real lowest = kStochasticLowStart, highest = 0, latest = 0;
  long ext = 0;
  // moving averages: the windows not yet complete
  std::array<bool, 3> pending{};
  Real multiplier = 1;
  long largest = 0;

  IndicatorSums(const SecurityRecord& record, IndicatorKind k) : s(record), kind(k) {}
  bool AnyPending() const { return pending[0] || pending[1] || pending[2]; }
  // Every pending average whose window the n days still to go leave complete.
  void FinishAverages(MovingAverages& averages, long n) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (pending[i] && averages.windows[i] <= largest - n) {
        pending[i] = false;
        averages.results[i] = count > 0 ? static_cast<float>(multiplier * sum / count) : 0.0f;
      }
    }
  }
  void AddAverage(Real p, MovingAverages& averages, long n) {
    FinishAverages(averages, n);
    sum += p;
    ++count;
  }
  void AddRelativeStrength(Real p, bool first) {
    if (first) return;
    ++count;
    Real diff = later - p;
    if (diff < 0)
      losses -= diff;
    else
      gains += diff;
  }
  void AddVolatility(Real p, bool first) {
    if (first || !(p > 0 && later > 0)) return;
    ++count;
    Real r = std::log(later / p);
    sum += r;
    sum2 += r * r;
  }
  void AddCorrelation(PackedDate date, Real p);
  void AddStochastic(PackedDate date, Real p, Real adjust, bool first);
  bool Result(const MovingAverages& averages, float& result) const;
};

// The reference's close of the same date, if it has one; the first pair of prices only
// starts the changes.
void IndicatorSums::AddCorrelation(PackedDate date, Real p) {
  while (ref_k > 0 && ref->closes[static_cast<std::size_t>(ref_k - 1)].date > date) --ref_k;
  if (!(ref_k > 0 && ref->closes[static_cast<std::size_t>(ref_k - 1)].date == date)) return;
  SumLaterAdjustments(*ref, ref_adjust, ref_adjust_pos, date);
  Real q = PriceOf(*ref, ref->closes[static_cast<std::size_t>(ref_k - 1)].close) - ref_adjust;
  if (p > 0 && q > 0) {
    if (skip) {
      skip = false;
    } else {
      Real a = (later - p) / p, b = (later_q - q) / q;
      sa += a;
      sb += b;
      saa += a * a;
      sbb += b * b;
      sab += a * b;
      ++count;
    }
  }
  later_q = q;
}

// The range of the closes, widened by the lows and highs of the same dates.
void IndicatorSums::AddStochastic(PackedDate date, Real p, Real adjust, bool first) {
  if (p == 0) return;
  ++count;
  if (first) latest = p;
  while (ext > 0 && s.extended[static_cast<std::size_t>(ext - 1)].date > date) --ext;
  if (ext > 0 && s.extended[static_cast<std::size_t>(ext - 1)].date == date) {
    const ExtendedPriceEntry& x = s.extended[static_cast<std::size_t>(ext - 1)];
    if (x.low != 0) lowest = std::min(lowest, PriceOf(s, x.low) - adjust);
    if (x.high != 0) highest = std::max(highest, PriceOf(s, x.high) - adjust);
  }
  highest = std::max(highest, p);
  lowest = std::min(lowest, p);
}

bool IndicatorSums::Result(const MovingAverages& averages, float& result) const {
  bool needs_two = kind == kIndicatorVolatility || kind == kIndicatorCorrelation;
  if (!(count > 1 || (count == 1 && !needs_two))) return false;
  switch (kind) {
    case kIndicatorDistance:
      return DistanceOf(averages.results, result);
    case kIndicatorRelativeStrength:
      result = static_cast<float>(RelativeStrengthOf(gains, losses));
      break;
    case kIndicatorVolatility:
      result = static_cast<float>(VolatilityOf(1 / static_cast<Real>(count - 1), sum, sum2));
      break;
    case kIndicatorCorrelation:
      result =
          static_cast<float>(CorrelationOf(1 / static_cast<Real>(count), sa, sb, saa, sbb, sab));
      break;
    case kIndicatorStochastic:
      if (highest != lowest)
        result = static_cast<float>((latest - lowest) * 100 / (highest - lowest));
      break;
    default:
      break;
  }
  return true;
}

// The reference of a correlation, its closes up to the security's k; without one there are
// no closes to walk (k becomes 0).
void SetUpCorrelation(IndicatorSums& sums, Database& db, int security, long& k) {
  int r = CorrelationReference(db, security);
  if (!LoadReference(db, security, r)) {
    k = 0;
  } else if (k > 0) {
    sums.ref = &db.Record(r);
    sums.ref_adjust_pos =
        AdjustmentPositionAt(*sums.ref, sums.s.closes[static_cast<std::size_t>(k - 1)].date);
    sums.ref_k = static_cast<long>(sums.ref->closes.size());
  }
}

// The moving averages walk as far as the longest of their windows; returns its length.
long SetUpAverages(IndicatorSums& sums, const MovingAverages& averages) {
  for (uint16_t w : averages.windows) sums.largest = std::max<long>(sums.largest, w);
  sums.pending.fill(true);
  if (sums.s.type == kTypeBond) sums.multiplier = 100;
  return sums.largest;
}

}  // namespace

bool ComputeIndicator(Database& db, int security, PackedDate end, uint16_t window,
                      IndicatorKind kind, float& result, float override_price,
                      MovingAverages& averages) {
  const bool with_averages = kind == kIndicatorAverages || kind == kIndicatorDistance;
  if (with_averages) averages.results.fill(0);
  if (!Usable(db, security)) return false;
  if (kind == kIndicatorMomentum)
    return Momentum(db.Record(security), end, window, result, override_price);
  const SecurityRecord& s = db.Record(security);

  long k = EntriesUpTo(s.closes, end);
  long n = window;
  IndicatorSums sums(s, kind);
  if (kind == kIndicatorCorrelation) SetUpCorrelation(sums, db, security, k);
  if (with_averages) n = SetUpAverages(sums, averages);
  sums.ext = EntriesUpTo(s.extended, end);

  bool first = true;
  Real adjust = 0;
  int adjust_pos = 0;
  DayNumber previous_day = 0;
  while (k > 0 && (n > 0 || sums.AnyPending())) {
    const PriceEntry& e = s.closes[static_cast<std::size_t>(k - 1)];
    DayNumber d = DayNumberFromPackedDate(e.date);
    DayNumber from = first ? (end ? DayNumberFromPackedDate(end) : d) : previous_day - 1;
    if (first) {
      adjust = 0;
      adjust_pos = AdjustmentPositionAt(s, e.date);
    }
    for (DayNumber t = from; t > d && n > 0; --t) {
      if (IsTradingDay(t)) --n;
    }
    SumLaterAdjustments(s, adjust, adjust_pos, e.date);
    if (n <= 0 && !sums.AnyPending()) break;
    Real p =
        (first && override_price != 0 ? static_cast<Real>(override_price) : PriceOf(s, e.close)) -
        adjust;
    switch (kind) {
      case kIndicatorAverages:
      case kIndicatorDistance:
        sums.AddAverage(p, averages, n);
        break;
      case kIndicatorRelativeStrength:
        sums.AddRelativeStrength(p, first);
        break;
      case kIndicatorVolatility:
        sums.AddVolatility(p, first);
        break;
      case kIndicatorCorrelation:
        sums.AddCorrelation(e.date, p);
        break;
      case kIndicatorStochastic:
        sums.AddStochastic(e.date, p, adjust, first);
        break;
      case kIndicatorMomentum:
        break;
    }
    sums.later = p;
    first = false;
    previous_day = d;
    --n;
    --k;
  }
  // an average whose window ends with the first close is complete too
  if (with_averages) sums.FinishAverages(averages, n);

  if (n > 0) return false;
  return sums.Result(averages, result);
}

}  // namespace zentar
