// The values of the ranking lists (ranking_values.h).
#include "analysis/ranking_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/indicators.h"
#include "analysis/warrant_math.h"
#include "calendar/calendar.h"
#include "db/adjustments.h"

namespace zentar {

namespace {

// Lists 11 to 14 rank the smallest value first. Their values are inserted negated into the
// descending list, so this range must match the signs RankingValue gives.
bool Negated(int kind) {
  return kind >= kListMeetings && kind <= kListYearlyPremiums;
}

bool ShowsPercent(int kind) {
  return kind != kListCorrelation && kind != kListMeetings && kind != kListPriceEarnings &&
         kind != kListLeverage;
}

// price_factor must not be 0, which callers make sure of through has_closes. A close of 12345 with
// factor 100 is a price of 123.45.
double Price(const SecurityRecord& r, uint16_t close) {
  return static_cast<double>(close) / r.price_factor;
}

// The last dividend entry ("exD") of a security, or null.
const AdjustmentEntry* LastDividend(const SecurityRecord& r) {
  // Searching from the back finds the latest dividend only while the adjustments are in ascending
  // order. The low three bits of flags hold the kind of entry.
  for (auto a = r.adjustments.rbegin(); a != r.adjustments.rend(); ++a)
    if ((a->flags & 7) == kAdjustDividend) return &*a;
  return nullptr;
}

// The latest trading day before the date.
PackedDate TradingDayBefore(PackedDate d) {
  DayNumber day = DayNumberFromPackedDate(d) - 1;
  while (!IsTradingDay(day)) --day;
  return PackedDateFromDayNumber(day);
}

// The date n trading days before d (n = 0: d), stepping back one day at a time.
PackedDate TradingDaysBack(PackedDate d, int n) {
  DayNumber day = DayNumberFromPackedDate(d);
  // The day is lowered before it is tested, so d itself is not counted.
  for (int counted = 0; counted < n;)
    if (IsTradingDay(--day)) ++counted;
  return PackedDateFromDayNumber(day);
}

bool NeedsPrices(int kind, const SecurityRecord& r) {
  // Uses the same earnings limit as RankingValue, so no series is loaded for a share that cannot
  // get a value.
  if (kind == kListPriceEarnings) return r.type == kTypeShare && std::fabs(r.eps) > 0.01f;
  return kind < kListPremiums || kind > kListLeverage;  // the analysis loads its own
}

}  // namespace

bool RankingValue(Database& db, int kind, int i, const RankingParams& p, float& value) {
  SecurityRecord& r = db.Record(i);
  bool has_closes = !r.closes.empty() && r.price_factor != 0;
  switch (kind) {
    case kListDayWinners:
      return DayChange(db, i, p.date, value);
    case kListWeekWinners:
      return WeekChange(db, i, p.date, value);
    case kListMomentum: {
      MomentumResult m = Momentum(db, i, TradingDaysBack(p.date, p.days), p.date);
      value = m.momentum;
      return m.start_price != 0;
    }
    case kListRelativeStrength:
    case kListVolatility:
    case kListCorrelation:
    case kListStochastic: {
      if (!has_closes) return false;
      // Must stay in the order of lists 4 to 7, because the kind picks the entry.
      const IndicatorKind kinds[] = {kIndicatorRelativeStrength, kIndicatorVolatility,
                                     kIndicatorCorrelation, kIndicatorStochastic};
      // The chosen reference is lent to the record for one computation. It must be put back
      // whether or not that succeeds, or the security would keep it as its own.
      uint16_t saved = r.share.correlation;
      bool own = kind == kListCorrelation && p.reference &&
                 (r.type == kTypeShare || r.type == kTypeCurrency);
      if (own) r.share.correlation = db.Record(p.reference).number;
      float v = 0;
      bool ok = ComputeIndicator(db, i, p.date, static_cast<uint16_t>(p.days),
                                 kinds[kind - kListRelativeStrength], v);
      db.Record(i).share.correlation = saved;
      if (ok) value = v;
      return ok;
    }
    case kListAverageDistance: {
      if (!has_closes) return false;
      // Only the first of the three averages is requested, and its result is read from results[0].
      MovingAverages averages{{static_cast<uint16_t>(p.days), 0, 0}};
      float unused = 0;
      if (!ComputeIndicator(db, i, p.date, 0, kIndicatorAverages, unused, 0, averages))
        return false;
      float a = averages.results[0];
      if (!(a > 0)) return false;
      // Bond prices count a hundredfold, as in the bond yield below. A price of 84 against an
      // average of 80 gives (84 - 80) / 80 * 100 = 5.
      double latest = Price(r, r.closes.back().close) * (r.type == kTypeBond ? 100 : 1);
      value = static_cast<float>((latest - a) / a * 100);
      return true;
    }
    case kListTbi: {
      if (!has_closes) return false;
      MovingAverages averages{
          {static_cast<uint16_t>(p.days), static_cast<uint16_t>(p.short_days), 0}};
      float v = 0;
      if (!ComputeIndicator(db, i, p.date, 0, kIndicatorDistance, v, 0, averages)) return false;
      value = v;
      return true;
    }
    case kListDividendYield: {
      const AdjustmentEntry* a = LastDividend(r);
      if (!a || !has_closes || r.closes.back().close == 0) return false;
      // With a credit of 25 percent, a dividend of 2 and a price of 50, the yield is 1.25 * 2 / 50
      // * 100 = 5.
      double steuer = p.settings.steuer;
      value = static_cast<float>((1 + steuer / 100) * AdjustmentAmount(*a, r) /
                                 Price(r, r.closes.back().close) * 100);
      return true;
    }
    case kListMeetings: {
      const AdjustmentEntry* a = LastDividend(r);
      if (!a || !has_closes) return false;
      CalendarDate d = UnpackDate(a->date);
      if (d.day == 1 && d.month == 1) return false;  // the placeholder date
      // The meeting is taken to be on the trading day before the dividend entry.
      CalendarDate m = UnpackDate(TradingDayBefore(a->date));
      // Month and day are packed into one number that sorts by calendar and leaves out the year:
      // 15 May becomes 5 * 32 + 15 = 175.
      value = -static_cast<float>(m.month * 32 + m.day);
      return true;
    }
    case kListPriceEarnings:
      if (r.type != kTypeShare || !(std::fabs(r.eps) > 0.01f) || !has_closes) return false;
      // A loss gives a negative ratio, which stands before the positive ones: price 40 and
      // earnings of -2 make -20, inserted as 20.
      value = -static_cast<float>(Price(r, r.closes.back().close) / r.eps);  // ascending
      return true;
    case kListPremiums:
    case kListYearlyPremiums:
    case kListLeverage: {
      // A warrant expiring today no longer gets a value.
      if (r.type != kTypeOption || r.option.expiry <= TodayPacked) return false;
      WarrantState a;
      WarrantPremiums f;
      // If the preparation reports a problem, f keeps its defaults and the leverage test below
      // decides.
      if (PrepareWarrantAnalysis(db, i, TableIndexOfNumber(db, r.option.base), true, a) ==
          WarrantProblem::kNone)
        f = PremiumsAt(a);
      if (f.leverage == 0) return false;
      value = kind == kListPremiums         ? -f.premium
              : kind == kListYearlyPremiums ? -f.premium_per_year
                                            : f.leverage;
      return true;
    }
    case kListBondYields: {
      if (r.type != kTypeBond || !has_closes || r.bond.maturity == 0) return false;
      float price = static_cast<float>(Price(r, r.closes.back().close) * 100), yield = 0;
      if (!BondYield(db, i, p.settings.bonds, yield, price, r.closes.back().date, kYieldFromPrice))
        return false;
      value = yield;
      return true;
    }
    default:
      return false;
  }
}

RankingList ComputeRankingList(Database& db, int kind, const std::vector<int>& securities,
                               const RankingParams& p,
                               const std::function<bool(std::size_t, std::size_t)>& keep_going) {
  RankingList list;
  std::size_t done = 0;
  for (int i : securities) {
    // The count also includes indexes that are skipped as out of range, so the progress still
    // matches the total.
    if (keep_going && !keep_going(done++, securities.size())) break;
    if (i < 1 || i > db.Count()) continue;
    // Noted before loading, so that only a series loaded here is released again; one that was
    // already loaded stays.
    bool load = NeedsPrices(kind, db.Record(i)) && !db.Record(i).series_loaded;
    if (load) {
      db.working_security = i;
      LoadPrices(db, i);
    }
    float value = 0;
    if (RankingValue(db, kind, i, p, value)) InsertRanked(list, value, i);
    if (load) {
      db.working_security = 0;
      // A modified record keeps its series, since unloading could lose the change.
      if (!db.Record(i).modified) UnloadPrices(db, i);
    }
  }
  // Turning the signs back after sorting leaves the order as it is, so these lists now run from
  // the smallest value up.
  if (Negated(kind))
    for (RankingEntry& e : list) e.value = -e.value;
  return list;
}

std::string RankingLine(const Database& db, int kind, const RankingEntry& e) {
  std::string name = db.catalogue.Record(e.security).name;
  // Pads short names and cuts long ones, so the values line up in one column.
  name.resize(20, ' ');
  std::string value;
  if (kind == kListMeetings) {
    int v = static_cast<int>(std::lround(e.value));
    char buf[32];
    // Undoes the packing of the meeting date: 175 % 32 = 15 and 175 / 32 = 5 give "15.05.", with
    // two blanks to fill the eight columns.
    std::snprintf(buf, sizeof buf, "  %02d.%02d.", v % 32, v / 32);
    value = buf;
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%8.2f", static_cast<double>(e.value));
    // A longer number loses its last characters to keep the column: 123456.50 is shown as
    // 123456.5.
    value = std::string(buf).substr(0, 8);
  }
  value.resize(8, ' ');
  std::string line = name + value;
  if (ShowsPercent(kind)) line += " %";
  return line;
}

}  // namespace zentar
