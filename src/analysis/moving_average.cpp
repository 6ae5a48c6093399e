/*
 * Walks the line once, feeding a ring buffer whose sum and count of nonzero values are updated
 * with each feed, so an average costs the same however long the window is.
 */
#include "analysis/moving_average.h"

#include <cstddef>

namespace zentar {

std::vector<std::optional<double>> LineMovingAverage(const std::vector<LinePoint>& line,
                                                     int length) {
  std::vector<std::optional<double>> averages;
  if (length < 1 || line.empty()) return averages;
  averages.reserve(line.size());
  std::vector<double> ring(static_cast<std::size_t>(length), 0.0);
  std::size_t pos = 0;
  long fed = 0;
  int nonzero = 0;
  double sum = 0;
  auto feed = [&](double v) {
    if (v == 0 && fed == 0) return;  // nothing before the first value
    double old = ring[pos];
    if (old != 0) --nonzero;
    if (v != 0) ++nonzero;
    sum += v - old;
    ring[pos] = v;
    if (++pos == ring.size()) pos = 0;
    ++fed;
  };
  DayNumber next_day = line.front().day;
  for (const LinePoint& p : line) {
    for (; next_day < p.day; ++next_day)
      if (IsTradingDay(next_day)) feed(0);
    feed(p.value);
    next_day = p.day + 1;
    // With length 3, the values 10, 20, 30, 40 give their first average at the fourth: (20 + 30 +
    // 40) / 3 = 30.
    if (fed >= length + 1 && nonzero > 0)
      averages.emplace_back(sum / nonzero);
    else
      averages.emplace_back();
  }
  return averages;
}

}  // namespace zentar
