// The indicator panels: the integer series with their divisor, the indicators computed for
// the panels, the panels drawn under the price chart of the DAX, and inputs without enough
// or without sensible prices.
#include "chart/indicator_panels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/indicators.h"
#include "chart/chart_fixture.h"
#include "chart/chart_settings.h"
#include "db/adjustments.h"
#include "platform/cp437.h"

namespace zentar {
namespace {

// The panels' settings as the configuration has them now.
IndicatorPanelSettings PanelSettings() {
  return ChartSettingsFromConfig().indicators;
}

double ValueOf(const IndicatorSeries& s, std::size_t i) {
  uint16_t v = s.entries[i].close;
  return (s.is_signed ? static_cast<int16_t>(v) : v) / static_cast<double>(s.divisor);
}

TEST(IndicatorSeries, AppendValueShrinksTheDivisorAndTheStoredIntegers) {
  IndicatorSeries s;
  s.is_signed = true;
  AppendIndicatorValue(1.2345, 1, s);
  AppendIndicatorValue(-2.5, 2, s);
  EXPECT_EQ(s.divisor, 10000);
  AppendIndicatorValue(250, 3, s);  // +250 %: 2,500,000 and 250,000 do not fit, 25,000 does
  ASSERT_EQ(s.divisor, 100);
  ASSERT_EQ(s.entries.size(), 3u);
  EXPECT_EQ(static_cast<int16_t>(s.entries[0].close), 123);  // 12345 / 100
  EXPECT_EQ(static_cast<int16_t>(s.entries[1].close), -250);
  EXPECT_EQ(static_cast<int16_t>(s.entries[2].close), 25000);
  AppendIndicatorValue(-1e9, 4, s);  // beyond the limit even with divisor 1: cut to it
  EXPECT_EQ(s.divisor, 1);
  EXPECT_EQ(static_cast<int16_t>(s.entries[3].close), -32767);
  EXPECT_EQ(static_cast<int16_t>(s.entries[2].close), 250);

  IndicatorSeries u;  // unsigned: up to 65,535, nothing below 0
  AppendIndicatorValue(6.5535, 1, u);
  EXPECT_EQ(u.divisor, 10000);
  EXPECT_EQ(u.entries[0].close, 65535);
  AppendIndicatorValue(70000, 2, u);
  EXPECT_EQ(u.divisor, 1);
  EXPECT_EQ(u.entries[0].close, 6);
  EXPECT_EQ(u.entries[1].close, 65535);
  AppendIndicatorValue(-3, 3, u);
  EXPECT_EQ(u.entries[2].close, 0);

  IndicatorSeries room;  // neither a value that is no number nor one beyond the room
  room.room = 2;
  AppendIndicatorValue(std::nan(""), 1, room);
  AppendIndicatorValue(INFINITY, 1, room);
  AppendIndicatorValue(1, 1, room);
  AppendIndicatorValue(2, 2, room);
  AppendIndicatorValue(3, 3, room);
  EXPECT_EQ(room.entries.size(), 2u);
  EXPECT_EQ(room.divisor, 10000);

  EXPECT_EQ(IndicatorRoom(PackDate(1, 1, 1997), PackDate(31, 12, 1997)), 365u * 5 / 7 + 5);
  EXPECT_EQ(IndicatorRoom(PackDate(1, 1, 1950), PackDate(31, 12, 2077)), 16000u);
  EXPECT_EQ(IndicatorRoom(PackDate(2, 1, 1997), PackDate(1, 1, 1997)), 5u);
}

class Panels : public Chart {
 protected:
  // The closes of IBM replaced by values on consecutive trading days from `from`.
  int Replace(PackedDate from, const std::vector<double>& values) {
    const int ibm = 3;
    EXPECT_TRUE(LoadPrices(db, ibm));
    SecurityRecord& r = db.Record(ibm);
    r.closes.clear();
    r.extended.clear();
    r.adjustments.clear();
    r.price_factor = 100;
    DayNumber d = DayNumberFromPackedDate(from);
    for (double v : values) {
      while (!IsTradingDay(d)) ++d;
      r.closes.push_back(
          {PackedDateFromDayNumber(d++), static_cast<uint16_t>(std::lround(v * 100))});
    }
    return ibm;
  }
  std::vector<std::pair<PackedDate, double>> Values(const IndicatorSeries& s) {
    std::vector<std::pair<PackedDate, double>> v;
    for (std::size_t i = 0; i < s.entries.size(); ++i)
      v.push_back({s.entries[i].date, ValueOf(s, i)});
    return v;
  }
};

// 2.6.1997 .. 10.6.1997, seven trading days
const std::vector<double> kWeek = {100, 102, 101, 105, 104, 104, 108};

TEST_F(Panels, MomentumAndRelativeStrengthWorkedByHand) {
  int s = Replace(PackDate(2, 6, 1997), kWeek);
  PackedDate start = PackDate(2, 6, 1997), end = PackDate(10, 6, 1997);
  ConfigSettings.number[kMoment] = 2;
  IndicatorSeries m =
      BuildIndicatorSeries(db, s, kPanelMomentum, start, end, nullptr, PanelSettings());
  const std::vector<std::pair<PackedDate, double>> momentum = {
      {PackDate(4, 6, 1997), 1.0},
      {PackDate(5, 6, 1997), 2.941},
      {PackDate(6, 6, 1997), 2.970},
      {PackDate(9, 6, 1997), -0.952},
      {PackDate(10, 6, 1997), 3.846}};  // the last forces the divisor down to 1000
  EXPECT_EQ(m.divisor, 1000);
  ASSERT_EQ(m.entries.size(), momentum.size());
  for (std::size_t i = 0; i < momentum.size(); ++i) {
    EXPECT_EQ(m.entries[i].date, momentum[i].first) << i;
    EXPECT_NEAR(ValueOf(m, i), momentum[i].second, 0.0011) << i;
  }
  // a dividend of 4 on 6.6. lowers the prices before it (adjusted prices drawn)
  AdjustmentEntry a;
  a.date = PackDate(6, 6, 1997);
  SetAdjustmentAmount(a, 4);
  db.Record(s).adjustments.push_back(a);
  m = BuildIndicatorSeries(db, s, kPanelMomentum, start, end, nullptr, PanelSettings());
  ASSERT_EQ(m.entries.size(), 5u);
  EXPECT_NEAR(ValueOf(m, 2), (104.0 / 97 - 1) * 100, 0.0011);
  EXPECT_NEAR(ValueOf(m, 3), (104.0 / 101 - 1) * 100, 0.0011);
  ConfigSettings.number[kExCum] = 0;  // unadjusted prices: no offset
  m = BuildIndicatorSeries(db, s, kPanelMomentum, start, end, nullptr, PanelSettings());
  EXPECT_NEAR(ValueOf(m, 2), 2.970, 0.0011);
  db.Record(s).adjustments.clear();
  ConfigSettings.number[kExCum] = 1;

  // RSI 3: the last two changes; 30.5. and 2.6. have none, so the first value is on 3.6.
  ConfigSettings.number[kRsi] = 3;
  IndicatorSeries r =
      BuildIndicatorSeries(db, s, kPanelRelativeStrength, start, end, nullptr, PanelSettings());
  const std::vector<std::pair<PackedDate, double>> rsi = {
      {PackDate(3, 6, 1997), 100}, {PackDate(4, 6, 1997), 66.67}, {PackDate(5, 6, 1997), 80},
      {PackDate(6, 6, 1997), 80},  {PackDate(9, 6, 1997), 0},     {PackDate(10, 6, 1997), 100}};
  EXPECT_EQ(r.divisor, 100);
  ASSERT_EQ(Values(r).size(), rsi.size());
  for (std::size_t i = 0; i < rsi.size(); ++i) {
    EXPECT_EQ(r.entries[i].date, rsi[i].first) << i;
    EXPECT_NEAR(ValueOf(r, i), rsi[i].second, 0.006) << i;
  }
  // without the price of 5.6. the change to 104 on 6.6. is given to 5.6., the first trading
  // day after the price before it, and 6.6. gets 0; on 9.6. both changes are 0: no value
  auto& c = db.Record(s).closes;
  c.erase(c.begin() + 3);
  r = BuildIndicatorSeries(db, s, kPanelRelativeStrength, start, end, nullptr, PanelSettings());
  const std::vector<std::pair<PackedDate, double>> hole = {{PackDate(3, 6, 1997), 100},
                                                           {PackDate(4, 6, 1997), 66.67},
                                                           {PackDate(5, 6, 1997), 75},
                                                           {PackDate(6, 6, 1997), 100},
                                                           {PackDate(10, 6, 1997), 100}};
  ASSERT_EQ(r.entries.size(), hole.size());
  for (std::size_t i = 0; i < hole.size(); ++i) {
    EXPECT_EQ(r.entries[i].date, hole[i].first) << i;
    EXPECT_NEAR(ValueOf(r, i), hole[i].second, 0.006) << i;
  }
  for (int window : {0, 1}) {  // an empty panel
    ConfigSettings.number[kRsi] = window;
    EXPECT_TRUE(
        BuildIndicatorSeries(db, s, kPanelRelativeStrength, start, end, nullptr, PanelSettings())
            .entries.empty());
  }
}

// Volatility, correlation and the stochastic are the indicator computations of every day.
TEST_F(Panels, ComputedIndicatorsEqualTheDayByDayValues) {
  const int dax = 1, ftse = 2, msft = 4;
  for (int i : {dax, ftse, msft}) ASSERT_TRUE(LoadPrices(db, i));
  db.catalogue.reference = ftse;
  PackedDate start = PackDate(1, 1, 1997), end = PackDate(31, 12, 1997);
  struct Case {
    int indicator;
    IndicatorKind kind;
    NumberKey window;
  };
  for (Case c : {Case{kPanelVolatility, kIndicatorVolatility, kVolat},
                 Case{kPanelCorrelation, kIndicatorCorrelation, kKorrel},
                 Case{kPanelStochastic, kIndicatorStochastic, kStocha}}) {
    IndicatorSeries s =
        BuildIndicatorSeries(db, dax, c.indicator, start, end, nullptr, PanelSettings());
    EXPECT_EQ(s.is_signed, c.indicator == kPanelCorrelation);
    std::size_t next = 0;
    for (DayNumber d = DayNumberFromPackedDate(start); d <= DayNumberFromPackedDate(end); ++d) {
      if (!IsTradingDay(d)) continue;
      float v = 0;
      if (!ComputeIndicator(db, dax, PackedDateFromDayNumber(d),
                            static_cast<uint16_t>(ConfigSettings.Word(c.window)), c.kind, v))
        continue;
      ASSERT_LT(next, s.entries.size()) << c.indicator;
      EXPECT_EQ(s.entries[next].date, PackedDateFromDayNumber(d));
      // rounded, and cut when the divisor shrank after it
      EXPECT_NEAR(ValueOf(s, next), v, 1.0 / s.divisor) << c.indicator << " day " << d;
      ++next;
    }
    EXPECT_EQ(next, s.entries.size());
    EXPECT_GT(next, 200u) << c.indicator;
  }
  // turnover: the volume in thousands; the DAX has none
  EXPECT_TRUE(BuildIndicatorSeries(db, dax, kPanelVolume, start, end, nullptr, PanelSettings())
                  .entries.empty());
  PackedDate from = PackDate(1, 10, 2000), to = PackDate(31, 12, 2000);
  IndicatorSeries v =
      BuildIndicatorSeries(db, msft, kPanelVolume, from, to, nullptr, PanelSettings());
  std::size_t n = 0;
  for (const ExtendedPriceEntry& x : db.Record(msft).extended) {
    if (x.date < from || x.date > to || !x.volume) continue;
    ASSERT_LT(n, v.entries.size());
    EXPECT_EQ(v.entries[n].date, x.date);
    EXPECT_EQ(v.entries[n].close, std::min(x.volume / 1000, 65535));
    ++n;
  }
  EXPECT_EQ(n, v.entries.size());
  EXPECT_GT(n, 50u);
  EXPECT_EQ(v.divisor, 1);  // tens of millions of shares a day
}

TEST_F(Panels, Titles) {
  const int dax = 1;
  db.catalogue.reference = 2;
  ConfigSettings.number[kMoment] = 12;
  const std::pair<int, std::string> titles[] = {
      {kPanelMomentum, "Momentum 12"},
      {kPanelRelativeStrength, std::string("Relative Stärke 14"_cp)},
      {kPanelVolatility, std::string("Volatilität 200"_cp)},
      {kPanelCorrelation, "Korrelation 200 zu FTSE 100"},
      {kPanelStochastic, "Stochastik 14"},
      {kPanelTbi, "TBI 100/200"},
      {kPanelVolume, "Umsatz in 1000"}};
  for (const auto& [indicator, title] : titles)
    EXPECT_EQ(IndicatorTitle(db, dax, indicator, PanelSettings()), title);
  db.catalogue.reference = 0;
  EXPECT_EQ(IndicatorTitle(db, dax, kPanelCorrelation, PanelSettings()),
            "Korrelation - kein Bezugswert");
}

TEST_F(Panels, DaxWithMomentumRelativeStrengthVolatilityAndCorrelation) {
  db.catalogue.reference = 2;  // FTSE 100
  ASSERT_TRUE(LoadPrices(db, 2));
  indicators = {kPanelMomentum, kPanelRelativeStrength, kPanelVolatility, kPanelCorrelation};
  ASSERT_TRUE(LoadPrices(db, 1));
  std::vector<PriceEntry> before = db.Record(1).closes;
  ASSERT_TRUE(Draw({1}, PackDate(1, 7, 1996), PackDate(30, 12, 1998)));
  ExpectGolden(Charts().surface, "dax_panels_momentum_rsi_volatility_correlation");
  const GraphicsImage& img = Charts().surface.image;
  for (const char* t : {"DAX", "Momentum 12", "Relative Stärke 14", "Volatilität 200",
                        "Korrelation 200 zu FTSE 100"})
    EXPECT_TRUE(HasText(img, Utf8ToCp437(t))) << t;
  // the prices are back in the record, the cursor reads the price panel
  EXPECT_EQ(db.Record(1).closes.size(), before.size());
  EXPECT_EQ(db.Record(1).price_factor, 10);
  ASSERT_FALSE(view.points.empty());
  EXPECT_EQ(view.points.back().date, before.back().date);
  EXPECT_LT(view.panel_bottom, MaxY(Charts().surface) / 4);
}

TEST_F(Panels, DaxWithStochasticTbiAndTurnover) {
  indicators = {kPanelStochastic, kPanelTbi, kPanelVolume};
  ASSERT_TRUE(Draw({1}, PackDate(1, 7, 1996), PackDate(30, 12, 1998)));
  ExpectGolden(Charts().surface, "dax_panels_stochastic_tbi_turnover");
  const GraphicsImage& img = Charts().surface.image;
  for (const char* t : {"Stochastik 14", "TBI 100/200", "Umsatz in 1000"})
    EXPECT_TRUE(HasText(img, t)) << t;
}

// The boxes draw the panels for one security alone; with a reference security and in a print
// run they give the message, are cleared and the chart is drawn without them.
TEST_F(Panels, IndicatorBoxesForOneSecurityAlone) {
  ConfigSettings.text[kPrnnam] = "RUN.PRN";
  const std::string message("Indikatoren können nur einzeln dargestellt werden"_cp);
  enum Way { kList, kReference, kPrint };
  for (Way way : {kList, kReference, kPrint}) {
    ResetCharts();
    testing::UiFixture f;
    f.display.keep_history = true;
    f.keys.Add(InputEvent::Char(key::kEnter));  // from
    f.keys.Add(InputEvent::Char(key::kEnter));  // to
    for (int i = 0; i < 5; ++i) f.keys.Add(InputEvent::Ext(key::kDown));
    f.keys.Add(InputEvent::Char(' '));  // "Momentum"
    f.keys.Add(InputEvent::Char(' '));  // "Relative Stärke"
    f.keys.Add(InputEvent::Char(key::kEnter));
    if (way != kList) f.keys.Add(InputEvent::Char(key::kEnter));  // the message
    if (way != kPrint) f.keys.Add(InputEvent::Char(key::kEsc));   // the chart
    if (way == kList) GeneralChart(db, f.ui, {1}, {0, key::kF2, false});
    if (way == kReference) DirectChart(db, f.ui, 1, 2, false, {0, key::kF2, false});
    if (way == kPrint) PrintRun(db, f.ui, {{1, 15}});
    EXPECT_EQ(f.keys.Remaining(), 0u) << way;
    ASSERT_EQ(f.display.images.size(), 1u) << way;
    bool panels = HasText(f.display.images[0], "Momentum 12");
    EXPECT_EQ(panels, way == kList) << way;
    EXPECT_EQ(HasText(f.display.images[0], std::string("Relative Stärke 14"_cp)), way == kList);
    EXPECT_EQ(f.WasShown(message), way != kList) << way;
    EXPECT_EQ(Charts().indicators[0], way == kList) << way;  // kept for the next chart
  }
}

// Series shorter than the window, windows of 0 and 10,000, a flat series, a price of 0: every
// panel is drawn (titled, empty where there is no value), nothing that is not a number, and
// the record is as before.
TEST_F(Panels, BadInputDrawsDefinedPanels) {
  std::vector<double> flat(40, 50), with_zero(40, 50), five = {10, 11, 12, 11, 10};
  for (std::size_t i = 0; i < with_zero.size(); ++i) with_zero[i] = 40 + static_cast<double>(i % 7);
  with_zero[20] = 0;
  struct Case {
    const char* what;
    std::vector<double> values;
    int window;
    std::vector<int> empty;  // panels without a value
  };
  // (relative strength counts the trading days before the first price too)
  const Case cases[] = {{"shorter than the window", five, 14, {1, 3, 4, 5, 6, 7}},
                        {"window 0", with_zero, 0, {2, 3, 4, 5, 6, 7}},
                        {"window 10000", with_zero, 10000, {1, 2, 3, 4, 5, 6, 7}},
                        {"flat", flat, 14, {2, 7}},
                        {"a price of 0", with_zero, 5, {7}}};
  for (const Case& c : cases) {
    int s = Replace(PackDate(3, 3, 1997), c.values);
    db.catalogue.reference = s;  // correlation with itself
    for (NumberKey k : {kMoment, kRsi, kVolat, kKorrel, kStocha, kGld1, kGld2})
      ConfigSettings.number[k] = c.window;
    indicators = {1, 2, 3, 4, 5, 6, 7};
    std::vector<PriceEntry> before = db.Record(s).closes;
    PackedDate end = before.back().date;
    ASSERT_TRUE(Draw({s}, before.front().date, end)) << c.what;
    for (const ImageText& t : Charts().surface.image.texts) {
      EXPECT_EQ(t.text.find("nan"), std::string::npos) << c.what << ": " << t.text;
      EXPECT_EQ(t.text.find("inf"), std::string::npos) << c.what << ": " << t.text;
    }
    EXPECT_TRUE(HasText(Charts().surface.image, "Umsatz in 1000")) << c.what;
    ASSERT_EQ(db.Record(s).closes.size(), before.size()) << c.what;
    EXPECT_EQ(db.Record(s).price_factor, 100) << c.what;
    for (int ind = kPanelMomentum; ind <= kPanelVolume; ++ind) {
      IndicatorSeries series =
          BuildIndicatorSeries(db, s, ind, before.front().date, end, nullptr, PanelSettings());
      for (std::size_t i = 0; i < series.entries.size(); ++i) {
        double v = ValueOf(series, i);
        if (ind == kPanelRelativeStrength || ind == kPanelStochastic) {
          EXPECT_GE(v, 0) << c.what;
          EXPECT_LE(v, 100) << c.what;
        }
        if (ind == kPanelCorrelation) {
          EXPECT_LE(std::fabs(v), 1.0001) << c.what;
        }
      }
      if (ind == kPanelTbi) continue;  // collected while the prices are drawn
      bool empty = std::find(c.empty.begin(), c.empty.end(), ind) != c.empty.end();
      EXPECT_EQ(series.entries.empty(), empty) << c.what << " " << ind;
    }
  }
}

}  // namespace
}  // namespace zentar
