// The key-figure window: the share figures worked by hand, typed values, a currency, no prices.
#include "analysis/key_figures.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "db/adjustments.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "test_support.h"

namespace zentar {
namespace {

// Checks the key-figure window against a fresh database holding one share with a single close,
// earnings and a dividend. The tests call KeyFigures with a scripted keyboard and read the screen
// text back. With true as its last argument it consumes no keys and leaves the window up for
// reading; with false it handles the queued keys and returns the one that ended it. Windows typed
// there land in the global ConfigSettings, so settings are reset before and after each test.
class KeyFiguresTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    ResetConfig(ConfigSettings);
    ConfigSettings.number[kSteuer] = 36;
    // The database must be loaded before the share is inserted, as the records below hang on its
    // index.
    ASSERT_TRUE(LoadDatabase(db, false));
    share = InsertSecurity(db, "AKTIE", kTypeShare);
    ASSERT_TRUE(StoreClose(db, share, PackDate(3, 5, 2005), 50).Stored());
    db.Record(share).eps = 5;
    AdjustmentEntry a;
    a.date = PackDate(2, 5, 2005);  // a Monday: the meeting the Friday before
    SetAdjustmentAmount(a, 1.50);
    db.Record(share).adjustments.push_back(a);
  }
  void TearDown() override {
    ResetConfig(ConfigSettings);
    DbTest::TearDown();
  }
  int share = 0;
};

TEST_F(KeyFiguresTest, ShareFiguresWorkedByHand) {
  testing::UiFixture f;
  KeyFigures(db, f.ui, share, true);
  EXPECT_TRUE(f.Find("Kennzahlen am 03.05.05"));
  EXPECT_EQ(f.Row(12, 12, 24), "Kurs der Aktie:    50.00");
  EXPECT_EQ(f.Row(14, 12, 24), "Gewinn/Aktie  :     5.00");
  // Close over earnings: 50 / 5 = 10.
  EXPECT_EQ(f.Row(15, 12, 24), "KGV           :    10.00");
  EXPECT_EQ(f.Row(17, 12, 25), "HV-Termin     :    29.04.");
  EXPECT_EQ(f.Row(18, 12, 24), "Dividende     :     1.50");
  EXPECT_EQ(f.Row(19, 12, 26), "Netto-Rendite :     3.00 %");
  // The 36 set for kSteuer acts as a markup on the net yield: 1.36 * 1.50 / 50 = 4.08 %.
  EXPECT_EQ(f.Row(20, 12, 26), "Brutto-Rendite:     4.08 %");
  // one close: no indicator has a value
  EXPECT_EQ(f.Row(18, 41, 28), "RSI           14:" + std::string(9, ' ') + " %");
}

TEST_F(KeyFiguresTest, TypedRatioGivesTheEarnings) {
  testing::UiFixture f;
  // The window is gone once the call returns, so WasShown needs the earlier screens kept.
  f.display.keep_history = true;
  f.keys.Add(InputEvent::Ext(ScanCodeOfChar('V')));  // Alt+V: the P/E ratio
  f.keys.AddText("8.00");                            // over "10.00"
  f.keys.Add(InputEvent::Char(key::kEnter));
  f.keys.Add(InputEvent::Ext(key::kF10));
  KeyPress k = KeyFigures(db, f.ui, share, false);
  EXPECT_TRUE(IsExtKey(k, key::kF10));
  // The close stays at 50 and the earnings follow the typed ratio: 50 / 8 = 6.25.
  EXPECT_TRUE(f.WasShown("Gewinn/Aktie  :     6.25"));
  EXPECT_FALSE(f.Find("Kennzahlen am"));  // the window is closed again
}

TEST_F(KeyFiguresTest, TypedWindowsStayForTheRun) {
  // Alt+I: the RSI window, Alt+1: the first average; Esc leaves a field as it was
  testing::UiFixture f;
  f.display.keep_history = true;
  f.keys.Add(InputEvent::Ext(ScanCodeOfChar('I')));
  f.keys.AddText("20");  // over "14"
  f.keys.Add(InputEvent::Char(key::kEnter));
  f.keys.Add(InputEvent::Ext(ScanCodeOfChar('1')));
  f.keys.AddText("77");
  f.keys.Add(InputEvent::Char(key::kEsc));
  f.keys.Add(InputEvent::Ext(key::kF10));
  // Read before the call, so the check that Esc discards the 77 does not depend on the default
  // length.
  int average = ConfigSettings.Word(kGld1);
  KeyFigures(db, f.ui, share, false);
  EXPECT_EQ(ConfigSettings.Word(kRsi), 20);
  EXPECT_EQ(ConfigSettings.Word(kGld1), average);
  EXPECT_TRUE(f.WasShown("RSI           20:"));
  // the next window starts with the typed window
  testing::UiFixture g;
  // A new fixture has a new screen, so the 20 can only come from ConfigSettings.
  KeyFigures(db, g.ui, share, true);
  EXPECT_EQ(g.Row(18, 41, 17), "RSI           20:");
}

TEST_F(KeyFiguresTest, CurrencyAndNoPrices) {
  int currency = InsertSecurity(db, "DOLLAR", kTypeCurrency);
  ASSERT_TRUE(StoreClose(db, currency, PackDate(3, 5, 2005), 1.75).Stored());
  testing::UiFixture f;
  KeyFigures(db, f.ui, currency, true);
  EXPECT_EQ(f.Row(12, 12, 24), "Kurs          :     1.75");
  EXPECT_FALSE(f.Find("KGV"));
  EXPECT_FALSE(f.Find("Dividende"));
  int empty = InsertSecurity(db, "LEER", kTypeShare);
  testing::UiFixture g;
  KeyFigures(db, g.ui, empty, true);  // an empty window, no message
  EXPECT_FALSE(g.Find("Kennzahlen am"));
  EXPECT_EQ(g.keys.consumed, 0);
  testing::UiFixture h;
  h.display.keep_history = true;
  h.keys.Add(InputEvent::Char(key::kEnter));
  // Enter answers the message, yet the call reports Esc, not the key pressed.
  EXPECT_EQ(KeyFigures(db, h.ui, empty, false).ch, key::kEsc);
  EXPECT_TRUE(h.WasShown("Keine Kurse"));
}

}  // namespace
}  // namespace zentar
