// The chart screen: the price axis as a table of cases, charts of the demo series compared
// pixel for pixel with checked-in images, the cursor, the trend-line tool, PNG output and the
// inputs that draw nothing.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/warrants.h"
#include "app/archive_menu.h"
#include "calendar/texts.h"
#include "chart/chart_fixture.h"
#include "chart/chart_scale.h"
#include "chart/chart_screen.h"
#include "config/config.h"
#include "db/adjustments.h"
#include "db/db_test_support.h"
#include "platform/cp437.h"
#include "test_paths.h"
#include "test_support.h"

namespace zentar {
namespace {

struct ScaleCase {
  const char* what;
  double lower, upper;
  ScaleSettings settings;
  double want_lower, want_upper, want_step;
  int want_decimals;
  bool want_log;
};

TEST(ChartScale, Cases) {
  const ScaleCase cases[] = {
      {"equal bounds: one unit more, three decimals",
       50,
       50,
       {true, 1.5, false},
       49.99,
       51.01,
       0.1,
       3,
       false},
      {"MINFAK 1.5 widens 100..110 to 84..126, then rounded",
       100,
       110,
       {false, 1.5, false},
       83,
       127,
       5,
       1,
       false},
      {"Y-ZOOM keeps 100..110 tight", 100, 110, {true, 1.5, false}, 99, 111, 1, 1, false},
      {"MINFAK 0 widens nothing", 100, 110, {false, 0, false}, 99, 111, 1, 1, false},
      {"a wide range needs no widening",
       1402.3,
       6186.1,
       {false, 1.5, false},
       1390,
       6200,
       500,
       0,
       false},
      {"logarithmic axis", 1402.3, 6186.1, {false, 1.5, true}, 1390, 6200, 500, 0, true},
      {"no logarithm once the lower bound rounds to 0",
       10.19,
       138.04,
       {false, 1.5, true},
       0,
       150,
       20,
       0,
       false},
      {"small prices, two decimals", 1.19, 1.62, {true, 1.5, false}, 1.18, 1.63, 0.05, 3, false},
  };
  for (const ScaleCase& c : cases) {
    ChartScale s = ComputeChartScale(c.lower, c.upper, c.settings);
    EXPECT_NEAR(s.lower, c.want_lower, 1e-9) << c.what;
    EXPECT_NEAR(s.upper, c.want_upper, 1e-9) << c.what;
    EXPECT_NEAR(s.range, c.want_upper - c.want_lower, 1e-9) << c.what;
    EXPECT_NEAR(s.step, c.want_step, 1e-12) << c.what;
    EXPECT_EQ(s.decimals, c.want_decimals) << c.what;
    EXPECT_EQ(s.logarithmic, c.want_log) << c.what;
    if (c.want_log) {
      EXPECT_NEAR(s.log_ratio, std::log(c.want_upper / c.want_lower), 1e-12);
    }
  }
}

TEST(ChartScale, GridStepsAndDecimals) {
  // a tenth of the range: its first two digits choose 1, 2, 5 or 10
  const std::pair<double, double> steps[] = {{100, 10},  {120, 10}, {130, 20},  {250, 20},
                                             {260, 50},  {600, 50}, {610, 100}, {990, 100},
                                             {1.3, 0.2}, {0, 1}};
  for (auto [range, step] : steps) EXPECT_NEAR(GridStep(range), step, 1e-12) << range;
  const std::pair<double, int> decimals[] = {{0, 3}, {0.99, 3}, {1, 2},  {4.99, 2},
                                             {5, 1}, {19.9, 1}, {20, 0}, {5000, 0}};
  for (auto [range, d] : decimals) EXPECT_EQ(ChartDecimals(range), d) << range;
}

TEST(ChartScale, ValueToYLinearAndLogarithmic) {
  ChartFrame f;
  f.axis_y = 400;
  f.plot_height = 300;
  ChartScale linear = ComputeChartScale(100, 200, {true, 0, false});
  EXPECT_EQ(ValueToY(f, linear, linear.lower), 400);
  EXPECT_EQ(ValueToY(f, linear, linear.upper), 100);
  EXPECT_EQ(ValueToY(f, linear, (linear.lower + linear.upper) / 2), 250);
  ChartScale log = ComputeChartScale(100, 400, {true, 0, true});
  ASSERT_TRUE(log.logarithmic);
  double middle = std::sqrt(log.lower * log.upper);  // halfway up on a logarithmic axis
  EXPECT_EQ(ValueToY(f, log, middle), 250);
  EXPECT_EQ(ValueToY(f, log, 0), 400);  // no logarithm of 0: on the axis
}

TEST_F(Chart, DaxWithItsThreeMovingAverages) {
  ConfigSettings.number[kGldc3] = 14;  // the third average is off in black on black
  ASSERT_TRUE(Draw({1}, PackDate(1, 7, 1991), PackDate(30, 12, 1998)));
  ExpectGolden(Charts().surface, "dax_averages");
  const GraphicsImage& img = Charts().surface.image;
  EXPECT_TRUE(HasText(img, "DAX"));
  EXPECT_TRUE(HasText(img, "Hoch"));
  EXPECT_TRUE(HasText(img, "Tief"));
  EXPECT_TRUE(HasText(img, "GD"));
  EXPECT_TRUE(HasText(img, "200"));
  EXPECT_TRUE(HasText(img, "40"));
  EXPECT_FALSE(view.points.empty());
}

TEST_F(Chart, MicrosoftWithDailyBarsAndCircles) {
  ConfigSettings.number[kMarke] = 2;  // IBM's demo series has no highs and lows
  ASSERT_TRUE(Draw({4}, PackDate(1, 10, 2000), PackDate(31, 1, 2001)));
  ExpectGolden(Charts().surface, "msft_bars_marks");
}

TEST_F(Chart, DaxOnALogarithmicAxis) {
  ConfigSettings.number[kLogcha] = 1;
  ASSERT_TRUE(Draw({1}, PackDate(1, 7, 1991), PackDate(30, 12, 1998)));
  ASSERT_TRUE(view.scale.logarithmic);
  ExpectGolden(Charts().surface, "dax_log");
}

TEST_F(Chart, DaxAndFtseRelativeAndStacked) {
  ASSERT_TRUE(Draw({1, 2}, PackDate(1, 7, 1991), PackDate(30, 12, 1998), true));
  ExpectGolden(Charts().surface, "dax_ftse_relative");
  EXPECT_TRUE(HasText(Charts().surface.image, "Darstellung der Kurse vom " +
                                                  DateText(PackDate(1, 7, 1991)) + " bis " +
                                                  DateText(PackDate(30, 12, 1998))));
  ConfigSettings.number[kStapel] = 1;
  ASSERT_TRUE(Draw({1, 2}, PackDate(1, 7, 1991), PackDate(30, 12, 1998)));
  ExpectGolden(Charts().surface, "dax_ftse_stacked");
}

// Several securities: each line ends in its label right of the plot, at the height of its
// last price or, where that place is taken, at the nearest free one; labels never overlap.
// Labels that would read alike take the end of the name, a warrant's also beside its base
// that is not drawn; the same security twice gets its number.
TEST_F(Chart, NameLabelsAtTheRightEdge) {
  CloseDatabase(db);  // the demo warrant MICROSOFT CALL 60 on MICROSOFT
  std::string command = ZENTAR_DEMO_TOOL " . --optionsschein";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(Reload());
  ASSERT_EQ(db.Record(4).name, "MICROSOFT");
  ASSERT_EQ(db.Record(5).name, "MICROSOFT CALL 60");
  ASSERT_EQ(db.Record(7).name, "US-DOLLAR/CHF");
  const int warrant = 5, share = 4;
  // the premiums of the warrant swapped into its record, as its F4 chart shows them
  auto draw_premiums = [&] {
    LoadAnalysisSeries(db, warrant, share);
    SecurityRecord& w = db.Record(warrant);
    SecurityRecord saved = w;
    DerivedSeries premiums = WarrantChartSeries(db, warrant, share, true);
    w.closes = std::move(premiums.entries);
    w.extended.clear();
    w.adjustments.clear();
    w.price_factor = premiums.divisor;
    ChartRequest r;
    r.entries = {{warrant, ConfigSettings.Byte(kChart)}};
    r.start = w.closes.front().date;
    r.end = w.closes.back().date;
    r.title_word = "der Aufgelder";
    r.signed_series = true;
    EXPECT_EQ(StartGraphics(Charts().surface, driver), kGraphicsOk);
    bool drawn = DrawChart(Charts().surface, db, r, ChartSettingsFromConfig(), view);
    w = saved;
    return drawn;
  };
  struct Case {
    const char* what;
    std::vector<int> list;  // empty: the warrant's premiums
    PackedDate start, end;
    bool relative;
    std::vector<std::string> labels;  // of the lines in their order
    std::vector<std::string> left_out;
    bool crowded = false;  // the second line ends by the first: its label next to the first's
  };
  const Case cases[] = {
      {"ends far apart: both at their heights, the blank inside kept",
       {1, 2},
       PackDate(1, 7, 1991),
       PackDate(30, 12, 1996),
       false,
       {"DAX", "FTSE 100"},
       {"FTSE"}},
      {"5473.72 and 5455.00 on 14.08.98: FTSE 100 beside DAX, not over it",
       {1, 2},
       PackDate(1, 7, 1991),
       PackDate(14, 8, 1998),
       false,
       {"DAX", "FTSE 100"},
       {},
       true},
      {"a longer name: its first ten characters",
       {share, 7},
       PackDate(27, 9, 2000),
       PackDate(30, 3, 2001),
       false,
       {"MICROSOFT", "US-DOLLAR/"},
       {"US-DOLLAR/CHF", "US-DOLLAR"}},
      {"the warrant relative to its base: the end of its name",
       {warrant, share},
       PackDate(27, 9, 2000),
       PackDate(27, 9, 2001),
       true,
       {"FT CALL 60", "MICROSOFT"},
       {"MICROSOFT "}},
      {"the warrant's premiums: named as the warrant, not as its base",
       {},
       0,
       0,
       false,
       {"FT CALL 60"},
       {"MICROSOFT", "MICROSOFT "}},
      {"the same security twice: the second with its number",
       {1, 1},
       PackDate(1, 7, 1991),
       PackDate(30, 12, 1996),
       false,
       {"DAX", "DAX 2"},
       {},
       true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.list.empty() ? draw_premiums() : Draw(c.list, c.start, c.end, c.relative))
        << c.what;
    const GraphicsImage& img = Charts().surface.image;
    std::vector<const ImageText*> drawn;
    for (const std::string& label : c.labels) {
      auto at = std::find_if(img.texts.begin(), img.texts.end(),
                             [&](const ImageText& t) { return t.text == label; });
      if (at == img.texts.end()) {
        ADD_FAILURE() << c.what << ": no label " << label;
        continue;
      }
      EXPECT_GT(at->x, view.frame.right) << c.what << ": " << label;
      for (const ImageText* other : drawn)
        EXPECT_TRUE(at->y >= other->y + other->height || other->y >= at->y + at->height)
            << c.what << ": " << label << " on " << other->text;
      drawn.push_back(&*at);
    }
    for (const std::string& t : c.left_out) EXPECT_FALSE(HasText(img, t)) << c.what << ": " << t;
    if (drawn.size() < c.labels.size()) continue;
    // the first line's label at the height of its last point
    EXPECT_EQ(drawn[0]->y + drawn[0]->height / 2, view.points.back().y) << c.what;
    if (c.crowded) {
      EXPECT_EQ(std::abs(drawn[1]->y - drawn[0]->y), drawn[0]->height) << c.what;
    }
  }
}

TEST_F(Chart, CursorReadsTheLineAndLeavesThePictureAsItWas) {
  ASSERT_TRUE(Draw({3}, PackDate(1, 12, 2000), PackDate(29, 12, 2000)));  // wide steps
  GraphicsSurface& s = Charts().surface;
  GraphicsImage before = s.image;
  int last = static_cast<int>(view.points.size()) - 1;
  // exclusive-or: twice is nothing
  SetWriteMode(s, WriteMode::kXor);
  DrawCursorLine(s, view, last);
  EXPECT_NE(s.image.pixels, before.pixels);
  DrawCursorLine(s, view, last);
  SetWriteMode(s, WriteMode::kNormal);
  EXPECT_EQ(s.image.pixels, before.pixels);

  testing::UiFixture f;
  for (uint8_t ext : {key::kLeft, key::kLeft, key::kCtrlLeft}) f.keys.Add(InputEvent::Ext(ext));
  f.keys.Add(InputEvent::Char(key::kEsc));  // out of cursor mode
  f.keys.Add(InputEvent::Char(key::kEsc));  // out of the chart
  KeyPress k = ChartKeys(f.ui, view);
  EXPECT_EQ(k.ch, key::kEsc);
  ASSERT_EQ(f.display.images.size(), 4u);
  const ChartPoint& p = view.points[static_cast<std::size_t>(last - 6)];
  EXPECT_EQ(Charts().cursor, last - 6);
  const GraphicsImage& at = f.display.images[2];  // after Ctrl-Left
  EXPECT_TRUE(HasText(at, DateText(p.date)));
  EXPECT_EQ(at.At(p.x, p.y), ConfigSettings.Byte(kDraw) ^ before.At(p.x, p.y));
  EXPECT_EQ(f.display.images.back().pixels, before.pixels);
  EXPECT_EQ(f.display.images.back().texts, before.texts);
}

TEST_F(Chart, TrendLineDrawsAndErases) {
  ConfigSettings.number[kDraw] = 14;
  ASSERT_TRUE(Draw({3}, PackDate(1, 6, 2000), PackDate(29, 12, 2000)));
  const ChartFrame& fr = view.frame;
  int cx = (fr.plot_start + fr.right) / 2, cy = (fr.top + fr.axis_y) / 2;
  testing::UiFixture f;
  auto ext = [&](uint8_t code) { f.keys.Add(InputEvent::Ext(code)); };
  auto ch = [&](uint8_t c) { f.keys.Add(InputEvent::Char(c)); };
  ch(12);           // Ctrl-L
  ch(key::kEnter);  // start point
  ext(key::kCtrlRight);
  ext(key::kCtrlRight);
  ext(145);             // Ctrl-Down: the cross 20 right, 10 down
  ch(key::kEnter);      // a provisional line
  ch(key::kBackspace);  // erased, the start point gone
  ch(key::kEnter);      // a new start at the cross
  ext(key::kCtrlLeft);  // 10 to the left
  ch(10);               // Ctrl-Enter: the line for good, extended both ways
  ch(key::kEsc);
  ch(key::kEsc);
  ChartKeys(f.ui, view);
  EXPECT_EQ(f.display.last_bell_frequency, 880);
  const auto& images = f.display.images;
  ASSERT_EQ(images.size(), 11u);
  uint8_t back = ConfigSettings.Byte(kBackgr);
  // provisional line from (cx, cy) to (cx + 20, cy + 10): its middle is drawn, then erased
  EXPECT_EQ(images[5].At(cx + 10, cy + 5), 14);
  EXPECT_EQ(images[6].At(cx + 10, cy + 5), back);
  // the final line from (cx + 20, cy + 10) to (cx + 10, cy + 10), reaching 10 further both ways
  for (int x : {cx + 30, cx + 25, cx + 5, cx}) EXPECT_EQ(images.back().At(x, cy + 10), 14) << x;
}

TEST_F(Chart, TrendLineCrossMovesThreePixelsWithShift) {
  ConfigSettings.number[kDraw] = 14;
  ASSERT_TRUE(Draw({3}, PackDate(1, 6, 2000), PackDate(29, 12, 2000)));
  const ChartFrame& fr = view.frame;
  int cx = (fr.plot_start + fr.right) / 2, cy = (fr.top + fr.axis_y) / 2;
  testing::UiFixture f;
  InputEvent shift_right = InputEvent::Ext(key::kRight), shift_up = InputEvent::Ext(key::kUp);
  shift_right.shift = shift_up.shift = true;
  f.keys.Add(InputEvent::Char(12));  // Ctrl-L
  f.keys.Add(shift_right);
  f.keys.Add(shift_up);
  f.keys.Add(InputEvent::Ext(key::kRight));   // and one plain step
  f.keys.Add(InputEvent::Char(key::kEnter));  // the start point where the cross is
  f.keys.Add(InputEvent::Char(key::kEsc));
  f.keys.Add(InputEvent::Char(key::kEsc));
  ChartKeys(f.ui, view);
  const GraphicsImage& at = f.display.images[4];  // the cross after the three moves
  int x = cx + 4, y = cy - 3;
  EXPECT_EQ(at.At(x, y), 14);      // its centre
  EXPECT_EQ(at.At(x + 4, y), 14);  // the ends of its arms
  EXPECT_EQ(at.At(x, y - 4), 14);
}

TEST_F(Chart, F2SavesThePictureAsPng) {
  ASSERT_TRUE(Draw({3}, PackDate(1, 6, 2000), PackDate(29, 12, 2000)));
  testing::UiFixture f;
  f.keys.Add(InputEvent::Ext(key::kF2));
  f.keys.Add(InputEvent::Char(key::kEnter));  // the proposed name
  f.keys.Add(InputEvent::Char(key::kEsc));
  ChartKeys(f.ui, view);
  ASSERT_TRUE(std::filesystem::exists("CHART.PNG"));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, "CHART.PNG"));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  png_image_free(&image);
  EXPECT_EQ(f.display.images.size(), 1u);  // the chart again after the prompt
  EXPECT_TRUE(f.display.showing_image);
}

TEST_F(Chart, InputsThatDrawNothing) {
  SecurityRecord& ibm = db.Record(3);
  ASSERT_TRUE(LoadPrices(db, 3));
  // a period of one trading day, a Sunday and Monday
  EXPECT_FALSE(Draw({3}, PackDate(1, 10, 2000), PackDate(2, 10, 2000)));
  // prices of 0: an upper bound of 0
  std::vector<PriceEntry> saved = ibm.closes;
  for (PriceEntry& e : ibm.closes) e.close = 0;
  EXPECT_FALSE(Draw({3}, PackDate(1, 1, 1991), PackDate(29, 12, 2000)));
  // one price only: a direct chart draws nothing and shows no picture
  ibm.closes = {saved.back()};
  testing::UiFixture f;
  KeyPress k = DirectChart(db, f.ui, 3, 0, false, {0, key::kF9, false});
  EXPECT_EQ(k.ch, key::kEsc);
  EXPECT_TRUE(f.display.images.empty());
  // no prices at all: the message
  ibm.closes.clear();
  f.display.keep_history = true;
  f.keys.Add(InputEvent::Char(key::kEsc));
  DirectChart(db, f.ui, 3, 0, false, {0, key::kF9, false});
  EXPECT_TRUE(f.WasShown("Keine Kurse vorhanden"));
  EXPECT_TRUE(f.display.images.empty());
  ibm.closes = saved;
}

TEST_F(Chart, SixteenThousandCloses) {
  SecurityRecord& r = db.Record(5);
  ASSERT_TRUE(LoadPrices(db, 5));
  r.closes.clear();
  r.extended.clear();
  r.adjustments.clear();
  for (DayNumber d = DayNumberFromDate(2, 1, 1951); r.closes.size() < 16250; ++d)
    if (IsTradingDay(d))
      r.closes.push_back(
          {PackedDateFromDayNumber(d), static_cast<uint16_t>(1000 + r.closes.size() % 5000)});
  ASSERT_TRUE(Draw({5}, r.closes.front().date, r.closes.back().date));
  EXPECT_EQ(view.points.size(), 16250u);
  EXPECT_EQ(view.points.back().date, r.closes.back().date);
  EXPECT_LE(view.points.back().x, view.frame.right);
}

}  // namespace
}  // namespace zentar

namespace zentar {
namespace {

TEST_F(Chart, AdjustedAndPlainCurvesWithoutAverages) {
  // IBM: a dividend of 20 on 2.10.2000 lowers the prices before it; with both curves (EX-CUM
  // 2) the axis spans the adjusted and the plain prices, and no average is drawn
  ASSERT_TRUE(LoadPrices(db, 3));
  AdjustmentEntry dividend;
  dividend.date = PackDate(2, 10, 2000);
  SetAdjustmentAmount(dividend, 20);
  db.Record(3).adjustments = {dividend};
  ConfigSettings.number[kGldc3] = 14;
  ConfigSettings.number[kYZoom] = 1;  // no widening that could pass for the adjustment
  const SecurityRecord& ibm = db.Record(3);
  double before_low = 1e9, high = 0;
  for (const PriceEntry& e : ibm.closes) {
    double v = static_cast<double>(e.close) / ibm.price_factor;
    if (e.date >= PackDate(1, 6, 2000) && e.date < dividend.date)
      before_low = std::min(before_low, v);
    if (e.date >= PackDate(1, 6, 2000) && e.date <= PackDate(29, 12, 2000))
      high = std::max(high, v);
  }
  for (int ex_cum : {1, 2}) {
    ConfigSettings.number[kExCum] = ex_cum;
    ASSERT_TRUE(Draw({3}, PackDate(1, 6, 2000), PackDate(29, 12, 2000)));
    const GraphicsImage& img = Charts().surface.image;
    int average_pixels = 0;
    for (uint8_t p : img.pixels) average_pixels += p == 3 || p == 11 || p == 14;
    EXPECT_LE(view.scale.lower, before_low - 20) << ex_cum;  // the adjusted curve fits
    if (ex_cum == 1) {
      EXPECT_GT(average_pixels, 200);
    } else {
      EXPECT_EQ(average_pixels, 0);
      EXPECT_GE(view.scale.upper, high);  // and so does the plain one
    }
  }
  db.Record(3).adjustments.clear();
}

TEST_F(Chart, TabSteppingWrapsAroundTheTable) {
  struct Case {
    int first;
    InputEvent step;
    const char* next_title;
  } cases[] = {{6, InputEvent::Char(key::kTab), "DAX"},
               {1, InputEvent::Ext(key::kShiftTab), "US-DOLLAR/CHF"}};
  for (const Case& c : cases) {
    ResetCharts();
    testing::UiFixture f;
    f.keys.Add(c.step);
    f.keys.Add(InputEvent::Char(key::kEsc));
    GeneralChart(db, f.ui, {c.first}, {0, key::kF9, false});
    ASSERT_EQ(f.display.images.size(), 2u);
    EXPECT_TRUE(HasText(f.display.images[1], c.next_title)) << c.next_title;
    // the same period: the first date label of the chart before
    const GraphicsImage& a = f.display.images[0];
    const GraphicsImage& b = f.display.images[1];
    auto first_label = [](const GraphicsImage& img) {
      const ImageText* low = nullptr;  // the lowest and leftmost text: the first date
      for (const ImageText& t : img.texts)
        if (!low || t.y > low->y || (t.y == low->y && t.x < low->x)) low = &t;
      return low ? low->text : std::string();
    };
    EXPECT_EQ(first_label(b), first_label(a)) << c.next_title;
    EXPECT_FALSE(f.display.showing_image);  // back in text mode at the end
  }
}

TEST_F(Chart, DefaultStartBeforeTheFirstPriceIsCleared) {
  ConfigSettings.date[kMindat] = PackDate(1, 1, 1960);
  testing::UiFixture f;
  f.keys.Add(InputEvent::Char(key::kEsc));
  GeneralChart(db, f.ui, {4}, {0, key::kF9, false});  // MICROSOFT from 27.9.2000
  EXPECT_EQ(ConfigSettings.date[kMindat], 0);
  ASSERT_EQ(f.display.images.size(), 1u);
  EXPECT_TRUE(HasText(f.display.images[0], "27.09.00"));  // the first date label
}

}  // namespace
}  // namespace zentar

namespace zentar {
namespace {

TEST_F(Chart, PullDownEntriesThatAreNotCharts) {
  testing::UiFixture f;
  f.display.keep_history = true;
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(key::kEnter));  // "Advance-Decline-Line": the set selection
  f.keys.Add(InputEvent::Char(key::kEsc));    // left without a set: back in the pull-down
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(key::kEnter));  // "gleitende Durchschnitte"
  f.keys.Add(InputEvent::Char(key::kEnter));  // the first days, 200 ...
  for (int i = 0; i < 4; ++i) f.keys.Add(InputEvent::Ext(key::kDel));
  f.keys.AddText("50");
  f.keys.Add(InputEvent::Char(key::kEnter));  // ... become 50
  f.keys.Add(InputEvent::Ext(key::kF10));
  f.keys.Add(InputEvent::Ext(key::kRight));  // on to the next entry of the bar
  EXPECT_EQ(ChartMenu(db, f.ui), key::kRight);
  EXPECT_FALSE(f.WasShown("noch nicht verf\x81gbar"));
  EXPECT_TRUE(f.WasShown("Tage  Farbe"));
  EXPECT_EQ(ConfigSettings.Word(kGld1), 50);
  EXPECT_EQ(Charts().pull_down, 3);  // the pull-down opens there again
  EXPECT_TRUE(f.display.images.empty());
}

}  // namespace
}  // namespace zentar

namespace zentar {
namespace {

TEST_F(Chart, DirectChartFromTheDetailScreen) {
  // F9 draws at once and Esc goes back to the detail screen; Tab in the chart leaves the
  // detail screen for the next security
  struct Case {
    InputEvent in_chart;
    uint8_t detail_ends_with;
  } cases[] = {{InputEvent::Char(key::kEsc), key::kEsc}, {InputEvent::Char(key::kTab), key::kTab}};
  for (const Case& c : cases) {
    testing::UiFixture f;
    f.keys.Add(InputEvent::Ext(key::kF9));
    f.keys.Add(c.in_chart);
    if (c.detail_ends_with == key::kEsc) f.keys.Add(InputEvent::Char(key::kEsc));
    int i = 3;
    KeyPress k = DetailScreen(db, f.ui, i);
    EXPECT_EQ(k.ch, c.detail_ends_with);
    ASSERT_EQ(f.display.images.size(), 1u);
    EXPECT_TRUE(HasText(f.display.images[0], "IBM"));
    EXPECT_FALSE(f.display.showing_image);
  }
}

}  // namespace
}  // namespace zentar
