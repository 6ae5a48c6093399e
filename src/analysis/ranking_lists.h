// The "Listen" pull-down: the sixteen ranking lists (ranking_values.h) with their set
// selection and questions, the list box with the detail screens and the output to a file.
#pragma once

#include <cstdint>
#include <functional>

#include "analysis/ranking_values.h"
#include "db/database.h"
#include "ui/keys.h"

namespace zentar {

struct Ui;

// The settings of the lists' values as the configuration holds them.
RankingSettings RankingSettingsFromConfig();

// Opens the detail screen of a security (table index in and out); returns Esc, Tab or
// Shift-Tab.
using DetailScreenFn = std::function<KeyPress(int&)>;

// The pull-down; returns the key that ended it (Esc, Left, Right or a menu-bar hotkey).
uint8_t ListsPullDown(Database& db, Ui& ui, const DetailScreenFn& detail);

// Resets what the lists remember between calls (tests).
void ResetRankingLists();

}  // namespace zentar
