// The price editor "KURSE": the closes of one security as a calendar of trading days, where
// closes are entered, changed and deleted one by one.
#pragma once

#include <vector>

#include "db/database.h"
#include "ui/keys.h"

namespace zentar {

struct Ui;

// The days of a page: the trading days from first on, and every other day with a stored
// close, in date order; count of them at most.
std::vector<PackedDate> PageDays(const SecurityRecord& r, DayNumber first, int count);
// The first day of the page of count days whose last day is last.
DayNumber PageStartEndingAt(const SecurityRecord& r, DayNumber last, int count);

// What entering a price into a day did.
enum class PriceEntryResult {
  kStored,     // stored or replaced
  kRemoved,    // a 0 removed the day's close
  kUnchanged,  // nothing to do, or the user said no
  kRefused,    // a day after today, too many closes, read-only
};
// Enters x (display units; a bond's in percent) as the close of the date: 0 removes the close
// and the day's extended entry; a price that does not fit the factor asks first and then
// chooses the factor anew. The record is marked modified; it is written by the caller.
PriceEntryResult EnterClose(Database& db, Ui& ui, int i, PackedDate date, double x);
// Removes the close and the extended entry of the date; false when it had no close.
bool RemoveClose(SecurityRecord& r, PackedDate date);

// The editor window for security i (series loaded by the caller). Returns Esc, TAB or
// Shift-TAB.
KeyPress EditPrices(Database& db, Ui& ui, int i);

}  // namespace zentar
