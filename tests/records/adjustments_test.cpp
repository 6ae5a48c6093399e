// Dividends and adjustments: the amount rules and the "KURSBEREINIGUNGEN" editor.
#include "records/adjustments.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "test_support.h"

namespace zentar {
namespace {

AdjustmentEntry Foreign(PackedDate date, double amount, double rate, uint8_t kind = 0) {
  AdjustmentEntry a;
  a.date = date;
  a.flags = kind;
  SetAdjustmentAmount(a, amount);
  SetAdjustmentRate(a, rate);
  return a;
}

TEST(Adjustments, ForeignAmountsCountWithTheirRateOnDmSecurities) {
  SecurityRecord dm;
  dm.adjustments = {Foreign(PackDate(1, 5, 1994), 1.50, 1.6543)};
  EXPECT_NEAR(AdjustmentAmount(dm.adjustments[0], dm), 2.48145, 1e-6);
  SecurityRecord dollar = dm;
  dollar.share.currency = 7;  // quoted in that currency
  EXPECT_NEAR(AdjustmentAmount(dollar.adjustments[0], dollar), 1.50, 1e-6);
  SecurityRecord option = dm;
  option.type = kTypeOption;
  option.share.currency = 7;  // option warrants count as DM
  EXPECT_NEAR(AdjustmentAmount(option.adjustments[0], option), 2.48145, 1e-6);

  AdjustmentEntry& a = dm.adjustments[0];
  a.flags = static_cast<uint8_t>((a.flags & ~7) | kAdjustSubscription);  // a new kind
  EXPECT_NEAR(AdjustmentValue(a), 1.50, 1e-6);
  EXPECT_NEAR(AdjustmentRate(a), 1.6543, 1e-9);
  EXPECT_EQ(AdjustmentLine(a).substr(0, 37), "01.05.94        1.50   exB 1.6543    ");
  SetAdjustmentRate(a, 0);  // back to the real form
  EXPECT_NEAR(AdjustmentAmount(a, dm), 1.50, 1e-9);
  EXPECT_EQ(AdjustmentRate(a), 0);
}

TEST(Adjustments, SumsAndSubtractionUpToADate) {
  SecurityRecord r;
  for (auto [day, amount] : {std::pair{1, 1.0}, {10, 2.0}, {20, 4.0}}) {
    AdjustmentEntry a;
    a.date = PackDate(day, 3, 1994);
    SetAdjustmentAmount(a, amount);
    r.adjustments.push_back(a);
  }
  EXPECT_DOUBLE_EQ(AdjustmentSum(r, PackDate(28, 2, 1994)), 0);
  EXPECT_DOUBLE_EQ(AdjustmentSum(r, PackDate(10, 3, 1994)), 3);
  EXPECT_DOUBLE_EQ(AdjustmentSum(r, PackDate(31, 12, 1994)), 7);
  std::size_t cursor = 0;
  EXPECT_DOUBLE_EQ(SubtractAdjustments(100, cursor, PackDate(15, 3, 1994), r), 97);
  EXPECT_EQ(cursor, 2u);
  EXPECT_DOUBLE_EQ(SubtractAdjustments(100, cursor, PackDate(15, 3, 1994), r), 100);
  EXPECT_DOUBLE_EQ(SubtractAdjustments(100, cursor, PackDate(20, 3, 1994), r), 96);
}

class AdjustmentEditor : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ResetConfig(ConfigSettings);
    ASSERT_TRUE(LoadDatabase(db, false));
    InsertSecurity(db, "BAYER", kTypeShare);
  }
  testing::UiFixture f;
};

TEST_F(AdjustmentEditor, NewEntriesFieldByFieldAndDateOrder) {
  SecurityRecord& r = db.Record(1);
  // no entries: a new one starts at once; date, amount, kind, rate
  f.keys.AddText("15.05.94\r");  // a date field is left with a key
  f.keys.AddText("1,5\r");
  f.keys.Add(InputEvent::Char(13));  // ex Dividende
  f.keys.AddText("1,6543\r");
  f.keys.Add(InputEvent::Ext(key::kF2));
  f.keys.AddText("01.02.94\r");
  f.keys.Add(InputEvent::Char(27));  // Esc after the date: the rest stays
  f.keys.Add(InputEvent::Char(27));  // closes the window
  EditAdjustments(db, f.ui, 1);
  ASSERT_EQ(r.adjustments.size(), 2u);
  EXPECT_EQ(r.adjustments[0].date, PackDate(1, 2, 1994));  // went in front
  EXPECT_EQ(r.adjustments[1].date, PackDate(15, 5, 1994));
  EXPECT_NEAR(AdjustmentAmount(r.adjustments[1], r), 2.48145, 1e-6);
  EXPECT_TRUE(r.modified);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(AdjustmentEditor, DivdumDatesTheFirstOfJanuaryAndDeletingAsks) {
  ConfigSettings.number[kDivdum] = 1;
  FixToday({1994, 8, 17, 12, 0, 0, 0});
  SecurityRecord& r = db.Record(1);
  f.keys.AddText("2\r");             // the amount: the date was set without asking
  f.keys.Add(InputEvent::Char(27));  // Esc on the kind
  f.keys.Add(InputEvent::Ext(key::kF8));
  f.keys.AddText("n");  // not deleted
  f.keys.Add(InputEvent::Ext(key::kF8));
  f.keys.AddText("j");  // deleted: the last one closes the window
  EditAdjustments(db, f.ui, 1);
  EXPECT_TRUE(r.adjustments.empty());
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(AdjustmentEditor, ReadOnlyRefusesChanges) {
  db.files.read_only = true;
  f.keys.Add(InputEvent::Char(27));
  EditAdjustments(db, f.ui, 1);  // the new entry is refused; the window closes
  EXPECT_TRUE(db.Record(1).adjustments.empty());
  ASSERT_FALSE(reports.empty());
}

}  // namespace
}  // namespace zentar
