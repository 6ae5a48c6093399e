// Lists of types, sectors and groups, outdated securities, type conversion, the chooser.
#include "records/selection.h"

#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "db/sectors_groups.h"
#include "db/updates.h"
#include "test_support.h"

namespace zentar {
namespace {

class Selection : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    FixToday({2026, 12, 14, 12, 0, 0, 0});
    ASSERT_TRUE(LoadDatabase(db, false));
    InsertSecurity(db, "ALT", kTypeShare);        // last close 31 days ago
    InsertSecurity(db, "BUND", kTypeBond);        // matured yesterday
    InsertSecurity(db, "CALL", kTypeOption);      // expired yesterday, recent prices
    InsertSecurity(db, "DOLLAR", kTypeCurrency);  // no prices
    InsertSecurity(db, "NEU", kTypeShare);        // a close of today
    Close(1, Today - 31, 10);
    Close(2, Today, 99);
    Close(3, Today, 2);
    Close(5, Today - 30, 10);
    db.Record(2).bond.maturity = PackedDateFromDayNumber(Today - 1);
    db.Record(3).option.expiry = PackedDateFromDayNumber(Today - 1);
    WriteSecurity(db, 2, false, true);
    WriteSecurity(db, 3, false, true);
  }
  void Close(int i, DayNumber d, double x) {
    StoreClose(db, i, PackedDateFromDayNumber(d), x);
    WriteBackPrices(db, i);
  }
  testing::UiFixture f;
};

TEST_F(Selection, ListsOfTypesSectorsAndGroups) {
  EXPECT_EQ(EntryList(db, {SelectionEntry::kType, kTypeShare}), (std::vector<int>{1, 5}));
  EXPECT_EQ(EntryList(db, {SelectionEntry::kType, kTypeCurrency}), (std::vector<int>{4}));
  db.catalogue.sectors = {"Banken"};
  WriteSectorBlock(db);
  SetSector(db, 5, 1);
  EXPECT_EQ(EntryList(db, {SelectionEntry::kSector, 1}), (std::vector<int>{5}));
  ReadGroups(db);
  db.catalogue.groups.push_back({"Depot", {{db.Record(5).number, 3}, {db.Record(1).number, 4}}});
  WriteGroupBlock(db, false);
  EXPECT_EQ(EntryList(db, {SelectionEntry::kGroup, 1}), (std::vector<int>{1, 5}));  // table order
  answer = true;
  RemoveSecurity(db, 5);
  RemoveSecurity(db, 1);
  EXPECT_TRUE(EntryList(db, {SelectionEntry::kGroup, 1}).empty());
}

TEST_F(Selection, OutdatedAfterThirtyDays) {
  EXPECT_EQ(OutdatedSecurities(db, 30), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(Selection, ConvertingABondToAShareDividesTheFactor) {
  Close(2, Today - 1, 98.5);  // factor 10000 for a bond
  ASSERT_EQ(db.Record(2).price_factor, 10000);
  ASSERT_TRUE(ConvertType(db, 2, kTypeShare));
  EXPECT_EQ(db.Record(2).price_factor, 100);
  EXPECT_EQ(db.Record(2).type, kTypeShare);
  ASSERT_TRUE(Reload());
  EXPECT_EQ(db.Record(2).type, kTypeShare);
  EXPECT_EQ(db.Record(2).price_factor, 100);
}

TEST_F(Selection, ChooserPicksConvertsAndRemoves) {
  int current = 1;
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Ctrl('W'));      // DOLLAR... BUND is at the cursor: to a currency?
  f.keys.AddText("n");                    // no
  f.keys.Add(InputEvent::Ext(key::kF8));  // remove BUND after the question (answered yes)
  f.keys.Add(InputEvent::Char(13));
  KeyPress k = ChooseSecurity(db, f.ui, current, {});
  EXPECT_EQ(k.ch, 13);
  EXPECT_EQ(db.Count(), 4);
  EXPECT_EQ(db.Record(current).name, "CALL");  // the one after the removed BUND
  EXPECT_EQ(questions.back().find("Alle Daten zu BUND"), 0u);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

}  // namespace
}  // namespace zentar
