// Indicator computations: moving averages and their distance, relative strength, volatility,
// correlation with a reference security, stochastic and momentum over a window of trading
// days, on dividend-adjusted prices.
//
// The window counts back from the end date: every stored close uses up one day of it, and so
// does every trading day of the calendar without a close (a holiday with a close counts too).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "db/database.h"

namespace zentar {

enum IndicatorKind : uint8_t {
  kIndicatorAverages = 0,          // the results of the three MovingAverages windows
  kIndicatorRelativeStrength = 1,  // percent 0..100
  kIndicatorVolatility = 2,        // annualised, percent
  kIndicatorCorrelation = 3,       // -1..1 with the reference security
  kIndicatorStochastic = 4,        // latest price in the window's range, percent 0..100
  kIndicatorDistance = 5,          // (average 2 - average 1) / average 1 * 100
  kIndicatorMomentum = 6,          // latest / the close `window` trading days before * 100 - 100
};

// The three moving averages of kinds 0 and 5: window lengths in trading days, set by the
// caller, and the averages the computation gave (0 for a window that was not completed).
struct MovingAverages {
  std::array<uint16_t, 3> windows{};
  std::array<float, 3> results{};
};

// One value of an indicator for security `security` (table index) at the end date (0: the
// latest close), over `window` trading days (ignored by kinds 0 and 5). `override_price`,
// when not 0, replaces the latest close used (a hypothetical price typed by the user). False
// when there are not enough prices for the window or too few usable values; result is then
// left as it was (and so it is for a stochastic over a range without height).
// Loads the security's prices (and the reference's) when they are not loaded.
// Kinds 0 and 5 take their windows from averages and leave the averages there.
bool ComputeIndicator(Database& db, int security, PackedDate end, uint16_t window,
                      IndicatorKind kind, float& result, float override_price,
                      MovingAverages& averages);
// The same without averages (kinds 0 and 5 then have windows of 0 and fail).
bool ComputeIndicator(Database& db, int security, PackedDate end, uint16_t window,
                      IndicatorKind kind, float& result, float override_price = 0);

// Adds to sum the amounts of the adjustment entries from position (1-based) down that are
// dated after date; position moves below them.
void SumLaterAdjustments(const SecurityRecord& r, long double& sum, int& position, PackedDate date);

// The reference of a correlation: the security's own (shares and currencies), else the
// database's reference security; 0 when there is none.
int CorrelationReference(const Database& db, int security);

struct IndicatorValue {
  PackedDate date = 0;
  float value = 0;
};

// The values ComputeIndicator gives (without override price) with every trading day from
// `from` to `to` as end date, for the days that have one, in one pass over the series with
// sliding windows. Kind 0 gives the average of `window` alone (as with the windows
// {window, 0, 0}); kind 5 the distance of the averages over distance_windows. A stochastic over a
// range without height repeats the value before it (0 at first), as one result variable passed day
// by day would. from 0: the first close; to 0: the last close. A window of 0 gives no values.
// Computed in double precision (for drawing): the values agree with ComputeIndicator's up to
// rounding.
std::vector<IndicatorValue> ComputeIndicatorSeries(
    Database& db, int security, PackedDate from, PackedDate to, uint16_t window, IndicatorKind kind,
    const std::array<uint16_t, 3>& distance_windows = {});

}  // namespace zentar
