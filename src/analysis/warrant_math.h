// The arithmetic of the option-warrant analysis: intrinsic value, leverage, premium and
// premium per year, the Black-Scholes value with the base security's volatility, the latest
// date with prices of warrant, base and currency, and the premium and leverage series for
// the chart. Nothing here draws or reads the configuration: the interest rate comes in.
#pragma once

#include <cstdint>
#include <vector>

#include "db/database.h"

namespace zentar {

// A premium that cannot be computed (base price or rate 0).
constexpr float kNoPremium = -100;

// What one analysis works on: table indexes, the values at the analysis date (singles, as
// the figures are kept) and the ratio and strike of the warrant.
struct WarrantState {
  int warrant = 0, base = 0, currency = 0;
  PackedDate date = 0;  // the analysis date
  float O = 0;          // price of the warrant
  float B = 0;          // price of the base (percent of par for a bond)
  float R = 1;          // currency rate; 1 without currency
  float T = 0;          // years to expiry; 0 without expiry
  float K = 0, N = 1, D = 1;
  int s = 1;  // -1 PUT, +1 CALL
};

// The standard normal distribution function (Abramowitz and Stegun 26.2.17).
double NormalCdf(double x);

// Black-Scholes value of one unit of the base: B the base price, K the strike, T years, sigma
// the volatility as a fraction, zins the yearly interest in percent (continuous rate
// ln(1 + zins/100)). sigma 0 gives the limit of the formula, the discounted intrinsic value.
// Callers check T > 0, B > 0, K > 0, zins > -100.
double BlackScholesUnit(bool put, double B, double K, double T, double sigma, double zins);

// The currency of the base (table index, 0: none); loads the series of warrant, base and
// currency.
int LoadAnalysisSeries(Database& db, int warrant, int base);

// Positions (0-based) of the latest date on which warrant, base and (when present) the
// currency all have a close. False when there is none. The series must be loaded.
bool FindAnalysisDate(const Database& db, int warrant, int base, int currency, std::size_t& w,
                      std::size_t& b, std::size_t& c);

// The state for the closes at the analysis positions; T from the expiry.
WarrantState StateAt(const Database& db, int warrant, int base, int currency, std::size_t w,
                     std::size_t b, std::size_t c);
// Years from the analysis date to the expiry (0 without expiry).
float YearsToExpiry(PackedDate expiry, PackedDate date);
// The quotation unit of a currency security (its "eps" field, 1 when unset).
float CurrencyUnit(const SecurityRecord& currency);

float IntrinsicValue(const WarrantState& a);
float Leverage(const WarrantState& a);
// (O / R * N / D + s * (K - B)) / B * 100, or kNoPremium.
float PremiumFromPrices(const WarrantState& a);
// O from the premium and the other values (nothing for kNoPremium).
void OptionPriceFromPremium(WarrantState& a, float premium);
// B from O and the unchanged premium (nothing for kNoPremium or where it has no solution).
void BasePriceFromPremium(WarrantState& a, float premium);
// Premium per year; 0 when it is not defined (no expiry, expired, no premium).
float PremiumPerYear(const WarrantState& a, float premium);

// The theoretical value of the warrant with the base's 250-day volatility at the analysis
// date (B as that day's price) and the yearly interest zins in percent; 0 when it cannot be
// determined.
float BlackScholesValue(Database& db, const WarrantState& a, double zins);

// What keeps an analysis from starting: the master data of the warrant or the prices.
enum class WarrantProblem { kNone, kNoBaseOrStrike, kNoRatio, kNoCommonPrices };

// The state of the analysis of warrant with its base (table indexes; base 0: none set) at
// their latest common date: loads the series of warrant, base and currency. release: the
// series this call loaded (and nobody changed) are given back before it returns.
WarrantProblem PrepareWarrantAnalysis(Database& db, int warrant, int base, bool release,
                                      WarrantState& a);

// The figures of an analysis at its state (zeros where a problem kept it from starting).
struct WarrantPremiums {
  float premium = 0, premium_per_year = 0, leverage = 0;
};
WarrantPremiums PremiumsAt(const WarrantState& a);

// The premium (premium true) or leverage of every date on which warrant, base and currency
// have closes, as 16-bit integers with a common divisor (the price factor of the series).
struct DerivedSeries {
  std::vector<PriceEntry> entries;  // signed values for the premium, as int16 bits
  uint16_t divisor = 10000;
};
DerivedSeries WarrantChartSeries(Database& db, int warrant, int base, bool premium);

}  // namespace zentar
