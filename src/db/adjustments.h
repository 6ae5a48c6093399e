// Dividends and price adjustments of a security: the amounts that charts, indicators and
// valuations subtract from earlier prices, and the two stored forms of an amount (a real, or a
// foreign amount with its rate).
#pragma once

#include <cstddef>

#include "db/database.h"

namespace zentar {

// The amount in the security's price currency: a foreign amount counts with its rate on a
// security quoted in DM, as it is on one quoted in that currency.
double AdjustmentAmount(const AdjustmentEntry& a, const SecurityRecord& r);
// The amounts of all entries dated on or before the date, in stored order.
double AdjustmentSum(const SecurityRecord& r, PackedDate date);
// Subtracts the amounts of the entries from cursor on that are dated on or before the date;
// the cursor moves past them (for walking a price series forward).
double SubtractAdjustments(double value, std::size_t& cursor, PackedDate date,
                           const SecurityRecord& r);

// Setting the amount: the real form, or a foreign amount with its rate (0: back to the real
// form).
void SetAdjustmentAmount(AdjustmentEntry& a, double amount);
void SetAdjustmentRate(AdjustmentEntry& a, double rate);
double AdjustmentRate(const AdjustmentEntry& a);  // 0 in the real form
// The stored amount as entered (the foreign amount itself in the foreign form).
double AdjustmentValue(const AdjustmentEntry& a);

}  // namespace zentar
