// Bond yield: the yield to maturity at a price after income tax on the coupons, with the
// coupons reinvested until maturity and the buying fees and accrued interest paid on
// purchase; the price for a wanted yield; the window "Renditeberechnung" and the accrued
// interest for a nominal amount.
#pragma once

#include <cstdint>

#include "db/database.h"
#include "ui/keys.h"

namespace zentar {

struct Ui;

constexpr int kYieldFromPrice = 0;
constexpr int kPriceFromYield = 1;

// The rates the computation takes from the settings, in percent.
struct BondRates {
  double zins = 0;    // reinvestment of the coupons (ZINS)
  double ekst = 0;    // income tax on the coupons (EKST)
  double anlgeb = 0;  // buying fees on the price (ANLGEB)
};
BondRates BondRatesFromSettings();

// The computation on the bond's figures: coupon in percent, n coupons per year (at least 1),
// the days from the date to maturity. Returns true when the wanted value was computed.
bool BondYieldOf(double coupon, int n, long days, const BondRates& rates, float& yield,
                 float& price, int direction);

// For bond i (table index) at date: yield from price (direction 0) or price from yield
// (direction 1), with the settings' rates. On or after maturity the yield is the coupon and
// the price 100 (false). Coupons per year of 0 count as 1 and are put into the record.
bool BondYield(Database& db, int bond, float& yield, float& price, PackedDate date, int direction);

// The accrued interest per 100 nominal (gross) on day `today` (a day number); 0 on or after
// maturity.
double AccruedInterest(double coupon, int n, PackedDate maturity, DayNumber today);

// The window "Renditeberechnung"; display_only draws it once. Returns the key that ended the
// interactive window (Esc, F10, Tab, Shift-Tab).
KeyPress BondYieldWindow(Database& db, Ui& ui, int bond, bool display_only);

// Ctrl-Z of the bond screen: the accrued interest for a nominal amount.
void AccruedInterestDialog(Database& db, Ui& ui, int bond);

}  // namespace zentar
