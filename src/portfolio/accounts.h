// The cash accounts of a depot: the account list "KONTEN", editing, adding and removing.
#pragma once

#include "portfolio/depots.h"

namespace zentar {

struct Ui;

// Adds the amount to account k (1-based); false when it would leave the account's range.
bool ChangeBalance(Depot& depot, int k, double amount);
// Appends an empty account; 0 when the depot has 255 already.
int AddAccount(Depot& depot);
void RemoveAccount(Depot& depot, int k);

// The account screen of the open depot; true when it changed the depot (which the caller
// writes). In read-only mode it only shows the accounts.
bool AccountScreen(Database& db, Ui& ui, Depot& depot);

}  // namespace zentar
