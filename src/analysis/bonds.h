// The window "Renditeberechnung" of the bond screen with the rates of the settings, and the
// accrued interest for a nominal amount. The arithmetic is in bond_math.h.
#pragma once

#include "analysis/bond_math.h"
#include "db/database.h"
#include "ui/keys.h"

namespace zentar {

struct Ui;

// The rates of the settings ZINS, EKST and ANLGEB.
BondRates BondRatesFromSettings();

// BondYield (bond_math.h) with the rates of the settings.
bool BondYield(Database& db, int bond, float& yield, float& price, PackedDate date, int direction);

// The window "Renditeberechnung"; display_only draws it once. Returns the key that ended the
// interactive window (Esc, F10, Tab, Shift-Tab).
KeyPress BondYieldWindow(Database& db, Ui& ui, int bond, bool display_only);

// Ctrl-Z of the bond screen: the accrued interest for a nominal amount.
void AccruedInterestDialog(Database& db, Ui& ui, int bond);

}  // namespace zentar
