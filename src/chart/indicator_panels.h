// The indicator panels under the price chart of one security: momentum, relative strength,
// volatility, correlation, stochastic, TBI and turnover, each computed into a series of the
// form of a price series (dates and 16-bit integers with a divisor as price factor) that is
// swapped into the security's record and drawn in its own panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "db/database.h"

namespace zentar {

// What the panels take from the configuration: whether adjusted prices are drawn (EXCUM at
// least 1) and the windows in trading days, MOMENT, RSI, VOLAT, KORREL and STOCHA, and GLD1
// and GLD2, the averages whose distance the TBI is (for its title).
struct IndicatorPanelSettings {
  bool adjusted = false;
  uint16_t momentum = 0, relative_strength = 0, volatility = 0, correlation = 0, stochastic = 0;
  uint16_t average1 = 0, average2 = 0;
};

// The indicators of the option dialog, in the order of their panels.
enum ChartIndicator : int {
  kPanelMomentum = 1,
  kPanelRelativeStrength = 2,
  kPanelVolatility = 3,
  kPanelCorrelation = 4,
  kPanelStochastic = 5,
  kPanelTbi = 6,
  kPanelVolume = 7,
};
constexpr int kPanelCount = 7;

// An indicator as integers: value = integer / divisor. Signed series keep -32767..32767 in
// the 16-bit close field, the others 0..65535.
struct IndicatorSeries {
  std::vector<PriceEntry> entries;
  uint16_t divisor = 10000;
  bool is_signed = false;
  std::size_t room = 16000;
};

// Room of a series over the period: (end - start + 1) * 5 / 7 + 5 entries, at most 16,000.
std::size_t IndicatorRoom(PackedDate start, PackedDate end);

// Appends one value: the divisor shrinks by tens (and the integers stored so far with it)
// until the value fits; a value beyond the limit even with divisor 1 is cut to it. Values
// that are not numbers, and values beyond the room, are not stored.
void AppendIndicatorValue(double value, PackedDate date, IndicatorSeries& series);

// The title of an indicator's panel (at most 40 characters, code page 437).
std::string IndicatorTitle(const Database& db, int security, int indicator,
                           const IndicatorPanelSettings& settings);

// The series of an indicator of the security over the period. Turnover and the TBI are
// given as they are: the TBI collected while the price line was drawn.
IndicatorSeries BuildIndicatorSeries(Database& db, int security, int indicator, PackedDate start,
                                     PackedDate end, const IndicatorSeries* tbi,
                                     const IndicatorPanelSettings& settings);

}  // namespace zentar
