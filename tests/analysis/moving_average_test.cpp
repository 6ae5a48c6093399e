// The moving averages of a chart's line, worked by hand on a fortnight: the window filled up
// to length + 1 values, trading days without a value fed as 0 but not counted, weekends not
// fed, leading zeros skipped, a window of zeros without an average.
#include "analysis/moving_average.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zentar {
namespace {

TEST(LineMovingAverage, HandWorkedLines) {
  InitTradingCalendar();
  // Monday 3 June to Friday 14 June 2002: ten trading days, no holiday among them
  auto day = [](int d) { return DayNumberFromDate(d, 6, 2002); };
  for (int d : {3, 4, 5, 6, 7, 10, 11, 12, 13, 14}) ASSERT_TRUE(IsTradingDay(day(d))) << d;
  for (int d : {8, 9}) ASSERT_FALSE(IsTradingDay(day(d))) << d;
  const std::optional<double> none;
  struct Case {
    const char* what;
    int length;
    std::vector<std::pair<int, double>> line;  // day of June, value
    std::vector<std::optional<double>> averages;
  };
  const Case cases[] = {
      {"counts from the third value on",
       2,
       {{3, 10}, {4, 20}, {5, 30}, {6, 40}},
       {none, none, 25, 35}},
      {"a trading day without a value is a 0 in the window, not in the divisor",
       2,
       {{3, 10}, {4, 20}, {6, 40}},
       {none, none, 40}},
      {"the weekend is not fed", 2, {{7, 10}, {10, 20}, {11, 30}}, {none, none, 25}},
      {"leading zeros are skipped",
       2,
       {{3, 0}, {4, 0}, {5, 10}, {6, 20}, {7, 30}},
       {none, none, none, none, 25}},
      {"a window of zeros has no average",
       1,
       {{3, 10}, {4, 20}, {5, 0}, {6, 5}},
       {none, 20, none, 5}},
      {"a gap longer than the window",
       3,
       {{3, 10}, {4, 20}, {5, 30}, {6, 40}, {14, 50}},
       {none, none, none, 30, 50}},
  };
  for (const Case& c : cases) {
    std::vector<LinePoint> line;
    for (auto [d, v] : c.line) line.push_back({day(d), v});
    EXPECT_EQ(LineMovingAverage(line, c.length), c.averages) << c.what;
  }
  std::vector<LinePoint> line{{day(3), 10}, {day(4), 20}};
  EXPECT_TRUE(LineMovingAverage(line, 0).empty());
  EXPECT_TRUE(LineMovingAverage({}, 2).empty());
}

}  // namespace
}  // namespace zentar
