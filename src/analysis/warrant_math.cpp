// The arithmetic of the option-warrant analysis (warrant_math.h).
#include "analysis/warrant_math.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/indicators.h"
#include "calendar/calendar.h"

namespace zentar {

namespace {

// 1 / sqrt(2 * pi), the height of the normal density at 0; NormalCdf scales its exponential with
// it.
constexpr double kInvSqrt2Pi = 0.39894228040143267794;
constexpr uint16_t kVolatilityWindow = 250;

// A price as the analysis uses it: close / factor, in percent of par for a bond.
float PriceOf(const SecurityRecord& r, std::size_t pos) {
  // A factor of 0 gives price 0 instead of a division by zero. Leverage, PremiumFromPrices and
  // WarrantChartSeries test for a price of 0 before they divide by it.
  if (r.price_factor == 0) return 0;
  float p = static_cast<float>(r.closes[pos].close) / r.price_factor;
  // A bond's close is stored as a fraction of par: close 9850 with factor 10000 is 0.985 and
  // becomes 98.5.
  return r.type == kTypeBond ? p * 100 : p;
}

// Returns a table index, 0 for no currency. A base outside 1..Count() also gives 0, so callers may
// pass an unset base.
int CurrencyOfBase(const Database& db, int base) {
  if (base < 1 || base > db.Count()) return 0;
  const SecurityRecord& b = db.catalogue.Record(base);
  // The currency stands in a different part of the record for each type, and as a security number,
  // which is translated to a table index below.
  uint16_t number = b.type == kTypeOption ? b.option.currency
                    : b.type == kTypeBond ? b.bond.currency
                                          : b.share.currency;
  int c = TableIndexOfNumber(db, number);
  // A base that is its own currency counts as having none; otherwise its price would be multiplied
  // by its own rate.
  return c == base ? 0 : c;
}

}  // namespace

// The polynomial in t gives the upper tail for |x|, which is taken from 1. At x = 0, t is 1, the
// coefficients add up to about 1.2533, and 1.2533 * 0.39894 leaves 0.5.
double NormalCdf(double x) {
  double t = 1 / (1 + 0.2316419 * std::fabs(x));
  double phi = std::exp(-x * x / 2) * kInvSqrt2Pi;
  double p = 1 - phi * t *
                     (0.31938153 + t * (-0.356563782 +
                                        t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
  // For negative x the symmetry of the curve is used, since p was computed for |x|.
  return x >= 0 ? p : 1 - p;
}

// Prices the call and derives the put from it. With B = K = 100, T = 1, sigma 0.2 and zins 0, d1
// is 0.1 and d2 is -0.1, so the call is 0.5398 * 100 - 0.4602 * 100, about 7.97; the put is the
// same here because k equals B.
double BlackScholesUnit(bool put, double B, double K, double T, double sigma, double zins) {
  // With this logarithm exp(r * T) is (1 + zins / 100)^T: at 5 percent a strike of 105 due in one
  // year discounts to 100.
  double r = std::log(1 + zins / 100);
  double k = K / std::exp(r * T);  // the strike discounted to the analysis date
  double call;
  if (sigma > 0) {
    // The interest is already in k, so d1 has no separate term for r.
    double d1 = (std::log(B / k) + T * sigma * sigma / 2) / (sigma * std::sqrt(T));
    double d2 = d1 - sigma * std::sqrt(T);
    call = NormalCdf(d1) * B - NormalCdf(d2) * k;
  } else {  // no spread of prices: the formula's limit
    // sigma is a divisor in d1, so 0 has to be handled apart.
    call = std::max(B - k, 0.0);
  }
  // Put-call parity: with sigma 0, B = 90 and k = 100 the call is 0 and the put 10.
  return put ? k + call - B : call;
}

// The warrant is the working security while the series load; the caller's value is put back before
// the return. The warrant's index is not checked here, whereas a base out of range is skipped.
int LoadAnalysisSeries(Database& db, int warrant, int base) {
  int currency = CurrencyOfBase(db, base);
  int saved = db.working_security;
  db.working_security = warrant;
  LoadPrices(db, warrant);
  if (base >= 1 && base <= db.Count()) LoadPrices(db, base);
  if (currency) LoadPrices(db, currency);
  db.working_security = saved;
  return currency;
}

// Walks back from the newest closes; the dates must ascend in each series. With warrant days 2, 4,
// 5, base days 2, 3, 5 and currency days 2, 4, the warrant steps from 5 to 4 because of the
// currency, then to 2 because of the base's 3, and day 2 matches. Each round without a match moves
// at least one position, so the loop ends.
bool FindAnalysisDate(const Database& db, int warrant, int base, int currency, std::size_t& w,
                      std::size_t& b, std::size_t& c) {
  const auto& cw = db.catalogue.Record(warrant).closes;
  const auto& cb = db.catalogue.Record(base).closes;
  // An empty series for cc to refer to when there is no currency; static, so the reference stays
  // valid.
  static const std::vector<PriceEntry> kNone;
  const auto& cc = currency ? db.catalogue.Record(currency).closes : kNone;
  // 1-based positions, 0: ran out
  std::size_t pw = cw.size(), pb = cb.size(), pc = cc.size();
  for (;;) {
    // The warrant's position can reach 0 at the end of a round, and cw[pw - 1] would then lie
    // before the first entry.
    if (pw == 0 || pb == 0 || (currency && pc == 0)) return false;
    PackedDate dw = cw[pw - 1].date;
    if (dw == cb[pb - 1].date && (!currency || dw == cc[pc - 1].date)) break;
    while (pb > 0 && cb[pb - 1].date > dw) --pb;
    while (currency && pc > 0 && cc[pc - 1].date > dw) --pc;
    // Has to come before the next loop, which reads the entries at pb - 1 and pc - 1.
    if (pb == 0 || (currency && pc == 0)) return false;
    while (pw > 0 &&
           (cw[pw - 1].date > cb[pb - 1].date || (currency && cw[pw - 1].date > cc[pc - 1].date)))
      --pw;
  }
  // Back to 0-based positions. Without a currency c is 0 and means nothing; StateAt does not read
  // it then.
  w = pw - 1;
  b = pb - 1;
  c = currency ? pc - 1 : 0;
  return true;
}

// Negative once the expiry has passed, which PremiumPerYear and BlackScholesValue reject with
// their tests of T. 730 days give 730 / 365.25, about 1.999 years.
float YearsToExpiry(PackedDate expiry, PackedDate date) {
  if (expiry == 0 || date == 0) return 0;
  return static_cast<float>(
      static_cast<double>(DayNumberFromPackedDate(expiry) - DayNumberFromPackedDate(date)) /
      365.25);
}

float CurrencyUnit(const SecurityRecord& currency) {
  return currency.eps == 0 ? 1.0f : currency.eps;
}

WarrantState StateAt(const Database& db, int warrant, int base, int currency, std::size_t w,
                     std::size_t b, std::size_t c) {
  const SecurityRecord& wr = db.catalogue.Record(warrant);
  WarrantState a;
  a.warrant = warrant;
  a.base = base;
  a.currency = currency;
  a.date = wr.closes[w].date;
  a.O = PriceOf(wr, w);
  a.B = PriceOf(db.catalogue.Record(base), b);
  a.R = 1;
  if (currency) {
    const SecurityRecord& cr = db.catalogue.Record(currency);
    // The rate is kept per single unit of the currency: close 8350 with factor 100 and unit 100 is
    // 83.50 per 100, so R is 0.835. A factor of 0 gives R = 0, for which PremiumFromPrices returns
    // kNoPremium.
    a.R = cr.price_factor
              ? static_cast<float>(cr.closes[c].close) / cr.price_factor / CurrencyUnit(cr)
              : 0;
  }
  a.T = YearsToExpiry(wr.option.expiry, a.date);
  a.K = wr.option.strike;
  a.N = wr.option.ratio_numerator;
  a.D = wr.option.ratio_denominator;
  // The sign lets one formula serve both kinds: s * (B - K) is positive when exercise pays, for a
  // call as for a put.
  a.s = wr.option.put ? -1 : 1;
  return a;
}

// Not cut off at 0: a call with K = 100, N = 10, D = 1 and R = 1 gives 2 at B = 120 and -1 at B =
// 90. N must not be 0; PrepareWarrantAnalysis checks that.
float IntrinsicValue(const WarrantState& a) {
  return static_cast<float>(a.s * (static_cast<double>(a.B) - a.K) / a.N * a.D * a.R);
}

// The value of the base units behind one warrant, divided by its price: B = 120, N = 10, D = 1, R
// = 1 and O = 2.5 give 12 / 2.5 = 4.8.
float Leverage(const WarrantState& a) {
  if (a.O == 0) return 0;
  return static_cast<float>(static_cast<double>(a.B) * a.R / a.N * a.D / a.O);
}

float PremiumFromPrices(const WarrantState& a) {
  if (a.R == 0 || a.B == 0) return kNoPremium;
  // The price of the warrants needed for one unit of the base, in the base's currency. For a call
  // with O = 2.5, N = 10, D = 1, R = 1, K = 100 and B = 120 it is 25, and the premium (25 + 100 -
  // 120) / 120 * 100, about 4.17.
  double o = static_cast<double>(a.O) / a.R * a.N / a.D;
  return static_cast<float>((o + a.s * (static_cast<double>(a.K) - a.B)) / a.B * 100);
}

// The inverse of PremiumFromPrices with B held fixed: 4.1667 percent of 120 is 5, plus 20 of
// intrinsic value is 25, and with N = 10 the warrant costs 2.5.
void OptionPriceFromPremium(WarrantState& a, float premium) {
  if (premium == kNoPremium) return;
  double b = a.B;
  a.O = static_cast<float>((premium * b / 100 + a.s * (b - a.K)) * a.R / a.N * a.D);
}

// Solves the premium formula for B, which stands in it twice. For a call with K = 100, N = 10, D =
// R = 1 and a premium of 4.1667, O = 3 gives (30 + 100) / 1.041667 = 124.8.
void BasePriceFromPremium(WarrantState& a, float premium) {
  if (premium == kNoPremium || a.R == 0) return;
  double below = a.s * static_cast<double>(premium) / 100 + 1;
  if (below == 0) return;  // a put with a premium of 100 %: every base price fits
  double b = (a.s * static_cast<double>(a.O) / a.R * a.N / a.D + a.K) / below;
  // A negative or non-finite solution is dropped and the old base price stays.
  if (std::isfinite(b) && b >= 0) a.B = static_cast<float>(b);
}

float PremiumPerYear(const WarrantState& a, float premium) {
  if (a.T <= 0 || premium == kNoPremium) return 0;
  return premium / a.T;
}

float BlackScholesValue(Database& db, const WarrantState& a, double zins) {
  // These conditions keep the logarithms, the square root and the divisions in BlackScholesUnit
  // and below defined.
  if (!(a.T > 0 && a.B > 0 && zins > -100 && a.K > 0) || a.N == 0) return 0;
  const SecurityRecord& base = db.Record(a.base);
  // the volatility works on the stored unit: a bond's price as a fraction of par
  float today = base.type == kTypeBond ? a.B / 100 : a.B;
  float volatility = 0;
  if (!ComputeIndicator(db, a.base, a.date, kVolatilityWindow, kIndicatorVolatility, volatility,
                        today))
    return 0;
  // The indicator is in percent, the formula takes a fraction: 20 becomes 0.2.
  double v = BlackScholesUnit(a.s < 0, a.B, a.K, a.T, volatility / 100.0, zins);
  // From one unit of the base to one warrant, converted with the currency rate as in
  // IntrinsicValue.
  double result = v / a.N * a.D * a.R;
  return std::isfinite(result) ? static_cast<float>(result) : 0;
}

WarrantProblem PrepareWarrantAnalysis(Database& db, int warrant, int base, bool release,
                                      WarrantState& a) {
  const SecurityRecord& w = db.Record(warrant);
  if (base < 1 || base > db.Count() || base == warrant || w.option.strike == 0)
    return WarrantProblem::kNoBaseOrStrike;
  // Read before the load: afterwards these two could not tell whether the series had been there
  // already.
  bool loaded_w = w.series_loaded, loaded_b = db.Record(base).series_loaded;
  int currency = LoadAnalysisSeries(db, warrant, base);
  bool loaded_c = currency && db.Record(currency).series_loaded;
  // Every return after the load goes through here. With release, the warrant's and the base's
  // series are unloaded unless they were loaded on entry or carry changes.
  auto done = [&](WarrantProblem p) {
    if (release)
      for (auto [i, was] : {std::pair{warrant, loaded_w}, {base, loaded_b}, {currency, loaded_c}})
        if (i && !was && !db.Record(i).modified) UnloadPrices(db, i);
    return p;
  };
  // N and D are divisors in the formulas for value and premium, so neither may be 0.
  if (w.option.ratio_numerator == 0 || w.option.ratio_denominator == 0)
    return done(WarrantProblem::kNoRatio);
  std::size_t pw = 0, pb = 0, pc = 0;
  if (!FindAnalysisDate(db, warrant, base, currency, pw, pb, pc))
    return done(WarrantProblem::kNoCommonPrices);
  // a is written on success only; after a problem it keeps what the caller put in.
  a = StateAt(db, warrant, base, currency, pw, pb, pc);
  return done(WarrantProblem::kNone);
}

WarrantPremiums PremiumsAt(const WarrantState& a) {
  WarrantPremiums out;
  float premium = PremiumFromPrices(a);
  out.leverage = Leverage(a);
  out.premium = premium;
  out.premium_per_year = PremiumPerYear(a, premium);
  return out;
}

// Merges the series forwards in one pass, so the dates must ascend. The caller has to pass a valid
// base and a ratio without zeros, as WarrantChart does, and the series stay loaded afterwards.
DerivedSeries WarrantChartSeries(Database& db, int warrant, int base, bool premium) {
  DerivedSeries out;
  int currency = LoadAnalysisSeries(db, warrant, base);
  const SecurityRecord& w = db.Record(warrant);
  const SecurityRecord& b = db.Record(base);
  const SecurityRecord* c = currency ? &db.Record(currency) : nullptr;
  if (w.price_factor == 0 || b.price_factor == 0) return out;
  double n = w.option.ratio_numerator, d = w.option.ratio_denominator, k = w.option.strike;
  int s = w.option.put ? -1 : 1;
  std::vector<double> values;
  std::size_t pb = 0, pc = 0;
  for (std::size_t pw = 0; pw < w.closes.size(); ++pw) {
    PackedDate date = w.closes[pw].date;
    while (pb < b.closes.size() && b.closes[pb].date < date) ++pb;
    // The base has no later close, so no later warrant date can match either.
    if (pb == b.closes.size()) break;
    if (b.closes[pb].date != date) continue;
    double r = 1;
    if (c) {
      while (pc < c->closes.size() && c->closes[pc].date < date) ++pc;
      if (pc == c->closes.size()) break;
      if (c->closes[pc].date != date) continue;
      r = c->price_factor ? static_cast<double>(c->closes[pc].close) / c->price_factor : 0;
      if (c->eps != 0) r /= c->eps;
      // Unlike in StateAt, a rate of 0 counts as 1 here, so o / r never divides by zero.
      if (r == 0) r = 1;
    }
    double o = PriceOf(w, pw), bp = PriceOf(b, pb);
    // a base price of 0 (premium) or warrant price of 0 (leverage) has no value: left out
    if (premium ? bp == 0 : o == 0) continue;
    double v = premium ? (o / r * n / d + s * (k - bp)) / bp * 100 : bp * r / n * d / o;
    if (!std::isfinite(v)) continue;
    // Keeps one divisor for the whole series: 4.1667 * 10000 exceeds 32767, so the divisor drops
    // to 1000 and the values stored so far are divided by 10 too, 12345 becoming 1235. It stops at
    // divisor 1.
    while (std::fabs(v) * out.divisor > 32767 && out.divisor >= 2) {
      out.divisor /= 10;
      for (PriceEntry& e : out.entries) {
        // The sign must be restored first: -5000 is held as 60536, which divided by 10 would give
        // 6054 instead of -500.
        auto stored = static_cast<int16_t>(e.close);
        e.close = static_cast<uint16_t>(static_cast<int16_t>(std::lround(stored / 10.0)));
      }
    }
    // With divisor 1 a value can still be too large and is cut to +-32767. The inner clamp keeps
    // the product within the range of lround.
    long stored =
        std::clamp(std::lround(out.divisor * std::clamp(v, -32767.0, 32767.0)), -32767L, 32767L);
    out.entries.push_back({date, static_cast<uint16_t>(static_cast<int16_t>(stored))});
  }
  return out;
}

}  // namespace zentar
