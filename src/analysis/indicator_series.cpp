// The indicators as series: every trading day of a range as end date, in one pass over the
// prices with sliding windows.
#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/indicator_math.h"
#include "analysis/indicators.h"
#include "db/adjustments.h"

namespace zentar {

namespace {
using namespace indicator_math;
}  // namespace

// ---- Series: one pass with sliding windows ------------------------------------------------
//
// The close j adjusted for an end date whose latest close is k is close_j - (cum_k - cum_j),
// with cum the adjustments dated on or before a close; so it is u_j - c with u_j = close_j +
// cum_j and c = cum_k. Averages and relative strength slide on u; volatility, correlation and
// the stochastic's choice of closes depend on c and are built anew when c changes (when the
// end date passes an adjustment).

namespace {

// The series work in double precision: they are drawn, and double keeps the sliding sums
// within a few units of the last place of the floats they give.
using SReal = double;

// The trading days from 1.1.1950 to the last valid day a packed date can hold: how many there
// are up to every day, and the days in order (numbered from 1).
class TradingDayTable {
 public:
  TradingDayTable() {
    first_ = DayNumberFromDate(1, 1, 1950) - 1;
    last_ = DayNumberFromDate(31, 12, 2077);
    count_.resize(static_cast<std::size_t>(last_ - first_ + 1));
    days_.push_back(first_);  // no day has the number 0
    int32_t c = 0;
    for (DayNumber d = first_; d <= last_; ++d) {
      if (d > first_ && IsTradingDay(d)) {
        ++c;
        days_.push_back(d);
      }
      count_[static_cast<std::size_t>(d - first_)] = c;
    }
    // every value a packed date can have, invalid ones too: the day number is linear in the
    // day of the month
    by_date_.resize(std::size_t{1} << 16);
    for (std::size_t p = 0; p < by_date_.size(); ++p) {
      DateInfo& info = by_date_[p];
      info.day = DayNumberFromPackedDate(static_cast<PackedDate>(p));
      bool trading;
      info.ordinal = static_cast<int32_t>(At(info.day, trading));
      info.trading = trading;
    }
  }
  // A packed date's day number, trading-day count and whether it is a trading day.
  struct DateInfo {
    DayNumber day;
    int32_t ordinal;
    int32_t trading;
  };
  const DateInfo& Of(PackedDate p) const { return by_date_[p]; }
  // Trading days up to and including d (those of the first or last day outside the table).
  long At(DayNumber d) const {
    d = std::clamp(d, first_, last_);
    return count_[static_cast<std::size_t>(d - first_)];
  }
  // The same, and whether d is a trading day.
  long At(DayNumber d, bool& trading) const {
    if (d <= first_ || d > last_) {
      trading = IsTradingDay(d);
      return At(d);
    }
    std::size_t i = static_cast<std::size_t>(d - first_);
    trading = count_[i] != count_[i - 1];
    return count_[i];
  }
  // The trading day with the number o (1 to At(last day of the table)).
  DayNumber Day(long o) const { return days_[static_cast<std::size_t>(o)]; }

 private:
  DayNumber first_, last_;
  std::vector<int32_t> count_;
  std::vector<DayNumber> days_;
  std::vector<DateInfo> by_date_;
};

const TradingDayTable& TradingDays() {
  static const TradingDayTable table;
  return table;
}

struct Series {
  // What the computations need of a close, in one place.
  struct Close {
    SReal u;    // the price plus cum
    SReal cum;  // the adjustments dated on or before the close
    DayNumber day;
    // how many days of a window reach back to the close (1 for the first); the trading-day
    // count at the close's day (both below 2^31: at most 65,535 closes and 46,800 days)
    int32_t slot, ordinal;
    int32_t trading;  // the close's day is a trading day
  };
  const SecurityRecord* r = nullptr;
  SReal scale = 1;  // a price in the record times scale is the price
  std::vector<Close> at;

  // The vector keeps its room from one security to the next: a series over thousands of days
  // for every security of a list would otherwise give its memory back and take it anew each
  // time, which costs more than the computation.
  void Load(const SecurityRecord& rec) {
    r = &rec;
    scale = 1.0 / rec.price_factor;
    const TradingDayTable& t = TradingDays();
    std::size_t n = rec.closes.size();
    at.resize(n);
    const PriceEntry* close = rec.closes.data();
    Close* out = at.data();
    const std::size_t adjustment_count = rec.adjustments.size();
    std::size_t a = 0;
    // the date of the next adjustment, past every packed date when there is none
    auto next_adjustment = [&] {
      return a < adjustment_count ? int32_t{rec.adjustments[a].date} : int32_t{1 << 16};
    };
    int32_t adjustment_date = next_adjustment();
    SReal adjustments = 0;
    long before = n > 0 ? t.At(t.Of(close[0].date).day - 1) : 0;
    long on_trading_days = 0;
    std::size_t j = 0;
    while (j < n) {
      while (adjustment_date <= close[j].date) {
        adjustments += AdjustmentAmount(rec.adjustments[a++], rec);
        adjustment_date = next_adjustment();
      }
      // the closes up to the next adjustment, in a loop without calls
      for (; j < n && close[j].date < adjustment_date; ++j) {
        SReal u = close[j].close * scale + adjustments;
        const TradingDayTable::DateInfo& date = t.Of(close[j].date);
        on_trading_days += date.trading;
        out[j] = {u,
                  adjustments,
                  date.day,
                  static_cast<int32_t>(static_cast<long>(j) + 1 + date.ordinal - before -
                                       on_trading_days),
                  date.ordinal,
                  date.trading};
      }
    }
  }
  std::size_t Size() const { return at.size(); }
  const Close& operator[](long j) const { return at[static_cast<std::size_t>(j)]; }
};

// Sums of N terms over a window. When no term of the window is non-zero any more they are
// set to exactly 0, so that a flat window gives 0 and not what rounding left over.
template <int N>
struct SlidingSums {
  SReal s[N] = {};
  long count = 0, nonzero = 0;
  // `any`: a term is not 0 (the caller knows it cheaper than looking at every one)
  void Add(const SReal (&v)[N], bool any) {
    for (int i = 0; i < N; ++i) s[i] += v[i];
    ++count;
    nonzero += any;
  }
  void Remove(const SReal (&v)[N], bool any) {
    for (int i = 0; i < N; ++i) s[i] -= v[i];
    --count;
    // while no term is non-zero the sums are 0 already; no branch on `any` (the signs of
    // price changes cannot be foreseen)
    nonzero -= any;
    if (nonzero == 0)
      for (SReal& x : s) x = 0;
  }
  // 1 / (count - offset), divided anew only when the count changed
  SReal Per(long offset) {
    if (count != per_count_) {
      per_count_ = count;
      per_ = 1 / static_cast<SReal>(count - offset);
    }
    return per_;
  }

 private:
  long per_count_ = 0;
  SReal per_ = 0;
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

// Indexes in rising order with their values; the front drops those that left the window.
// Each index is pushed once between two Clears: the room must hold every close. A local view
// of room kept elsewhere, so that head and tail can stay in registers.
struct MonotonicQueue {
  struct Item {
    long index;
    SReal value;
  };
  Item* items;
  std::size_t head = 0, tail = 0;
  SReal Front() const { return items[head].value; }
  // Drops the values at the back that the new one outdoes(value, back).
  template <class Outdoes>
  void Push(long j, SReal value, Outdoes outdoes) {
    while (tail > head && outdoes(value, items[tail - 1].value)) --tail;
    items[tail++] = {j, value};
  }
  void DropBefore(long lo) {
    while (head < tail && items[head].index < lo) ++head;
  }
  void Clear() { head = tail = 0; }
};

// Room for a series computation, kept from call to call. term_a and term_b: what a window
// term of close j was when it entered, to take the same amounts out again; term_used: whether
// close j gives a term.
struct Scratch {
  Series own;
  std::vector<SReal> term_a, term_b;
  std::vector<uint8_t> term_used;
  std::vector<SReal> ref_prices;  // the reference's adjusted close of each close's date
  std::vector<int32_t> next_ref;  // the next close with a reference close, -1: none
  std::vector<SReal> high, low;
  std::vector<MonotonicQueue::Item> highs, lows;
  std::vector<int32_t> value_days;  // the trading day of each value, while the walk is on
};

Scratch& Workspace() {
  static Scratch scratch;
  return scratch;
}

// Every trading day d from first to last with the latest close k up to it, in order: value(k,
// window days from the first close to d, result) says whether the day has a value. Days that
// no valid packed date names (before 1950, after 2077) have none.
template <class Value>
[[gnu::always_inline]] inline void Walk(const Series& s, DayNumber first, DayNumber last,
                                        std::vector<IndicatorValue>& values, Value value) {
  const TradingDayTable& t = TradingDays();
  long begin = t.At(first - 1) + 1, end = t.At(last);
  if (end < begin) return;
  std::size_t room = static_cast<std::size_t>(end - begin + 1);
  values.resize(room);
  std::vector<int32_t>& gaps = Workspace().value_days;
  gaps.resize(room);
  IndicatorValue* out = values.data();
  int32_t* gap = gaps.data();
  const Series::Close* at = s.at.data();
  const PriceEntry* closes = s.r->closes.data();
  const long size = static_cast<long>(s.Size());
  long k = -1, without_close = 0;
  for (long o = begin; o <= end; ++o) {
    DayNumber d = t.Day(o);
    while (k + 1 < size && at[k + 1].day <= d) ++k;
    if (k < 0) continue;
    float v = 0;
    if (!value(k, at[k].slot + o - at[k].ordinal, v)) continue;
    // a day without a close gets its date below: no call in this loop, so that its state
    // stays in registers
    bool own = at[k].day == d;
    without_close += !own;
    *gap++ = static_cast<int32_t>(o);
    *out++ = {own ? closes[k].date : PackedDate{0}, v};
  }
  std::size_t n = static_cast<std::size_t>(out - values.data());
  for (std::size_t i = 0; i < n && without_close > 0; ++i) {
    if (values[i].date != 0) continue;
    values[i].date = PackedDateFromDayNumber(t.Day(gaps[i]));
    --without_close;
  }
  values.resize(n);
}

// The first close inside a window of w days whose latest day is window day `slots` and whose
// latest close is k; lo only moves forward.
long FirstInWindow(const Series& s, long k, long& lo, long slots, long w) {
  while (lo <= k && s[lo].slot <= slots - w) ++lo;
  return lo;
}

SReal U(const Series& s, long j) {
  return s[j].u;
}

// A moving average of w days over u.
struct RunningAverage {
  long w = 0, first = 0;
  Slider range;
  SlidingSums<1> sums;
  [[gnu::always_inline]] float Value(const Series& s, long k, long slots, SReal c,
                                     SReal multiplier) {
    long lo = FirstInWindow(s, k, first, slots, w);
    range.Move(
        lo, k + 1, [&](long j) { sums.Add({U(s, j)}, U(s, j) != 0); },
        [&](long j) { sums.Remove({U(s, j)}, U(s, j) != 0); });
    long count = sums.count;
    return count > 0 ? static_cast<float>(multiplier * (sums.s[0] / count - c)) : 0.0f;
  }
};

// Kind 0 with one window, kind 5 with the distance windows (the third only sets how many days a
// value needs).
template <IndicatorKind kKind>
void AverageSeries(const Series& s, std::array<long, 3> windows, DayNumber first, DayNumber last,
                   std::vector<IndicatorValue>& values) {
  long n = std::max({windows[0], windows[1], windows[2]});
  if (n <= 0) return;
  SReal multiplier = s.r->type == kTypeBond ? 100 : 1;
  RunningAverage a0{windows[0]}, a1{windows[1]};
  Walk(s, first, last, values, [&](long k, long slots, float& result) {
    if (slots < n) return false;
    SReal c = s[k].cum;
    std::array<float, 3> averages{};
    averages[0] = a0.Value(s, k, slots, c, multiplier);
    if constexpr (kKind == kIndicatorAverages) {
      result = averages[0];
      return true;
    } else {
      averages[1] = a1.Value(s, k, slots, c, multiplier);
      return DistanceOf<SReal>(averages, result);
    }
  });
}

// The gains and losses of the pairs j, j + 1 from the window's first close to the latest.
void RelativeStrengthSeries(const Series& s, long n, DayNumber first, DayNumber last,
                            std::vector<IndicatorValue>& values) {
  long lo_first = 0;
  Slider range;
  SlidingSums<2> sums;
  auto pair = [&](long j, bool add) {
    SReal d = U(s, j + 1) - U(s, j);
    // gain and loss without a branch (the sign of a change cannot be foreseen); both exact
    SReal v[2] = {(std::abs(d) + d) / 2, (std::abs(d) - d) / 2};
    if (add)
      sums.Add(v, d != 0);
    else
      sums.Remove(v, d != 0);
  };
  Walk(s, first, last, values, [&](long k, long slots, float& result) {
    if (slots < n) return false;
    long lo = FirstInWindow(s, k, lo_first, slots, n);
    range.Move(
        lo, k, [&](long j) { pair(j, true); }, [&](long j) { pair(j, false); });
    if (sums.count < 1) return false;
    result = static_cast<float>(RelativeStrengthOf(sums.s[0], sums.s[1]));
    return true;
  });
}

// What volatility, correlation and the stochastic share: their terms depend on the adjustments
// after the window (c = cum of the latest close, and the reference's) and are built anew when
// these change.
struct Rebuilding {
  bool built = false;
  SReal c = 0, c_ref = 0;
  bool Changed(SReal new_c, SReal new_c_ref) {
    bool changed = !built || new_c != c || new_c_ref != c_ref;
    c = new_c;
    c_ref = new_c_ref;
    built = true;
    return changed;
  }
};

// Log returns from each close to the next, both positive after adjusting.
void VolatilitySeries(const Series& s, long n, Scratch& scratch, DayNumber first, DayNumber last,
                      std::vector<IndicatorValue>& values) {
  scratch.term_a.resize(s.Size());
  scratch.term_used.resize(s.Size());
  SReal* term = scratch.term_a.data();
  uint8_t* used = scratch.term_used.data();
  long lo_first = 0;
  Slider range;
  SlidingSums<2> sums;
  Rebuilding state;
  Walk(s, first, last, values, [&](long k, long slots, float& result) {
    if (slots < n) return false;
    bool rebuild = state.Changed(s[k].cum, 0);
    SReal c = state.c;
    long lo = FirstInWindow(s, k, lo_first, slots, n);
    if (rebuild) {
      sums = {};
      range = Slider{lo, lo};
    }
    auto add = [&](long j) {
      SReal p = U(s, j) - c, later = U(s, j + 1) - c;
      used[j] = p > 0 && later > 0;
      if (!used[j]) return;
      SReal r = term[j] = std::log(later / p);
      sums.Add({r, r * r}, r != 0);
    };
    auto remove = [&](long j) {
      SReal r = term[j];
      if (used[j]) sums.Remove({r, r * r}, r != 0);
    };
    range.Move(lo, k, add, remove);
    if (sums.count < 2) return false;
    result = static_cast<float>(VolatilityOf(sums.Per(1), sums.s[0], sums.s[1]));
    return true;
  });
}

// Correlation: every close with a reference close of its date (and both positive) gives a
// pair of returns, its own to the next close and the reference's to the next close that has
// a reference close; the latest such close of the window gives none.
void CorrelationSeries(const Series& s, const SecurityRecord& r, long n, Scratch& scratch,
                       DayNumber first, DayNumber last, std::vector<IndicatorValue>& values) {
  // the reference's close of each close's date with the adjustments dated up to it (not a
  // number where it has none: no pair then, as q > 0 fails)
  std::size_t size = s.Size();
  scratch.ref_prices.assign(size, std::numeric_limits<SReal>::quiet_NaN());
  scratch.next_ref.assign(size, -1);
  SReal* ref_price = scratch.ref_prices.data();
  int32_t* next_ref = scratch.next_ref.data();
  {
    SReal scale = 1.0 / r.price_factor, adjustments = 0;
    std::size_t m = 0, a = 0;
    for (std::size_t j = 0; j < size; ++j) {
      PackedDate date = s.r->closes[j].date;
      while (m < r.closes.size() && r.closes[m].date < date) ++m;
      if (m == r.closes.size() || r.closes[m].date != date) continue;
      while (a < r.adjustments.size() && r.adjustments[a].date <= date)
        adjustments += AdjustmentAmount(r.adjustments[a++], r);
      ref_price[j] = r.closes[m].close * scale + adjustments;
    }
    int32_t next = -1;
    for (std::size_t j = size; j-- > 0;) {
      next_ref[j] = next;
      if (!std::isnan(ref_price[j])) next = static_cast<int32_t>(j);
    }
  }
  scratch.term_a.resize(size);
  scratch.term_b.resize(size);
  scratch.term_used.resize(size);
  SReal* term_a = scratch.term_a.data();
  SReal* term_b = scratch.term_b.data();
  uint8_t* used = scratch.term_used.data();

  std::size_t ref_adjust_pos = 0;
  SReal ref_adjust_sum = 0;
  long lo_first = 0, latest_usable = -1, scanned = -1;
  Slider range;
  SlidingSums<5> sums;
  Rebuilding state;
  auto p_of = [&](long j) { return U(s, j) - state.c; };
  auto q_of = [&](long j) { return ref_price[j] - state.c_ref; };
  // whether close j gives a pair, for every close of the window since the last rebuild
  auto mark = [&](long j) {
    used[j] = p_of(j) > 0 && q_of(j) > 0;
    if (used[j]) latest_usable = j;
  };
  auto add = [&](long j) {
    if (!used[j]) return;
    SReal p = p_of(j), q = q_of(j);
    SReal a = term_a[j] = (p_of(j + 1) - p) / p;
    SReal b = term_b[j] = (q_of(next_ref[j]) - q) / q;
    // the products are 0 when both returns are
    sums.Add({a, b, a * a, b * b, a * b}, a != 0 || b != 0);
  };
  auto remove = [&](long j) {
    SReal a = term_a[j], b = term_b[j];
    if (used[j]) sums.Remove({a, b, a * a, b * b, a * b}, a != 0 || b != 0);
  };
  Walk(s, first, last, values, [&](long k, long slots, float& result) {
    if (slots < n) return false;
    // the reference's adjustments dated on or before the latest close
    PackedDate date = s.r->closes[static_cast<std::size_t>(k)].date;
    while (ref_adjust_pos < r.adjustments.size() && r.adjustments[ref_adjust_pos].date <= date)
      ref_adjust_sum += AdjustmentAmount(r.adjustments[ref_adjust_pos++], r);
    bool rebuild = state.Changed(s[k].cum, ref_adjust_sum);
    long lo = FirstInWindow(s, k, lo_first, slots, n);
    if (rebuild) {
      sums = {};
      range = Slider{lo, lo};
      latest_usable = -1;
      for (long j = lo; j <= k; ++j) mark(j);
      scanned = k;
    }
    for (; scanned < k; ++scanned) mark(scanned + 1);
    range.Move(lo, latest_usable, add, remove);
    if (sums.count < 2) return false;
    const SReal* v = sums.s;
    result = static_cast<float>(CorrelationOf(sums.Per(0), v[0], v[1], v[2], v[3], v[4]));
    return true;
  });
}

// Stochastic: the highest and lowest of the window (closes and the day's high and low), by
// monotonic queues, or by looking through a short window. A range without height repeats the
// value before it.
constexpr long kScannedWindow = 32;

void StochasticSeries(const Series& s, long n, Scratch& scratch, DayNumber first, DayNumber last,
                      std::vector<IndicatorValue>& values) {
  const SecurityRecord& r = *s.r;
  std::vector<SReal>& high = scratch.high;
  std::vector<SReal>& low = scratch.low;
  high.assign(s.Size(), 0);
  low.assign(s.Size(), 0);
  std::size_t m = 0;
  for (std::size_t j = 0; j < s.Size(); ++j) {
    high[j] = low[j] = s.at[j].u;
    while (m < r.extended.size() && r.extended[m].date < r.closes[j].date) ++m;
    if (m < r.extended.size() && r.extended[m].date == r.closes[j].date) {
      const ExtendedPriceEntry& x = r.extended[m];
      if (x.high != 0) high[j] = std::max(high[j], x.high * s.scale + s.at[j].cum);
      if (x.low != 0) low[j] = std::min(low[j], x.low * s.scale + s.at[j].cum);
    }
  }
  float last_value = 0;
  auto value = [&](SReal latest, SReal highest, SReal lowest) {
    highest = std::max<SReal>(0, highest);
    lowest = std::min(static_cast<SReal>(kStochasticLowStart), lowest);
    if (highest != lowest)
      last_value = static_cast<float>((latest - lowest) * 100 / (highest - lowest));
    return last_value;
  };
  long lo_first = 0;
  if (n <= kScannedWindow) {
    // a short window is looked through: no state, and no branch that cannot be foreseen
    Walk(s, first, last, values, [&](long k, long slots, float& result) {
      if (slots < n) return false;
      SReal c = s[k].cum;
      long lo = FirstInWindow(s, k, lo_first, slots, n);
      SReal highest = -std::numeric_limits<SReal>::max();
      SReal lowest = std::numeric_limits<SReal>::max();
      long count = 0;
      for (std::size_t j = static_cast<std::size_t>(lo); j <= static_cast<std::size_t>(k); ++j) {
        if (s.at[j].u == c) continue;  // a close of 0 after adjusting is not used
        ++count;
        highest = std::max(highest, high[j]);
        lowest = std::min(lowest, low[j]);
      }
      if (count < 1) return false;
      result = value(U(s, k) - c, highest - c, lowest - c);
      return true;
    });
    return;
  }
  scratch.highs.resize(s.Size());
  scratch.lows.resize(s.Size());
  MonotonicQueue highs{scratch.highs.data()}, lows{scratch.lows.data()};
  long count = 0;
  Slider range;
  Rebuilding state;
  Walk(s, first, last, values, [&](long k, long slots, float& result) {
    if (slots < n) return false;
    bool rebuild = state.Changed(s[k].cum, 0);
    SReal c = state.c;
    long lo = FirstInWindow(s, k, lo_first, slots, n);
    if (rebuild) {
      count = 0;
      range = Slider{lo, lo};
      highs.Clear();
      lows.Clear();
    }
    auto add = [&](long j) {
      if (U(s, j) == c) return;
      std::size_t i = static_cast<std::size_t>(j);
      highs.Push(j, high[i], [](SReal v, SReal back) { return back <= v; });
      lows.Push(j, low[i], [](SReal v, SReal back) { return back >= v; });
      ++count;
    };
    auto remove = [&](long j) {
      if (U(s, j) != c) --count;
    };
    range.Move(lo, k + 1, add, remove);
    highs.DropBefore(lo);
    lows.DropBefore(lo);
    if (count < 1) return false;  // an empty queue has no front
    result = value(U(s, k) - c, highs.Front() - c, lows.Front() - c);
    return true;
  });
}

// Momentum: the close on the trading day `n` trading days before the latest close.
void MomentumSeries(const Series& s, long n, DayNumber first, DayNumber last,
                    std::vector<IndicatorValue>& values) {
  long ref_pos = 0;
  Walk(s, first, last, values, [&](long k, long, float& result) {
    long target = s[k].ordinal - n;
    while (ref_pos < k && s[ref_pos].ordinal < target) ++ref_pos;
    const Series::Close& at = s[ref_pos];
    // the first close with that count is the one on the trading day itself, if any
    if (target < 1 || at.ordinal != target || !at.trading) return false;
    SReal c = s[k].cum;
    SReal reference = at.u - c;
    if (reference == 0) return false;
    result = static_cast<float>((U(s, k) - c) / reference * 100 - 100);
    return true;
  });
}

}  // namespace

std::vector<IndicatorValue> ComputeIndicatorSeries(
    Database& db, int security, PackedDate from, PackedDate to, uint16_t window, IndicatorKind kind,
    const std::array<uint16_t, 3>& distance_windows) {
  std::vector<IndicatorValue> values;
  if (window == 0 && kind != kIndicatorDistance) return values;
  if (!Usable(db, security)) return values;
  Scratch& scratch = Workspace();
  int reference = 0;
  if (kind == kIndicatorCorrelation) {
    reference = CorrelationReference(db, security);
    if (!LoadReference(db, security, reference)) return values;
  }
  Series& s = scratch.own;
  s.Load(db.Record(security));
  DayNumber first = from ? DayNumberFromPackedDate(from) : s.at.front().day;
  DayNumber last = to ? DayNumberFromPackedDate(to) : s.at.back().day;
  first = std::max(first, s.at.front().day);
  long n = window;
  switch (kind) {
    case kIndicatorAverages:
      AverageSeries<kIndicatorAverages>(s, {n, 0, 0}, first, last, values);
      break;
    case kIndicatorDistance:
      AverageSeries<kIndicatorDistance>(
          s, {distance_windows[0], distance_windows[1], distance_windows[2]}, first, last, values);
      break;
    case kIndicatorRelativeStrength:
      RelativeStrengthSeries(s, n, first, last, values);
      break;
    case kIndicatorVolatility:
      VolatilitySeries(s, n, scratch, first, last, values);
      break;
    case kIndicatorCorrelation:
      CorrelationSeries(s, db.Record(reference), n, scratch, first, last, values);
      break;
    case kIndicatorStochastic:
      StochasticSeries(s, n, scratch, first, last, values);
      break;
    case kIndicatorMomentum:
      MomentumSeries(s, n, first, last, values);
      break;
  }
  return values;
}

}  // namespace zentar
