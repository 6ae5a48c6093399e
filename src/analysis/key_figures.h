// The key figures of a share or currency at its latest close: price, earnings, P/E ratio,
// meeting date, dividend yields, correlation, the three moving averages and their distances,
// momentum, relative strength, volatility and stochastic; interactive with typed values.
#pragma once

#include "db/database.h"
#include "ui/keys.h"

namespace zentar {

struct Ui;

// The window below the detail screen's fields. display_only draws it once and returns 0;
// otherwise the fields are edited until Esc, F10, Tab or Shift-Tab, which is returned.
KeyPress KeyFigures(Database& db, Ui& ui, int security, bool display_only);

}  // namespace zentar
