// Point-and-figure columns (a stretch of the real DAX worked by hand, the edge cases of box
// and reversal) and the advance-decline line (the demo indexes worked by hand, a rising
// series, periods too long), and both drawn as charts of the demo data.
#include "chart/point_figure.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/texts.h"
#include "chart/chart_fixture.h"
#include "test_paths.h"

namespace zentar {
namespace {

// Closes of a demo CSV file (date,open,high,low,close,volume) from first to last, inclusive.
std::vector<PfPrice> CsvCloses(const std::string& file, const std::string& first,
                               const std::string& last) {
  std::ifstream in(std::string(ZENTAR_DEMO_PRICES) + "/" + file);
  std::vector<PfPrice> out;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::string date = line.substr(0, 10);
    if (date < first || date > last) continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    int y = std::stoi(date.substr(0, 4)), m = std::stoi(date.substr(5, 2)),
        d = std::stoi(date.substr(8, 2));
    out.push_back({PackDate(d, m, y), std::stod(f[4])});
  }
  return out;
}

TEST(PointFigure, DaxAugustToSeptember1991WorkedByHand) {
  // 9.8. to 30.9.1991: the fall of 19 August and the way back. The average is about 1630, so
  // the box is 16 points. Reversal 2 (32 points):
  //   9.8.  1633.47  first column falling (12.8. is lower): base trunc(1633.47 + 16) = 1649,
  //                  count -1, end 1633
  //   13.8. 1650.43  one box up: a reversal too small
  //   19.8. 1501.82  (1501.82 - 1633) / 16 = -8.2: 8 boxes more, count -9, end 1505
  //   21.8. 1603.65  (1603.65 - 1505) / 16 = 6.2: a new rising column at 1505, count 6
  //   22.8. 1622.49, 23.8. 1636.68, 26.8. 1652.10: one box each, count 9, end 1649
  //   10.9. 1625.80  -1.45: one box down, too small; so are 11.9. to 19.9.
  //   20.9. 1616.13  (1616.13 - 1649) / 16 = -2.05: a new falling column at 1649, count -2
  //   23.9. to 30.9. 1605.47 (-0.72 from its end 1617): nothing more
  std::vector<PfPrice> v = CsvCloses("dax-1991-1998.csv", "1991-08-09", "1991-09-30");
  ASSERT_EQ(v.size(), 37u);
  double sum = 0;
  for (const PfPrice& p : v) sum += p.value;
  PfBox box = PointFigureBox(sum / static_cast<double>(v.size()));
  ASSERT_EQ(box.box, 16);
  ASSERT_EQ(box.units, 1);
  PfChart c = PointFigureColumns(v, box, 2);
  std::vector<PfColumn> want = {{PackDate(9, 8, 1991), 1649, -9},
                                {PackDate(21, 8, 1991), 1505, 9},
                                {PackDate(20, 9, 1991), 1649, -2}};
  EXPECT_EQ(c.columns, want);
  EXPECT_DOUBLE_EQ(c.last, 1605.47);
  // with the usual reversal of 3 boxes the last fall is too small
  want.pop_back();
  EXPECT_EQ(PointFigureColumns(v, box, 3).columns, want);
}

TEST(PointFigure, BoxesAndReversals) {
  struct BoxCase {
    double average;
    int box, units;
  } boxes[] = {{5, 5, 100},  // a box of 0.05 in hundredths
               {9.99, 9, 100}, {10, 1, 10},    {99.9, 9, 10}, {100, 1, 1},
               {1625, 16, 1},  {0.005, 1, 100}};  // below one hundredth: still one unit
  for (const BoxCase& b : boxes) {
    PfBox got = PointFigureBox(b.average);
    EXPECT_EQ(got.box, b.box) << b.average;
    EXPECT_EQ(got.units, b.units) << b.average;
  }
  PfBox ten{10, 1};
  auto day = [](int d) { return PackDate(static_cast<uint8_t>(d), 3, 1995); };
  struct Case {
    const char* what;
    std::vector<double> values;
    std::vector<PfColumn> columns;
  } cases[] = {
      {"prices that never change: one column of one box",
       {100, 100, 100, 100},
       {{day(1), 110, -1}}},
      {"up 5 boxes, back by exactly 3: a new column at the old end",
       {100, 150, 120},
       {{day(1), 90, 6}, {day(3), 150, -3}}},
      {"up 5 boxes, back by 2: nothing changes", {100, 150, 130}, {{day(1), 90, 6}}},
  };
  for (const Case& c : cases) {
    std::vector<PfPrice> v;
    for (std::size_t i = 0; i < c.values.size(); ++i)
      v.push_back({day(static_cast<int>(i) + 1), c.values[i]});
    EXPECT_EQ(PointFigureColumns(v, ten, 3).columns, c.columns) << c.what;
  }
}

TEST_F(Chart, AdvanceDeclineLineOfTheDemoIndexesWorkedByHand) {
  // DAX and FTSE 100, 1.7. to 9.7.1991: 2.7. DAX down, FTSE up: 0; 3.7. both down: -2;
  // 4.7. both up: +2; 5.7. DAX down, FTSE up: 0; 8.7. both down: -2; 9.7. both up: +2.
  // Running sums 0 0 -2 0 0 -2 0, the least -2: every value + 12.
  std::vector<PriceEntry> line;
  ASSERT_EQ(AdvanceDeclineLine(db, {1, 2}, PackDate(1, 7, 1991), PackDate(9, 7, 1991), line),
            AdLineResult::kOk);
  std::vector<uint16_t> values;
  for (const PriceEntry& e : line) values.push_back(e.close);
  EXPECT_EQ(values, (std::vector<uint16_t>{12, 12, 10, 12, 12, 10, 12}));
  EXPECT_EQ(line.front().date, PackDate(1, 7, 1991));
  EXPECT_EQ(line.back().date, PackDate(9, 7, 1991));
  EXPECT_FALSE(db.Record(1).series_loaded);  // the prices were released again
  // a security without prices adds nothing
  std::vector<PriceEntry> with_empty;
  ASSERT_TRUE(LoadPrices(db, 5));
  std::vector<PriceEntry> saved = db.Record(5).closes;
  db.Record(5).closes.clear();
  ASSERT_EQ(
      AdvanceDeclineLine(db, {1, 2, 5}, PackDate(1, 7, 1991), PackDate(9, 7, 1991), with_empty),
      AdLineResult::kOk);
  ASSERT_EQ(with_empty.size(), line.size());
  for (std::size_t k = 0; k < line.size(); ++k) EXPECT_EQ(with_empty[k].close, line[k].close);
  db.Record(5).closes = saved;
}

TEST_F(Chart, AdvanceDeclineLineEdges) {
  // a security that rises every trading day: a straight line from 10 upwards
  ASSERT_TRUE(LoadPrices(db, 5));
  SecurityRecord& r = db.Record(5);
  r.closes.clear();
  for (DayNumber d = DayNumberFromDate(2, 1, 1995); r.closes.size() < 100; ++d)
    if (IsTradingDay(d))
      r.closes.push_back(
          {PackedDateFromDayNumber(d), static_cast<uint16_t>(1000 + r.closes.size())});
  std::vector<PriceEntry> line;
  ASSERT_EQ(AdvanceDeclineLine(db, {5}, r.closes.front().date, r.closes.back().date, line),
            AdLineResult::kOk);
  ASSERT_EQ(line.size(), 100u);
  for (std::size_t k = 0; k < line.size(); ++k) EXPECT_EQ(line[k].close, 10 + k) << k;
  // 16001 trading days are too many, 16000 are not
  DayNumber first = DayNumberFromDate(2, 1, 1952), d = first;
  int count = 0;
  for (; count < 16000; ++d)
    if (IsTradingDay(d)) ++count;
  PackedDate end16000 = PackedDateFromDayNumber(d - 1);
  while (!IsTradingDay(d)) ++d;
  EXPECT_EQ(AdvanceDeclineLine(db, {5}, PackedDateFromDayNumber(first), end16000, line),
            AdLineResult::kOk);
  EXPECT_EQ(line.size(), 16000u);
  EXPECT_EQ(
      AdvanceDeclineLine(db, {5}, PackedDateFromDayNumber(first), PackedDateFromDayNumber(d), line),
      AdLineResult::kTooLong);
  // one trading day is too few
  EXPECT_EQ(AdvanceDeclineLine(db, {5}, PackDate(2, 1, 1995), PackDate(2, 1, 1995), line),
            AdLineResult::kTooShort);
}

TEST_F(Chart, PointAndFigureOfTheDax) {
  point_figure = true;
  ASSERT_TRUE(Draw({1}, PackDate(1, 7, 1991), PackDate(30, 12, 1998)));
  ExpectGolden(Charts().surface, "dax_point_figure");
  const GraphicsImage& img = Charts().surface.image;
  EXPECT_TRUE(HasText(img, "3-box-"));
  EXPECT_TRUE(HasText(img, "Umkehr"));
  EXPECT_TRUE(HasText(img, "21.08.91"));  // the first date with room (the axis crosses 1.7.)
  // the box from the average price of the whole series: 1 % of it, in whole points
  bool box_text = false;
  for (const ImageText& t : img.texts) box_text |= t.text.rfind("x=", 0) == 0 && t.text.size() > 2;
  EXPECT_TRUE(box_text);
  EXPECT_TRUE(view.points.empty());  // no line, no cursor
  // several securities: no point-and-figure chart
  EXPECT_FALSE(Draw({1, 2}, PackDate(1, 7, 1991), PackDate(30, 12, 1998)));
}

TEST_F(Chart, AdvanceDeclineLineOfTheDemoSecuritiesAsChart) {
  testing::UiFixture f;
  f.keys.Add(InputEvent::Char(key::kEnter));  // the period as proposed below: from
  f.keys.Add(InputEvent::Char(key::kEnter));  // and to
  f.keys.Add(InputEvent::Char(key::kEsc));    // out of the chart
  ConfigSettings.date[kAdline] = PackDate(1, 1, 1996);
  Charts().ad_end = PackDate(30, 12, 1998);
  KeyPress k = AdvanceDeclineChart(db, f.ui, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(k.ch, key::kEsc);
  ASSERT_EQ(f.display.images.size(), 1u);
  const GraphicsImage& img = f.display.images[0];
  // the line runs over the trading days: from 2.1.1996 (1.1. is a holiday)
  EXPECT_TRUE(HasText(img, "Darstellung der Advance-Decline-Line vom " +
                               DateText(PackDate(2, 1, 1996)) + " bis " +
                               DateText(PackDate(30, 12, 1998))));
  EXPECT_TRUE(HasText(img, "AD-Line"));
  Charts().surface.image = img;
  ExpectGolden(Charts().surface, "adline_demo");
  // the record of the first security is itself again
  EXPECT_FALSE(db.Record(1).series_loaded);
  ASSERT_TRUE(LoadPrices(db, 1));
  EXPECT_EQ(db.Record(1).closes.front().date, PackDate(1, 7, 1991));
  EXPECT_EQ(ConfigSettings.date[kAdline], PackDate(1, 1, 1996));
  EXPECT_FALSE(f.display.showing_image);
}

}  // namespace
}  // namespace zentar
