// The arithmetic of the key figures of a share or currency at its latest close: the last
// dividend and the meeting before it, dividend yields, the correlation and the other
// indicators at the latest close, the three moving averages, percent distances and the
// start price of the momentum. The windows and the tax credit come in as KeyFigureSettings;
// nothing here draws or reads the configuration.
#pragma once

#include <array>

#include "analysis/indicators.h"
#include "db/database.h"

namespace zentar {

// The windows (trading days, 0: none) and the tax credit the key figures use.
struct KeyFigureSettings {
  int correlation = 0;            // KORREL
  std::array<int, 3> averages{};  // GLD1, GLD2, GLD3
  int momentum = 0;               // MOMENT
  int rsi = 0;                    // RSI
  int volatility = 0;             // VOLAT
  int stochastic = 0;             // STOCHA
  float steuer = 0;               // STEUER: tax credit on dividends in percent
};

// The amount of the security's last dividend entry and the meeting date before it: the
// trading day before the entry (0 for the placeholder date 1 January). Zeros without one.
struct DividendFigures {
  float amount = 0;
  PackedDate meeting = 0;
};
DividendFigures LastDividendOf(const SecurityRecord& r);

// The dividend yields in percent at the price; the gross one with the tax credit.
float NetDividendYield(float dividend, float price);
float GrossDividendYield(float dividend, float price, float steuer);

// (to - from) / from in percent.
float PercentFrom(float from, float to);

// The security the window names beside the correlation of security i: its own choice, else
// the catalogue's reference (table index; 0: none; unlike CorrelationReference of
// indicators.h without a check of type or range).
int KeyFigureReference(const Database& db, int i);

// The indicator over window days at the latest close, with price as that day's price; false
// for a window of 0 or below or when it has no value.
bool IndicatorAtLatest(Database& db, int i, int window, IndicatorKind kind, float price,
                       float& value);

// The three moving averages at the latest close (0 for a window of 0 or without a value).
std::array<float, 3> AveragesAtLatest(Database& db, int i, const std::array<int, 3>& windows,
                                      float price);

// The start price of the momentum over days trading days up to the latest close on last; 0:
// no value.
float MomentumStartPrice(const Database& db, int i, int days, PackedDate last);

}  // namespace zentar
