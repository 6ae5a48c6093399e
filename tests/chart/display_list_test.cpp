// The display list: the identifier lookup of typed names, appending with automatic colours,
// the editor's keys, groups and sectors, and the list through the chart pull-down.
#include "chart/display_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart_fixture.h"
#include "chart/chart_settings.h"
#include "db/identifiers.h"
#include "db/sectors_groups.h"
#include "platform/cp437.h"

namespace zentar {
namespace {

std::vector<int> Securities(const DisplayList& l) {
  std::vector<int> out;
  for (const DisplaySlot& s : l.slots) out.push_back(s.security);
  return out;
}

TEST_F(Chart, TypedTextsFindNames) {
  // DAX, FTSE 100, IBM, MICROSOFT, SBI, US-DOLLAR/CHF; a synonym of IBM
  uint32_t pos = AddIdentifier(db, "INTERNATIONAL", 3);
  ASSERT_NE(pos, 0u);
  db.Record(3).identifiers.push_back(pos);
  const std::pair<const char*, int> cases[] = {
      {"MICROSOFT", 4}, {"mi", 4}, {" F ", 2},
      {"IBM", 3},       {"I", 3},  {"INTERNATIONAL", 4},  // a synonym: the first name after it
      {"ZZZ", 1}};                                        // after the last: round to the first
  for (auto [text, want] : cases) EXPECT_EQ(SecurityForText(db, text), want) << text;
}

TEST(DisplayListAppend, ColoursSkipTheBackgroundAndWrap) {
  ResetConfig(ConfigSettings);
  DisplayList l;
  SizeDisplayList(l, 8 + 40);
  for (int i = 1; i <= 40; ++i) ASSERT_TRUE(AppendSecurity(l, i, ChartSettingsFromConfig()));
  std::vector<int> colours;
  for (const DisplaySlot& s : l.slots) colours.push_back(s.colour);
  std::vector<int> want;
  for (int i = 0; i < 40; ++i) want.push_back(i % 15 + 1);  // 1..15, then 1 again
  EXPECT_EQ(colours, want);
  // already there: not again; no free slot: false
  EXPECT_TRUE(AppendSecurity(l, 7, ChartSettingsFromConfig()));
  EXPECT_FALSE(AppendSecurity(l, 41, ChartSettingsFromConfig()));
  // a background of 3 is skipped, and after 15 comes 0
  ConfigSettings.number[kBackgr] = 3;
  DisplayList m;
  SizeDisplayList(m, 8 + 17);
  for (int i = 1; i <= 17; ++i) AppendSecurity(m, i, ChartSettingsFromConfig());
  std::vector<int> got;
  for (const DisplaySlot& s : m.slots) got.push_back(s.colour);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}));
  ResetConfig(ConfigSettings);
}

class ListEditor : public Chart {
 protected:
  void SetUp() override {
    Chart::SetUp();
    Displayed() = DisplayList{};
  }
  void TearDown() override {
    Displayed() = DisplayList{};
    Chart::TearDown();
  }
  void Ext(testing::UiFixture& f, uint8_t code, int times = 1) {
    for (int i = 0; i < times; ++i) f.keys.Add(InputEvent::Ext(code));
  }
  void Ch(testing::UiFixture& f, uint8_t c) { f.keys.Add(InputEvent::Char(c)); }
};

TEST_F(ListEditor, TypingPagingDeletingAndTheColourColumn) {
  testing::UiFixture f;
  f.display.keep_history = true;
  f.keys.AddText("mic");
  Ch(f, key::kEnter);  // not the whole name: MICROSOFT placed, the cursor stays
  Ch(f, key::kEnter);  // the name exactly now: on to the colour
  Ext(f, key::kPgUp);  // CHART (15) -> 0
  Ext(f, key::kPgUp);  // -> 1
  Ch(f, key::kEnter);  // next slot's name
  Ext(f, key::kPgDn);  // the next security after none: the first
  Ext(f, key::kPgDn);  // then FTSE 100
  Ext(f, key::kDown);
  Ext(f, key::kShiftF3);  // the last
  Ext(f, key::kDown);
  Ext(f, key::kCtrlPgUp);  // the first
  Ext(f, key::kDel);       // and away again
  Ext(f, key::kF9);
  KeyPress k = DisplayListEditor(db, f.ui, Displayed());
  EXPECT_TRUE(IsExtKey(k, key::kF9));
  std::vector<int> want(17, 0);
  want[0] = 4;
  want[1] = 2;
  want[2] = 6;
  EXPECT_EQ(Securities(Displayed()), want);
  EXPECT_EQ(Displayed().slots[0].colour, 1);
  EXPECT_EQ(Displayed().slots[1].colour, ConfigSettings.Byte(kChart));
  EXPECT_TRUE(f.WasShown("Aktien-Anzeigeliste"));
  EXPECT_TRUE(f.WasShown("MICROSOFT            \xb3 Blau"));
  // the frame in single lines, as the table's sides and rules that stand on it
  EXPECT_TRUE(f.WasShown("\xda\xc4"));
  EXPECT_FALSE(f.WasShown("\xc9\xcd"));
}

TEST_F(ListEditor, ChartKeysNeedASecurityAndEscLeaves) {
  testing::UiFixture f;
  Ext(f, key::kF9);  // ignored on an empty list
  Ext(f, key::kF2);
  Ch(f, 4);            // Ctrl-D
  Ch(f, key::kEnter);  // an empty name: as F2, ignored too
  Ch(f, key::kEsc);
  EXPECT_EQ(DisplayListEditor(db, f.ui, Displayed()).ch, key::kEsc);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(ListEditor, FunctionMenuEntryActsLikeItsKey) {
  testing::UiFixture f;
  f.keys.AddText("SBI");
  Ch(f, key::kTab);       // placed; Tab to the colour column
  Ch(f, key::kTab);       // and back
  Ext(f, key::kF1);       // the pull-down "Funktionen"
  Ext(f, key::kDown, 9);  // "PgUp Aktie/F. zurück"
  Ch(f, key::kEnter);
  Ch(f, key::kEsc);
  f.display.keep_history = true;
  DisplayListEditor(db, f.ui, Displayed());
  EXPECT_EQ(Displayed().slots[0].security, 4);  // the one before SBI
  EXPECT_TRUE(f.WasShown("Funktionen"));
}

TEST_F(ListEditor, SectorFillStopsWhenTheSlotsAreFullAndGroupsKeepColours) {
  int sector = InsertSector(db, "ALLE", 0);
  ASSERT_GT(sector, 0);
  for (int i = 1; i <= 6; ++i) ASSERT_TRUE(SetSector(db, i, sector));
  DisplayList& l = Displayed();
  SizeDisplayList(l, 8 + 4);
  l.slots[1] = {5, 9};       // SBI is there already
  testing::UiFixture f(12);  // a screen of 12 rows has 4 slots
  Ch(f, 2);                  // Ctrl-B
  Ch(f, key::kEnter);        // the sector
  Ch(f, 19);                 // Ctrl-S: no group yet, a new one
  f.keys.AddText("MEINE");
  Ch(f, key::kEnter);
  Ext(f, key::kF8);    // all away
  Ch(f, 12);           // Ctrl-L
  Ch(f, key::kEnter);  // the group
  Ch(f, key::kEsc);
  DisplayListEditor(db, f.ui, l);
  // the sector filled DAX, SBI (kept), FTSE, IBM: in table order into the free slots, then
  // the list was full; saved as a group, it comes back in table order with its colours
  ASSERT_EQ(db.catalogue.groups.size(), 1u);
  std::vector<std::pair<uint16_t, uint8_t>> members;
  for (int i : {1, 2, 3, 5})
    members.push_back({db.Record(i).number, static_cast<uint8_t>(i == 5 ? 9 : i)});
  EXPECT_EQ(db.catalogue.groups[0].members, members);
  EXPECT_EQ(Securities(l), (std::vector<int>{1, 2, 3, 5}));
  std::vector<int> colours;
  for (const DisplaySlot& s : l.slots) colours.push_back(s.colour);
  EXPECT_EQ(colours, (std::vector<int>{1, 2, 3, 9}));
}

TEST_F(ListEditor, TheListStaysBetweenChartsAndAfterTheMenu) {
  testing::UiFixture f;
  Ch(f, key::kEnter);  // "allgemeine Charts"
  f.keys.AddText("IBM");
  Ext(f, key::kF9);  // the chart at once
  Ch(f, key::kEsc);  // out of the chart, back in the list
  Ext(f, key::kF9);  // and again: IBM is still there
  Ch(f, key::kEsc);
  Ch(f, key::kEsc);  // out of the list
  Ch(f, key::kEsc);  // out of the pull-down
  EXPECT_EQ(ChartMenu(db, f.ui), key::kEsc);
  ASSERT_EQ(f.display.images.size(), 2u);
  EXPECT_TRUE(HasText(f.display.images[1], "IBM"));
  EXPECT_EQ(Displayed().slots[0].security, 3);
}

}  // namespace
}  // namespace zentar
