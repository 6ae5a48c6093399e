// The moving averages drawn over a chart's price line. The window holds the last `length`
// values fed: the line's values in order from its first one that is not 0, and a 0 for every
// trading day between two of its points. The average is the window's sum divided by how many
// of its values are not 0; it counts once length + 1 values were fed and a value of the window
// is not 0. (The indicators of analysis/indicators.h count their windows back from each end
// date instead and give other values.)
#pragma once

#include <optional>
#include <vector>

#include "calendar/calendar.h"

namespace zentar {

// A point of the line: its day and its value.
struct LinePoint {
  DayNumber day = 0;
  double value = 0;
};

// The average after each point of the line (days ascending), empty where it does not count
// yet. A length below 1 gives no values at all (an empty vector).
std::vector<std::optional<double>> LineMovingAverage(const std::vector<LinePoint>& line,
                                                     int length);

}  // namespace zentar
