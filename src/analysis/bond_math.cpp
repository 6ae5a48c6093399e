// Bond yield arithmetic (bond_math.h).
#include "analysis/bond_math.h"

#include <algorithm>
#include <cmath>

namespace zentar {

namespace {

double Frac(double x) {
  return x - std::trunc(x);
}

}  // namespace

int CouponsPerYear(SecurityRecord& r) {
  if (r.bond.coupons_per_year == 0) r.bond.coupons_per_year = 1;
  return r.bond.coupons_per_year;
}

// Both directions use one equation: the price with fees plus the accrued interest a, grown at the
// yield for t years, equals f, the sum at maturity. False does not mean the output is untouched: a
// matured bond gets the coupon or 100, and some failed computations set 0.
bool BondYieldOf(double coupon, int n, long days, const BondRates& rates, float& yield,
                 float& price, int direction) {
  if (days <= 0) {
    if (direction == kPriceFromYield)
      price = 100;
    else
      yield = static_cast<float>(coupon);
    return false;
  }
  n = std::max(n, 1);
  if (rates.zins <= -100) return false;            // no reinvestment rate to grow the coupons with
  double t = static_cast<double>(days) / 360;      // years of 360 days
  long m = static_cast<long>(n * t);               // coupons after the next one
  double c = (1 - rates.ekst / 100) * coupon / n;  // net coupon per payment
  double growth = std::log(1 + rates.zins / 100);
  double f = 100;  // the value at maturity
  // Each net coupon is reinvested from its payment to maturity. With n = 1 and 900 days, t is 2.5
  // and m is 2, so three coupons grow for 2, 1 and 0 years, and a below is half a coupon.
  for (long i = 0; i <= m; ++i) f += c * std::exp(static_cast<double>(m - i) / n * growth);
  double a = c * (1 - Frac(n * t));  // accrued interest paid on purchase
  if (direction == kPriceFromYield) {
    double y = yield;
    if (y > 0 && rates.anlgeb != -100) {
      double p = (f / std::exp(t * std::log(1 + y / 100)) - a) / (1 + rates.anlgeb / 100);
      if (std::isfinite(p)) {
        price = static_cast<float>(p);
        return true;
      }
    }
    price = 0;
    return false;
  }
  if (price == 0) {
    yield = 0;
    return false;
  }
  double x = f / (a + price * (1 + rates.anlgeb / 100));
  // Written as a negation so that NaN is refused too; the logarithm below needs a positive x.
  if (!(x > 0) || !std::isfinite(x)) return false;
  double y = (std::exp(std::log(x) / t) - 1) * 100;
  if (!std::isfinite(y)) return false;  // beyond any number (days before maturity, tiny price)
  yield = static_cast<float>(y);
  return true;
}

bool BondYield(Database& db, int bond, const BondRates& rates, float& yield, float& price,
               PackedDate date, int direction) {
  SecurityRecord& r = db.Record(bond);
  int n = CouponsPerYear(r);
  // A missing date counts as 0 days and so takes the matured path.
  long days = r.bond.maturity == 0 || date == 0
                  ? 0
                  : static_cast<long>(DayNumberFromPackedDate(r.bond.maturity)) -
                        DayNumberFromPackedDate(date);
  return BondYieldOf(r.bond.coupon, n, days, rates, yield, price, direction);
}

double AccruedInterest(double coupon, int n, PackedDate maturity, DayNumber today) {
  n = std::max(n, 1);
  long days = static_cast<long>(DayNumberFromPackedDate(maturity)) - today;
  if (days <= 0) return 0;  // matured: nothing accrues any more
  double t = static_cast<double>(days) / 360;
  // Unlike a in BondYieldOf, no tax is taken off. A coupon of 8 paid twice a year with 270 days
  // left gives 8 / 2 * (1 - 0.5) = 2.
  return coupon / n * (1 - Frac(n * t));
}

}  // namespace zentar
