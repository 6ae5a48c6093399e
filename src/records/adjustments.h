// The editor window "KURSBEREINIGUNGEN" of a security's dividends and price adjustments.
#pragma once

#include <string>

#include "db/adjustments.h"
#include "db/database.h"

namespace zentar {

struct Ui;

// One line of the list: date, amount, kind, rate.
std::string AdjustmentLine(const AdjustmentEntry& a);

// The editor of security i's entries; marks the security modified when something changed.
void EditAdjustments(Database& db, Ui& ui, int i);

}  // namespace zentar
