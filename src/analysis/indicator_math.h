// What the single values and the series of the indicators share: the precision of the sums,
// the usable series, and the formulas that turn sums into volatility, correlation, relative
// strength and the distance of two averages. For analysis/indicators*.cpp only.
#pragma once

#include <array>
#include <cmath>
#include <limits>

#include "db/database.h"

namespace zentar::indicator_math {

using Real = long double;  // sums keep a 64-bit mantissa

constexpr Real kSqrtTradingYear = 15.8113883L;  // square root of 250 trading days
constexpr Real kStochasticLowStart = 90000000000.0L;

// A series the computations can use: loaded, with closes and a price factor.
bool Usable(Database& db, int i);
// Loads the reference r while s is the working security.
bool LoadReference(Database& db, int s, int r);

// The sums' functions take `per`, 1 / (count - 1) for the volatility and 1 / count for the
// correlation: a series, which calls them for every day, divides only when the count changes.
template <class T>
T VolatilityOf(T per, T sum, T sum2) {
  T variance = sum2 * per - (sum * per) * (sum * per);
  return variance > 0 ? std::sqrt(variance) * static_cast<T>(kSqrtTradingYear) * 100 : 0;
}

template <class T>
T CorrelationOf(T per, T sa, T sb, T saa, T sbb, T sab) {
  T ma = sa * per, mb = sb * per;
  T va = saa * per - ma * ma, vb = sbb * per - mb * mb;
  if (!(va > 0 && vb > 0)) return 0;
  T product = va * vb;  // one root, unless the product leaves the range of T
  bool in_range =
      product > std::numeric_limits<T>::min() && product < std::numeric_limits<T>::max();
  T root = in_range ? std::sqrt(product) : std::sqrt(va) * std::sqrt(vb);
  return (sab * per - ma * mb) / root;
}

template <class T>
T RelativeStrengthOf(T gains, T losses) {
  return gains + losses == 0 ? 0 : gains / (gains + losses) * 100;
}

template <class T = Real>
bool DistanceOf(const std::array<float, 3>& averages, float& result) {
  if (averages[0] == 0 || averages[1] == 0) return false;
  result = static_cast<float>((static_cast<T>(averages[1]) - averages[0]) / averages[0] * 100);
  return true;
}

}  // namespace zentar::indicator_math
