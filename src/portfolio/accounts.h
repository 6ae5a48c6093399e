// The cash accounts of a depot: the account list "KONTEN", editing, adding and removing.
#pragma once

#include <string_view>

#include "portfolio/depots.h"

namespace zentar {

struct Ui;

// Adds the amount to account k (1-based); false when it would leave the account's range.
bool ChangeBalance(Depot& depot, int k, double amount);
// Appends an empty account; 0 when the depot has 255 already.
int AddAccount(Depot& depot);
void RemoveAccount(Depot& depot, int k);
// Reads an amount as typed ("," or "." as decimal point, "-" in front); false when the text
// is none or lies above the limit.
bool AmountFromText(std::string_view text, double limit, double& amount);

// The account screen of the open depot; true when it changed the depot (which the caller
// writes). In read-only mode it only shows the accounts.
bool AccountScreen(Database& db, Ui& ui, Depot& depot);

}  // namespace zentar
