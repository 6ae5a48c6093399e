// The option-warrant analysis window "OS-Analyse": the figures at the latest common date of
// warrant and base, the what-if edits of the prices, the premium and the rate, and the
// number fields in place that the bond and key-figure windows use too. The arithmetic is in
// warrant_math.h; the interest rate is taken from the settings here.
#pragma once

#include <string>

#include "analysis/warrant_math.h"
#include "db/database.h"
#include "ui/keys.h"

namespace zentar {

struct Ui;

// Analysis modes.
constexpr int kAnalysisInteractive = 0;
constexpr int kAnalysisQuiet = 1;    // no screen output
constexpr int kAnalysisDisplay = 2;  // the summary of the detail screen, no keys

// The Black-Scholes value (warrant_math.h) with the ZINS setting, as the window shows it.
float BlackScholesValue(Database& db, const WarrantState& a);

struct WarrantFigures : WarrantPremiums {
  KeyPress key;  // what ended the interactive mode
};

// The analysis of warrant with its base (table indexes; base 0: none set). Quiet mode shows
// nothing and releases the series again; ui may then be null.
WarrantFigures WarrantAnalysis(Database& db, Ui* ui, int warrant, int base, int mode);

// A number field at (col, row) with value as preset; Enter takes a value >= 0 (any value
// with negative_allowed). The value is then written there with the decimals, fewer when it
// does not fit the width. Returns true when a value was taken.
bool EditValueInPlace(Ui& ui, int col, int row, int width, int decimals, float& value, double upper,
                      bool negative_allowed = false);
// The value as EditValueInPlace writes it: decimals dropped one at a time to fit the width.
std::string ValueInWidth(double value, int width, int decimals);

}  // namespace zentar
