// The trade screens of a depot: the holdings "BESTAND", the trade list of a holding with its
// entry editor and the purchase analysis, the fee schedule, the balance window of the depot
// screen and the switches of the valuation.
#pragma once

#include <string>

#include "portfolio/depots.h"

namespace zentar {

struct Ui;

// The holdings screen of depot j (open as d). The depot is written after every action that
// changed it; modified tells the caller what is still unwritten.
void HoldingsScreen(Database& db, Ui& ui, int j, Depot& d, bool& modified);
// The fee schedule window "Gebührenstruktur"; true when it changed the fees.
bool FeeScheduleEditor(Database& db, Ui& ui, Depot& d);
// Draws the balance "BILANZ in DM" of the depot into rows 10..21 of the depot screen.
void DrawDepotBalance(Database& db, Ui& ui, Depot& d);

// The switches and checks the depot screen shares with the trade screens.
void ChooseRealisation(Ui& ui);  // F5 "Abrechnen nach"
void EditTaxCredit(Ui& ui);      // "Steuergutschrift auf Dividenden in %:"
void EditBalanceDate(Ui& ui);    // "Bilanzieren ab:"
void CheckLimitOrders(Database& db, Ui& ui, const Depot& d);

// The trade list of holding k (0-based); true when it changed the depot.
bool TradeListScreen(Database& db, Ui& ui, Depot& d, std::size_t k);

}  // namespace zentar
