// The series of the indicator panels. Volatility, correlation and the stochastic come from the
// indicator computations day by day; momentum, relative strength, the TBI and turnover are
// computed here, on prices adjusted the way the price panel draws them.
#include "chart/indicator_panels.h"

#include <algorithm>
#include <cmath>

#include "analysis/indicators.h"
#include "db/adjustments.h"
#include "platform/cp437.h"

namespace zentar {

namespace {

// The closes up to the period end as the price panel draws them: the adjustments that fall
// between a price and the period end taken off when adjusted prices are drawn.
std::vector<double> AdjustedCloses(const SecurityRecord& r, PackedDate end, bool adjusted) {
  std::vector<double> values;
  double offset = adjusted ? AdjustmentSum(r, end) : 0;
  double factor = r.price_factor ? r.price_factor : 1;
  std::size_t cursor = 0;
  for (const PriceEntry& e : r.closes) {
    if (e.date > end) break;
    if (adjusted) offset = SubtractAdjustments(offset, cursor, e.date, r);
    values.push_back(e.close / factor - offset);
  }
  return values;
}

// Trading days from `from` to `to`.
std::vector<DayNumber> TradingDaysBetween(DayNumber from, DayNumber to) {
  std::vector<DayNumber> days;
  for (DayNumber d = from; d <= to; ++d)
    if (IsTradingDay(d)) days.push_back(d);
  return days;
}

// Momentum: each close of the period against the close of the trading day MOMENT trading
// days before it.
void Momentum(const SecurityRecord& r, PackedDate start, PackedDate end,
              const IndicatorPanelSettings& settings, IndicatorSeries& out) {
  std::vector<double> values = AdjustedCloses(r, end, settings.adjusted);
  if (values.empty()) return;
  auto first = std::lower_bound(r.closes.begin(), r.closes.begin() + values.size(), start,
                                [](const PriceEntry& e, PackedDate d) { return e.date < d; });
  if (first == r.closes.begin() + values.size()) return;
  DayNumber first_day = DayNumberFromPackedDate(r.closes.front().date);
  std::vector<DayNumber> days = TradingDaysBetween(first_day, DayNumberFromPackedDate(end));
  // the index of the last trading day on or before d (-1: none)
  auto index = [&](DayNumber d) {
    return static_cast<long>(std::upper_bound(days.begin(), days.end(), d) - days.begin()) - 1;
  };
  long moment = settings.momentum;
  DayNumber f = DayNumberFromPackedDate(first->date);
  // the MOMENT-th trading day before the first close of the period
  long reference_of_first = index(f) - moment + (IsTradingDay(f) ? 0 : 1);
  for (auto e = first; e != r.closes.begin() + values.size(); ++e) {
    long reference = reference_of_first + index(DayNumberFromPackedDate(e->date)) - index(f);
    if (reference < 0 || reference >= static_cast<long>(days.size())) continue;
    PackedDate date = PackedDateFromDayNumber(days[static_cast<std::size_t>(reference)]);
    auto ref = std::lower_bound(r.closes.begin(), e + 1, date,
                                [](const PriceEntry& x, PackedDate d) { return x.date < d; });
    if (ref == e + 1 || ref->date != date) continue;
    double base = values[static_cast<std::size_t>(ref - r.closes.begin())];
    if (base == 0) continue;
    double now = values[static_cast<std::size_t>(e - r.closes.begin())];
    AppendIndicatorValue(now / base * 100 - 100, e->date, out);
  }
}

// Relative strength: every trading day from RSI calendar days before the period start gets
// the change of the price that follows the last price before it (0 on the other days of a
// gap); the rises among the last RSI - 1 changes in percent of all their movement.
void RelativeStrength(const SecurityRecord& r, PackedDate start, PackedDate end,
                      const IndicatorPanelSettings& settings, IndicatorSeries& out) {
  long window = settings.relative_strength;
  if (window <= 1) return;
  std::vector<double> values = AdjustedCloses(r, end, settings.adjusted);
  if (values.size() < 2) return;
  DayNumber from = DayNumberFromPackedDate(start) - window;
  DayNumber to = DayNumberFromPackedDate(end);
  // (day the change is given to, change), in the order of the days
  struct Change {
    DayNumber day;
    double change;
  };
  std::vector<Change> changes;
  for (std::size_t j = 1; j < values.size(); ++j) {
    DayNumber d = DayNumberFromPackedDate(r.closes[j - 1].date) + 1;
    while (!IsTradingDay(d)) ++d;
    changes.push_back({d, values[j] - values[j - 1]});
  }
  std::vector<double> ring(static_cast<std::size_t>(window - 1), 0.0);
  std::size_t pos = 0, next = 0;
  long filled = 0, nonzero = 0;
  long double absolute = 0, rises = 0;
  for (DayNumber d = from; d <= to; ++d) {
    if (!IsTradingDay(d)) continue;
    double change = 0;
    while (next < changes.size() && changes[next].day < d) ++next;
    while (next < changes.size() && changes[next].day == d) change += changes[next++].change;
    double old = ring[pos];
    if (old != 0) {
      --nonzero;
      absolute -= std::fabs(old);
      if (old > 0) rises -= old;
    }
    if (change != 0) {
      ++nonzero;
      absolute += std::fabs(change);
      if (change > 0) rises += change;
    }
    if (nonzero == 0) absolute = rises = 0;  // no drift left over from what has gone
    ring[pos] = change;
    pos = (pos + 1) % ring.size();
    if (filled < window - 1) ++filled;
    if (filled < window - 1 || absolute == 0 || d < DayNumberFromPackedDate(start)) continue;
    AppendIndicatorValue(static_cast<double>(rises / absolute * 100), PackedDateFromDayNumber(d),
                         out);
  }
}

void FromComputation(Database& db, int security, PackedDate start, PackedDate end, uint16_t window,
                     IndicatorKind kind, IndicatorSeries& out) {
  for (const IndicatorValue& v : ComputeIndicatorSeries(db, security, start, end, window, kind))
    AppendIndicatorValue(v.value, v.date, out);
}

void Turnover(const SecurityRecord& r, PackedDate start, PackedDate end, IndicatorSeries& out) {
  for (const ExtendedPriceEntry& x : r.extended)
    if (x.volume != 0 && x.date >= start && x.date <= end)
      AppendIndicatorValue(static_cast<double>(x.volume / 1000), x.date, out);
}

}  // namespace

std::size_t IndicatorRoom(PackedDate start, PackedDate end) {
  if (!start || !end || end < start) return 5;
  long days = DayNumberFromPackedDate(end) - DayNumberFromPackedDate(start) + 1;
  return static_cast<std::size_t>(std::min(days * 5 / 7 + 5, 16000L));
}

void AppendIndicatorValue(double value, PackedDate date, IndicatorSeries& s) {
  if (!std::isfinite(value) || s.entries.size() >= s.room) return;
  const double limit = s.is_signed ? 32767 : 65535;
  if (!s.is_signed && value < 0) value = 0;
  uint16_t q = s.divisor;
  while (std::fabs(value) * q > limit && q > 1) q = static_cast<uint16_t>(q / 10);
  if (q != s.divisor) {
    int factor = s.divisor / q;
    for (PriceEntry& e : s.entries)
      e.close =
          s.is_signed
              ? static_cast<uint16_t>(static_cast<int16_t>(static_cast<int16_t>(e.close) / factor))
              : static_cast<uint16_t>(e.close / factor);
    s.divisor = q;
  }
  value = std::clamp(value, -limit, limit);
  long n = std::lround(value * q);
  s.entries.push_back({date, static_cast<uint16_t>(s.is_signed ? static_cast<int16_t>(n) : n)});
}

std::string IndicatorTitle(const Database& db, int security, int indicator,
                           const IndicatorPanelSettings& settings) {
  auto number = [](uint16_t window) { return std::to_string(window); };
  std::string t;
  switch (indicator) {
    case kPanelMomentum:
      t = "Momentum " + number(settings.momentum);
      break;
    case kPanelRelativeStrength:
      t = std::string("Relative Stärke "_cp) + number(settings.relative_strength);
      break;
    case kPanelVolatility:
      t = std::string("Volatilität "_cp) + number(settings.volatility);
      break;
    case kPanelCorrelation: {
      int ref = CorrelationReference(db, security);
      t = ref ? "Korrelation " + number(settings.correlation) + " zu " +
                    db.catalogue.Record(ref).name
              : std::string("Korrelation - kein Bezugswert");
      break;
    }
    case kPanelStochastic:
      t = "Stochastik " + number(settings.stochastic);
      break;
    case kPanelTbi:
      t = "TBI " + number(settings.average2) + "/" + number(settings.average1);
      break;
    case kPanelVolume:
      t = "Umsatz in 1000";
      break;
    default:
      break;
  }
  if (t.size() > 40) t.resize(40);
  return t;
}

IndicatorSeries BuildIndicatorSeries(Database& db, int security, int indicator, PackedDate start,
                                     PackedDate end, const IndicatorSeries* tbi,
                                     const IndicatorPanelSettings& settings) {
  IndicatorSeries out;
  out.room = IndicatorRoom(start, end);
  out.is_signed =
      indicator == kPanelMomentum || indicator == kPanelCorrelation || indicator == kPanelTbi;
  if (indicator == kPanelTbi) {
    if (tbi) out = *tbi;
    out.is_signed = true;
    return out;
  }
  if (!start || !end || end < start) return out;
  const SecurityRecord& r = db.Record(security);
  switch (indicator) {
    case kPanelMomentum:
      Momentum(r, start, end, settings, out);
      break;
    case kPanelRelativeStrength:
      RelativeStrength(r, start, end, settings, out);
      break;
    case kPanelVolatility:
      FromComputation(db, security, start, end, settings.volatility, kIndicatorVolatility, out);
      break;
    case kPanelCorrelation:
      FromComputation(db, security, start, end, settings.correlation, kIndicatorCorrelation, out);
      break;
    case kPanelStochastic:
      FromComputation(db, security, start, end, settings.stochastic, kIndicatorStochastic, out);
      break;
    case kPanelVolume:
      Turnover(r, start, end, out);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace zentar
