// Bond yield arithmetic: the yield to maturity at a price after income tax on the coupons,
// with the coupons reinvested until maturity and the buying fees and accrued interest paid
// on purchase; the price for a wanted yield; the accrued interest. The rates come in as
// BondRates; nothing here reads the configuration or draws.
#pragma once

#include "calendar/calendar.h"
#include "db/database.h"

namespace zentar {

constexpr int kYieldFromPrice = 0;
constexpr int kPriceFromYield = 1;

// The rates of the computation, in percent (the settings ZINS, EKST and ANLGEB).
struct BondRates {
  double zins = 0;    // reinvestment of the coupons (ZINS)
  double ekst = 0;    // income tax on the coupons (EKST)
  double anlgeb = 0;  // buying fees on the price (ANLGEB)
};

// The computation on the bond's figures: coupon in percent, n coupons per year (at least 1),
// the days from the date to maturity. Returns true when the wanted value was computed.
bool BondYieldOf(double coupon, int n, long days, const BondRates& rates, float& yield,
                 float& price, int direction);

// For bond i (table index) at date: yield from price (direction 0) or price from yield
// (direction 1) with the rates. On or after maturity the yield is the coupon and the price
// 100 (false). Coupons per year of 0 count as 1 and are put into the record.
bool BondYield(Database& db, int bond, const BondRates& rates, float& yield, float& price,
               PackedDate date, int direction);

// The coupons per year of the bond's record; 0 counts as 1 and is put into the record.
int CouponsPerYear(SecurityRecord& bond);

// The accrued interest per 100 nominal (gross) on day `today` (a day number); 0 on or after
// maturity.
double AccruedInterest(double coupon, int n, PackedDate maturity, DayNumber today);

}  // namespace zentar
