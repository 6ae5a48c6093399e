#include "analysis/indicators.h"

#include <algorithm>
#include <cmath>

#include "records/adjustments.h"

namespace zentar {

std::array<uint16_t, 3> AverageWindows{};
std::array<float, 3> AverageResults{};

namespace {

using Real = long double;  // sums keep a 64-bit mantissa

constexpr Real kSqrtTradingYear = 15.8113883L;  // square root of 250 trading days
constexpr Real kStochasticLowStart = 90000000000.0L;

Real PriceOf(const SecurityRecord& r, uint16_t v) {
  return static_cast<Real>(v) / r.price_factor;
}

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

Real VolatilityOf(long count, Real sum, Real sum2) {
  Real m = static_cast<Real>(count - 1);
  Real variance = sum2 / m - (sum / m) * (sum / m);
  return variance > 0 ? std::sqrt(variance) * kSqrtTradingYear * 100 : 0;
}

Real CorrelationOf(long count, Real sa, Real sb, Real saa, Real sbb, Real sab) {
  Real n = static_cast<Real>(count);
  Real va = saa / n - (sa / n) * (sa / n), vb = sbb / n - (sb / n) * (sb / n);
  if (!(va > 0 && vb > 0)) return 0;
  return (sab / n - (sa / n) * (sb / n)) / std::sqrt(va) / std::sqrt(vb);
}

Real RelativeStrengthOf(Real gains, Real losses) {
  return gains + losses == 0 ? 0 : gains / (gains + losses) * 100;
}

bool DistanceOf(const std::array<float, 3>& averages, float& result) {
  if (averages[0] == 0 || averages[1] == 0) return false;
  result = static_cast<float>((static_cast<Real>(averages[1]) - averages[0]) / averages[0] * 100);
  return true;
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
  if (kind == kIndicatorAverages || kind == kIndicatorDistance) AverageResults.fill(0);
  if (!Usable(db, security)) return false;
  if (kind == kIndicatorMomentum)
    return Momentum(db.Record(security), end, window, result, override_price);
  const SecurityRecord& s = db.Record(security);

  long k = static_cast<long>(s.closes.size());
  if (end) {
    while (k > 0 && s.closes[static_cast<std::size_t>(k - 1)].date > end) --k;
  }
  long n = window;

  // the reference of a correlation
  const SecurityRecord* ref = nullptr;
  long ref_k = 0;
  int ref_adjust_pos = 0;
  Real ref_adjust = 0, later_q = 0;
  bool skip = true;
  if (kind == kIndicatorCorrelation) {
    int r = CorrelationReference(db, security);
    if (!LoadReference(db, security, r)) {
      k = 0;
    } else if (k > 0) {
      ref = &db.Record(r);
      ref_adjust_pos = AdjustmentPositionAt(*ref, s.closes[static_cast<std::size_t>(k - 1)].date);
      ref_k = static_cast<long>(ref->closes.size());
    }
  }

  // moving averages
  std::array<bool, 3> pending{};
  Real multiplier = 1;
  long largest = 0;
  if (kind == kIndicatorAverages || kind == kIndicatorDistance) {
    for (uint16_t w : AverageWindows) largest = std::max<long>(largest, w);
    n = largest;
    pending.fill(true);
    if (s.type == kTypeBond) multiplier = 100;
  }
  auto any_pending = [&] { return pending[0] || pending[1] || pending[2]; };
  Real sum = 0, sum2 = 0, gains = 0, losses = 0;
  Real sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  long count = 0;
  auto finish_averages = [&] {
    for (std::size_t i = 0; i < 3; ++i) {
      if (pending[i] && AverageWindows[i] <= largest - n) {
        pending[i] = false;
        AverageResults[i] = count > 0 ? static_cast<float>(multiplier * sum / count) : 0.0f;
      }
    }
  };

  // stochastic
  Real lowest = kStochasticLowStart, highest = 0, latest = 0;
  long ext = static_cast<long>(s.extended.size());
  if (end) {
    while (ext > 0 && s.extended[static_cast<std::size_t>(ext - 1)].date > end) --ext;
  }

  bool first = true;
  Real adjust = 0, later = 0;
  int adjust_pos = 0;
  DayNumber previous_day = 0;
  while (k > 0 && (n > 0 || any_pending())) {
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
    if (n <= 0 && !any_pending()) break;
    Real p =
        (first && override_price != 0 ? static_cast<Real>(override_price) : PriceOf(s, e.close)) -
        adjust;
    switch (kind) {
      case kIndicatorAverages:
      case kIndicatorDistance:
        finish_averages();
        sum += p;
        ++count;
        break;
      case kIndicatorRelativeStrength:
        if (!first) {
          ++count;
          Real diff = later - p;
          if (diff < 0)
            losses -= diff;
          else
            gains += diff;
        }
        break;
      case kIndicatorVolatility:
        if (!first && p > 0 && later > 0) {
          ++count;
          Real r = std::log(later / p);
          sum += r;
          sum2 += r * r;
        }
        break;
      case kIndicatorCorrelation:
        while (ref_k > 0 && ref->closes[static_cast<std::size_t>(ref_k - 1)].date > e.date) --ref_k;
        if (ref_k > 0 && ref->closes[static_cast<std::size_t>(ref_k - 1)].date == e.date) {
          SumLaterAdjustments(*ref, ref_adjust, ref_adjust_pos, e.date);
          Real q =
              PriceOf(*ref, ref->closes[static_cast<std::size_t>(ref_k - 1)].close) - ref_adjust;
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
        break;
      case kIndicatorStochastic:
        if (p != 0) {
          ++count;
          if (first) latest = p;
          while (ext > 0 && s.extended[static_cast<std::size_t>(ext - 1)].date > e.date) --ext;
          if (ext > 0 && s.extended[static_cast<std::size_t>(ext - 1)].date == e.date) {
            const ExtendedPriceEntry& x = s.extended[static_cast<std::size_t>(ext - 1)];
            if (x.low != 0) lowest = std::min(lowest, PriceOf(s, x.low) - adjust);
            if (x.high != 0) highest = std::max(highest, PriceOf(s, x.high) - adjust);
          }
          highest = std::max(highest, p);
          lowest = std::min(lowest, p);
        }
        break;
      case kIndicatorMomentum:
        break;
    }
    later = p;
    first = false;
    previous_day = d;
    --n;
    --k;
  }
  // an average whose window ends with the first close is complete too
  if (kind == kIndicatorAverages || kind == kIndicatorDistance) finish_averages();

  if (n > 0) return false;
  bool needs_two = kind == kIndicatorVolatility || kind == kIndicatorCorrelation;
  if (!(count > 1 || (count == 1 && !needs_two))) return false;
  switch (kind) {
    case kIndicatorDistance:
      return DistanceOf(AverageResults, result);
    case kIndicatorRelativeStrength:
      result = static_cast<float>(RelativeStrengthOf(gains, losses));
      break;
    case kIndicatorVolatility:
      result = static_cast<float>(VolatilityOf(count, sum, sum2));
      break;
    case kIndicatorCorrelation:
      result = static_cast<float>(CorrelationOf(count, sa, sb, saa, sbb, sab));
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

// ---- Series: one pass with sliding windows ------------------------------------------------
//
// The close j adjusted for an end date whose latest close is k is close_j - (cum_k - cum_j),
// with cum the adjustments dated on or before a close; so it is u_j - c with u_j = close_j +
// cum_j and c = cum_k. Averages and relative strength slide on u; volatility, correlation and
// the stochastic's choice of closes depend on c and are built anew when c changes (when the
// end date passes an adjustment).

namespace {

// Trading days counted from 1.1.1950 to every day a packed date can hold.
class TradingDayCount {
 public:
  TradingDayCount() {
    first_ = DayNumberFromDate(1, 1, 1950) - 1;
    DayNumber last = DayNumberFromDate(31, 12, 2077);
    count_.resize(static_cast<std::size_t>(last - first_ + 1));
    int32_t c = 0;
    for (DayNumber d = first_; d <= last; ++d) {
      if (d > first_ && IsTradingDay(d)) ++c;
      count_[static_cast<std::size_t>(d - first_)] = c;
    }
  }
  // Trading days up to and including d.
  long At(DayNumber d) const {
    d = std::clamp(d, first_, first_ + static_cast<DayNumber>(count_.size()) - 1);
    return count_[static_cast<std::size_t>(d - first_)];
  }

 private:
  DayNumber first_;
  std::vector<int32_t> count_;
};

const TradingDayCount& TradingDays() {
  static const TradingDayCount table;
  return table;
}

// Amounts of the adjustments dated on or before each close.
void CumulativeAdjustments(const SecurityRecord& r, std::vector<Real>& cum) {
  cum.resize(r.closes.size());
  Real sum = 0;
  std::size_t a = 0;
  for (std::size_t j = 0; j < r.closes.size(); ++j) {
    while (a < r.adjustments.size() && r.adjustments[a].date <= r.closes[j].date)
      sum += AdjustmentAmount(r.adjustments[a++], r);
    cum[j] = sum;
  }
}

struct Series {
  const SecurityRecord* r = nullptr;
  std::vector<DayNumber> day;
  std::vector<Real> u, cum;
  std::vector<long> slot;     // how many days of a window reach back to the close (1 for the first)
  std::vector<long> ordinal;  // trading-day count at the close's day
  std::vector<bool> trading;  // the close's day is a trading day

  // The vectors keep their room from one security to the next: a series over thousands of
  // days for every security of a list would otherwise give its memory back and take it anew
  // each time, which costs more than the computation.
  void Load(const SecurityRecord& rec) {
    r = &rec;
    const TradingDayCount& t = TradingDays();
    std::size_t n = rec.closes.size();
    day.resize(n);
    u.resize(n);
    slot.resize(n);
    ordinal.resize(n);
    trading.resize(n);
    CumulativeAdjustments(rec, cum);
    long on_trading_days = 0;
    for (std::size_t j = 0; j < n; ++j) {
      day[j] = DayNumberFromPackedDate(rec.closes[j].date);
      u[j] = PriceOf(rec, rec.closes[j].close) + cum[j];
      ordinal[j] = t.At(day[j]);
      trading[j] = IsTradingDay(day[j]);
      if (trading[j]) ++on_trading_days;
      long trading = ordinal[j] - t.At(day[0] - 1);
      slot[j] = static_cast<long>(j) + 1 + trading - on_trading_days;
    }
  }
  std::size_t Size() const { return day.size(); }
};

// Sums that can drop to exactly 0: the count of non-zero terms says when.
struct SlidingSums {
  Real s[5] = {0, 0, 0, 0, 0};
  long count = 0, nonzero = 0;
  void Add(const Real* v, int k, int sign) {
    bool any = false;
    for (int i = 0; i < k; ++i) {
      s[i] += sign * v[i];
      any |= v[i] != 0;
    }
    count += sign;
    nonzero += any ? sign : 0;
    if (nonzero == 0)
      for (Real& x : s) x = 0;
  }
};

// A range [lo, hi) of indexes that only moves forward: each index enters and leaves once.
struct Slider {
  long lo = 0, hi = 0;
  template <class Add, class Remove>
  void Move(long new_lo, long new_hi, Add add, Remove remove) {
    while (lo < new_lo && lo < hi) remove(lo++);
    lo = std::max(lo, new_lo);
    hi = std::max(hi, lo);
    while (hi < new_hi) add(hi++);
  }
};

// Indexes in rising order; the front drops those that left the window.
struct MonotonicQueue {
  std::vector<long> items;
  std::size_t head = 0;
  bool Empty() const { return head == items.size(); }
  std::size_t Front() const { return static_cast<std::size_t>(items[head]); }
  std::size_t Back() const { return static_cast<std::size_t>(items.back()); }
  void Push(long j) { items.push_back(j); }
  void PopBack() { items.pop_back(); }
  void DropBefore(long lo) {
    while (!Empty() && items[head] < lo) ++head;
  }
  void Clear() {
    items.clear();
    head = 0;
  }
};

// Room for a series computation, kept from call to call.
struct Scratch {
  Series own, ref;
  std::vector<long> ref_index, next_match;
  std::vector<Real> high, low;
  MonotonicQueue highs, lows;
};

Scratch& Workspace() {
  static Scratch scratch;
  return scratch;
}

class SeriesComputer {
 public:
  SeriesComputer(const Series& s, const Series* ref, IndicatorKind kind, long window,
                 Scratch& scratch)
      : s_(s),
        ref_(ref),
        kind_(kind),
        n_(window),
        ref_index_(scratch.ref_index),
        next_match_(scratch.next_match),
        high_(scratch.high),
        low_(scratch.low),
        highs_(scratch.highs),
        lows_(scratch.lows) {
    highs_.Clear();
    lows_.Clear();
    if (kind_ == kIndicatorAverages) windows_ = {window, 0, 0};
    if (kind_ == kIndicatorDistance)
      for (std::size_t i = 0; i < 3; ++i) windows_[i] = AverageWindows[i];
    if (kind_ == kIndicatorAverages || kind_ == kIndicatorDistance)
      n_ = std::max({windows_[0], windows_[1], windows_[2]});
    if (s.r->type == kTypeBond) multiplier_ = 100;
    if (ref_) MatchReference();
    if (kind_ == kIndicatorStochastic) MatchExtended();
  }

  // The value with the day d as end date; false when there is none. Days come in order.
  bool ValueAt(DayNumber d, float& result) {
    while (k_ + 1 < static_cast<long>(s_.Size()) && s_.day[static_cast<std::size_t>(k_ + 1)] <= d)
      ++k_;
    if (k_ < 0) return false;
    if (kind_ == kIndicatorMomentum) return Momentum(result);
    long slots = s_.slot[K()] + TradingDays().At(d) - s_.ordinal[K()];
    if (n_ <= 0 || slots < n_) return false;
    Real c = s_.cum[K()];
    Real c_ref = ref_ ? RefAdjustmentsUpTo(s_.r->closes[K()].date) : 0;
    bool rebuild = !built_ || c != c_ || c_ref != c_ref_;
    c_ = c;
    c_ref_ = c_ref;
    built_ = true;
    switch (kind_) {
      case kIndicatorAverages:
      case kIndicatorDistance:
        return Averages(slots, result);
      case kIndicatorRelativeStrength:
        return RelativeStrength(slots, result);
      case kIndicatorVolatility:
        return Volatility(slots, rebuild, result);
      case kIndicatorCorrelation:
        return Correlation(slots, rebuild, result);
      case kIndicatorStochastic:
        return Stochastic(slots, rebuild, result);
      case kIndicatorMomentum:
        break;
    }
    return false;
  }

  // The latest close up to the day of the last ValueAt that gave a value.
  std::size_t Latest() const { return K(); }

 private:
  std::size_t K() const { return static_cast<std::size_t>(k_); }
  // The first close inside a window of w days whose latest day is day number `slots`.
  long FirstInWindow(long& lo, long slots, long w) const {
    while (lo <= k_ && s_.slot[static_cast<std::size_t>(lo)] <= slots - w) ++lo;
    return lo;
  }
  Real U(long j) const { return s_.u[static_cast<std::size_t>(j)]; }
  Real P(long j) const { return U(j) - c_; }
  void Restart(long lo) {
    sums_ = SlidingSums{};
    range_ = Slider{lo, lo};
  }

  bool Averages(long slots, float& result) {
    std::array<float, 3> averages{};
    for (std::size_t i = 0; i < 3; ++i) {
      Average& a = averages_[i];
      long lo = FirstInWindow(a.first, slots, windows_[i]);
      auto add = [&](long j) {
        Real v = U(j);
        a.sums.Add(&v, 1, +1);
      };
      auto remove = [&](long j) {
        Real v = U(j);
        a.sums.Add(&v, 1, -1);
      };
      a.range.Move(lo, k_ + 1, add, remove);
      long count = a.sums.count;
      averages[i] = count > 0 ? static_cast<float>(multiplier_ * (a.sums.s[0] / count - c_)) : 0.0f;
    }
    if (kind_ == kIndicatorAverages) {
      result = averages[0];
      return true;
    }
    return DistanceOf(averages, result);
  }

  // pairs j, j + 1 for j from the window's first close to the one before the latest
  bool RelativeStrength(long slots, float& result) {
    long lo = FirstInWindow(lo_, slots, n_);
    auto diff = [&](long j, int sign) {
      Real d = U(j + 1) - U(j);
      Real v[2] = {d > 0 ? d : 0, d < 0 ? -d : 0};
      sums_.Add(v, 2, sign);
    };
    range_.Move(
        lo, k_, [&](long j) { diff(j, +1); }, [&](long j) { diff(j, -1); });
    if (sums_.count < 1) return false;
    result = static_cast<float>(RelativeStrengthOf(sums_.s[0], sums_.s[1]));
    return true;
  }

  bool Volatility(long slots, bool rebuild, float& result) {
    long lo = FirstInWindow(lo_, slots, n_);
    if (rebuild) Restart(lo);
    auto ret = [&](long j, int sign) {
      Real p = P(j), later = P(j + 1);
      if (!(p > 0 && later > 0)) return;
      // the logarithm in double precision (the extended one is several times slower); the
      // sums stay extended
      Real r = std::log(static_cast<double>(later / p));
      Real v[2] = {r, r * r};
      sums_.Add(v, 2, sign);
    };
    range_.Move(
        lo, k_, [&](long j) { ret(j, +1); }, [&](long j) { ret(j, -1); });
    if (sums_.count < 2) return false;
    result = static_cast<float>(VolatilityOf(sums_.count, sums_.s[0], sums_.s[1]));
    return true;
  }

  // Correlation: every close with a reference close of its date (and both positive) gives a
  // pair of returns, its own to the next close and the reference's to the next close that
  // has a reference close; the latest such close of the window gives none.
  void MatchReference() {
    const SecurityRecord& r = *ref_->r;
    ref_index_.assign(s_.Size(), -1);
    std::size_t m = 0;
    for (std::size_t j = 0; j < s_.Size(); ++j) {
      while (m < r.closes.size() && r.closes[m].date < s_.r->closes[j].date) ++m;
      if (m < r.closes.size() && r.closes[m].date == s_.r->closes[j].date)
        ref_index_[j] = static_cast<long>(m);
    }
    next_match_.assign(s_.Size(), -1);
    long next = -1;
    for (std::size_t j = s_.Size(); j-- > 0;) {
      next_match_[j] = next;
      if (ref_index_[j] >= 0) next = static_cast<long>(j);
    }
  }
  // The reference's adjustments dated on or before the date (dates come in order).
  Real RefAdjustmentsUpTo(PackedDate date) {
    const SecurityRecord& r = *ref_->r;
    while (ref_adjust_pos_ < r.adjustments.size() && r.adjustments[ref_adjust_pos_].date <= date)
      ref_adjust_sum_ += AdjustmentAmount(r.adjustments[ref_adjust_pos_++], r);
    return ref_adjust_sum_;
  }
  Real Q(long j) const {
    return ref_->u[static_cast<std::size_t>(ref_index_[static_cast<std::size_t>(j)])] - c_ref_;
  }
  bool UsablePair(long j) const {
    return ref_index_[static_cast<std::size_t>(j)] >= 0 && P(j) > 0 && Q(j) > 0;
  }
  void AddPair(long j, int sign) {
    if (!UsablePair(j)) return;
    long m = next_match_[static_cast<std::size_t>(j)];
    Real p = P(j), q = Q(j);
    Real a = (P(j + 1) - p) / p, b = (Q(m) - q) / q;
    Real v[5] = {a, b, a * a, b * b, a * b};
    sums_.Add(v, 5, sign);
  }
  bool Correlation(long slots, bool rebuild, float& result) {
    long lo = FirstInWindow(lo_, slots, n_);
    if (rebuild) {
      Restart(lo);
      latest_usable_ = -1;
      for (long j = k_; j >= lo && latest_usable_ < 0; --j)
        if (UsablePair(j)) latest_usable_ = j;
      scanned_ = k_;
    }
    for (; scanned_ < k_; ++scanned_)
      if (UsablePair(scanned_ + 1)) latest_usable_ = scanned_ + 1;
    range_.Move(
        lo, latest_usable_, [&](long j) { AddPair(j, +1); }, [&](long j) { AddPair(j, -1); });
    if (sums_.count < 2) return false;
    result = static_cast<float>(
        CorrelationOf(sums_.count, sums_.s[0], sums_.s[1], sums_.s[2], sums_.s[3], sums_.s[4]));
    return true;
  }

  // Stochastic: the highest and lowest of the window by monotonic queues.
  void MatchExtended() {
    const SecurityRecord& r = *s_.r;
    high_.assign(s_.Size(), 0);
    low_.assign(s_.Size(), 0);
    std::size_t m = 0;
    for (std::size_t j = 0; j < s_.Size(); ++j) {
      high_[j] = low_[j] = s_.u[j];
      while (m < r.extended.size() && r.extended[m].date < r.closes[j].date) ++m;
      if (m < r.extended.size() && r.extended[m].date == r.closes[j].date) {
        const ExtendedPriceEntry& x = r.extended[m];
        if (x.high != 0) high_[j] = std::max(high_[j], PriceOf(r, x.high) + s_.cum[j]);
        if (x.low != 0) low_[j] = std::min(low_[j], PriceOf(r, x.low) + s_.cum[j]);
      }
    }
  }
  bool Stochastic(long slots, bool rebuild, float& result) {
    long lo = FirstInWindow(lo_, slots, n_);
    if (rebuild) {
      Restart(lo);
      highs_.Clear();
      lows_.Clear();
    }
    auto add = [&](long j) {
      if (P(j) == 0) return;  // a close of 0 after adjusting is not used
      std::size_t i = static_cast<std::size_t>(j);
      while (!highs_.Empty() && high_[highs_.Back()] <= high_[i]) highs_.PopBack();
      highs_.Push(j);
      while (!lows_.Empty() && low_[lows_.Back()] >= low_[i]) lows_.PopBack();
      lows_.Push(j);
      ++sums_.count;
    };
    auto remove = [&](long j) {
      if (P(j) != 0) --sums_.count;
    };
    range_.Move(lo, k_ + 1, add, remove);
    highs_.DropBefore(lo);
    lows_.DropBefore(lo);
    if (sums_.count < 1) return false;
    Real latest = P(k_);
    Real highest = std::max<Real>(0, high_[highs_.Front()] - c_);
    Real lowest = std::min(kStochasticLowStart, low_[lows_.Front()] - c_);
    if (highest != lowest) last_ = static_cast<float>((latest - lowest) * 100 / (highest - lowest));
    result = last_;
    return true;
  }

  // Momentum: the close on the trading day `window` trading days before the latest close.
  bool Momentum(float& result) {
    long target = s_.ordinal[K()] - n_;
    while (ref_pos_ < k_ && s_.ordinal[static_cast<std::size_t>(ref_pos_)] < target) ++ref_pos_;
    std::size_t j = static_cast<std::size_t>(ref_pos_);
    // the first close with that count is the one on the trading day itself, if any
    if (n_ <= 0 || target < 1 || s_.ordinal[j] != target || !s_.trading[j]) return false;
    Real c = s_.cum[K()];
    Real reference = s_.u[j] - c;
    if (reference == 0) return false;
    result = static_cast<float>((s_.u[K()] - c) / reference * 100 - 100);
    return true;
  }

  struct Average {
    long first = 0;
    Slider range;
    SlidingSums sums;
  };

  const Series& s_;
  const Series* ref_;
  IndicatorKind kind_;
  long n_;
  std::array<long, 3> windows_{};
  std::array<Average, 3> averages_{};
  Real multiplier_ = 1;
  long k_ = -1, lo_ = 0;
  bool built_ = false;
  Real c_ = 0, c_ref_ = 0;
  SlidingSums sums_;
  Slider range_;
  std::vector<long>& ref_index_;
  std::vector<long>& next_match_;
  std::size_t ref_adjust_pos_ = 0;
  Real ref_adjust_sum_ = 0;
  long latest_usable_ = -1, scanned_ = -1;
  std::vector<Real>& high_;
  std::vector<Real>& low_;
  MonotonicQueue& highs_;
  MonotonicQueue& lows_;
  float last_ = 0;
  long ref_pos_ = 0;
};

}  // namespace

std::vector<IndicatorValue> ComputeIndicatorSeries(Database& db, int security, PackedDate from,
                                                   PackedDate to, uint16_t window,
                                                   IndicatorKind kind) {
  std::vector<IndicatorValue> values;
  if (window == 0 && kind != kIndicatorDistance) return values;
  if (!Usable(db, security)) return values;
  Scratch& scratch = Workspace();
  const Series* ref = nullptr;
  if (kind == kIndicatorCorrelation) {
    int r = CorrelationReference(db, security);
    if (!LoadReference(db, security, r)) return values;
    scratch.ref.Load(db.Record(r));
    ref = &scratch.ref;
  }
  Series& s = scratch.own;
  s.Load(db.Record(security));
  values.reserve(s.Size() + s.Size() / 4);
  SeriesComputer computer(s, ref, kind, window, scratch);
  DayNumber first = from ? DayNumberFromPackedDate(from) : s.day.front();
  DayNumber last = to ? DayNumberFromPackedDate(to) : s.day.back();
  first = std::max(first, s.day.front());
  for (DayNumber d = first; d <= last; ++d) {
    if (!IsTradingDay(d)) continue;
    float v = 0;
    if (!computer.ValueAt(d, v)) continue;
    // most days have a close whose date is at hand; the conversion is the slow part else
    std::size_t k = computer.Latest();
    values.push_back({s.day[k] == d ? s.r->closes[k].date : PackedDateFromDayNumber(d), v});
  }
  return values;
}

}  // namespace zentar
