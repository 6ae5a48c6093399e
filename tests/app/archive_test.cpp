// The archive menu: from the set selection through the chooser to the detail screens, and the
// price editor's page, refusals and changes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/archive_menu.h"
#include "app/price_editor.h"
#include "app/prices_menu.h"
#include "calendar/texts.h"
#include "db/db_test_support.h"
#include "db/identifiers.h"
#include "db/sectors_groups.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "records/adjustments.h"
#include "records/catalogue_dialogs.h"
#include "records/selection.h"
#include "teletext/capture_run.h"
#include "test_support.h"
#include "ui/topics.h"

namespace zentar {
namespace {

class Archive : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    FixToday({2026, 12, 14, 12, 0, 0, 0});  // a Monday
    ASSERT_TRUE(LoadDatabase(db, false));
    InsertSecurity(db, "ALPHA", kTypeShare);
    InsertSecurity(db, "BETA", kTypeShare);
    InsertSecurity(db, "DOLLAR", kTypeCurrency);
    Close(1, Today - 4, 13);  // Thursday
    Close(1, Today - 3, 12);  // Friday
    Close(1, Today, 10);      // Monday
    WriteBackPrices(db, 1);
    f.display.keep_history = true;
  }
  void Close(int i, DayNumber d, double x) { StoreClose(db, i, PackedDateFromDayNumber(d), x); }
  uint16_t CloseOn(int i, DayNumber d) {
    for (const PriceEntry& p : db.Record(i).closes)
      if (p.date == PackedDateFromDayNumber(d)) return p.close;
    return 0;
  }
  // The names the detail screens showed, one per screen in a row.
  std::vector<std::string> DetailNames() const {
    std::vector<std::string> names;
    for (const std::string& screen : f.Shown()) {
      if (screen.find("Wertpapier-Daten") == std::string::npos) continue;
      std::string name = screen.substr(2 * 80 + 23, 20);
      name.erase(name.find_last_not_of(' ') + 1);
      if (names.empty() || names.back() != name) names.push_back(name);
    }
    return names;
  }
  testing::UiFixture f;
};

TEST_F(Archive, ChooserOpensDetailScreenAndTabStepsThroughTheList) {
  f.keys.Add(InputEvent::Ext(key::kHome));      // the set selection keeps its place
  f.keys.Add(InputEvent::Char(13));             // "Aktie"
  f.keys.Add(InputEvent::Char(13));             // chooser: ALPHA
  f.keys.Add(InputEvent::Char(9));              // BETA
  f.keys.Add(InputEvent::Char(9));              // past the last: ALPHA
  f.keys.Add(InputEvent::Ext(key::kShiftTab));  // before the first: BETA
  f.keys.Add(InputEvent::Ext(key::kF10));       // key figures: BETA has no prices
  f.keys.Add(InputEvent::Char(27));             // "Keine Kurse"
  f.keys.Add(InputEvent::Char(27));             // back to the chooser
  f.keys.Add(InputEvent::Char(27));             // back to the set selection
  f.keys.Add(InputEvent::Ext(key::kRight));     // to the bar's next entry
  EXPECT_EQ(ArchiveMenu(db, f.ui), key::kRight);
  EXPECT_EQ(DetailNames(), (std::vector<std::string>{"ALPHA", "BETA", "ALPHA", "BETA"}));
  EXPECT_TRUE(f.WasShown("Wertpapierkennummer: "));
  EXPECT_TRUE(f.WasShown("GpA  : "));
  EXPECT_TRUE(f.WasShown("Kennzahlen am " + DateText(PackedDateFromDayNumber(Today))));  // ALPHA
  EXPECT_TRUE(f.WasShown("Keine Kurse"));
  EXPECT_EQ(f.keys.Remaining(), 0u);
  for (int i = 1; i <= db.Count(); ++i) EXPECT_FALSE(db.Record(i).series_loaded) << i;
}

TEST_F(Archive, EscapeLeadsBackStepByStepAndHotkeysLeaveAtOnce) {
  struct Case {
    std::vector<InputEvent> keys;
    uint8_t result;
  };
  const InputEvent home = InputEvent::Ext(key::kHome);
  const Case cases[] = {
      {{InputEvent::Char(27)}, key::kEsc},
      {{InputEvent::Ext(key::kLeft)}, key::kLeft},
      {{home, InputEvent::Char(13), InputEvent::Char(27), InputEvent::Char(27)}, key::kEsc},
      {{home, InputEvent::Char(13), InputEvent::Alt('L')}, LetterScanCode('L')},
      {{home, InputEvent::Char(13), InputEvent::Char(13), InputEvent::Char(27),
        InputEvent::Ext(key::kLeft)},
       key::kLeft},
  };
  for (const Case& c : cases) {
    testing::UiFixture g;
    for (const InputEvent& e : c.keys) g.keys.Add(e);
    EXPECT_EQ(ArchiveMenu(db, g.ui), c.result);
    EXPECT_EQ(g.keys.Remaining(), 0u);
  }
}

TEST_F(Archive, CurrencyShowsUnitAndCtrlDSetsDm) {
  db.Record(2).share.currency = db.Record(3).number;
  WriteSecurity(db, 2, false, false);
  f.keys.Add(InputEvent::Ctrl('D'));
  f.keys.Add(InputEvent::Char(27));
  int i = 2;
  DetailScreen(db, f.ui, i);
  EXPECT_TRUE(f.WasShown("DOLLAR"));
  EXPECT_EQ(db.Record(2).share.currency, 0);
  ASSERT_TRUE(Reload());
  EXPECT_EQ(db.Record(2).share.currency, 0);  // written on the way out
  testing::UiFixture g;
  g.display.keep_history = true;
  g.keys.Add(InputEvent::Char(27));
  i = 3;
  DetailScreen(db, g.ui, i);
  EXPECT_TRUE(g.WasShown("Einh.: "));
  EXPECT_FALSE(g.WasShown("GpA"));
}

// The currency is chosen among the currencies; Esc in the chooser and "Zuordnung löschen?"
// make it DM again. A new name moves the security in the table; the screen stays on it.
TEST_F(Archive, CurrencyChosenAndClearedAndRenamingKeepsTheScreen) {
  const InputEvent down = InputEvent::Ext(key::kDown);
  for (InputEvent e : {down, down, down}) f.keys.Add(e);  // the currency field
  f.keys.Add(InputEvent::Char(13));                       // the chooser shows DOLLAR alone
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Ext(key::kHome));  // the name
  f.keys.Add(InputEvent::Char(13));
  for (int n = 0; n < 5; ++n) f.keys.Add(InputEvent::Ext(key::kDel));
  f.keys.AddText("ZETA");
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Char(27));
  int i = 1;
  DetailScreen(db, f.ui, i);
  ASSERT_EQ(db.Count(), 3);
  EXPECT_EQ(i, 3);  // ALPHA became ZETA and moved behind DOLLAR
  EXPECT_EQ(db.Record(i).name, "ZETA");
  EXPECT_EQ(db.Record(i).share.currency, db.Record(2).number);  // DOLLAR, now second
  EXPECT_EQ(DetailNames().back(), "ZETA");
  EXPECT_TRUE(f.WasShown("DOLLAR"));

  f.keys.Add(InputEvent::Ext(key::kHome));
  for (InputEvent e : {down, down, down}) f.keys.Add(e);
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Char(27));  // no choice ...
  f.keys.AddText("j");               // ... "Zuordnung löschen?"
  f.keys.Add(InputEvent::Char(27));
  DetailScreen(db, f.ui, i);
  EXPECT_TRUE(f.WasShown(std::string("Zuordnung löschen?"_cp)));
  ASSERT_TRUE(Reload());
  EXPECT_EQ(db.Record(3).share.currency, 0);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(Archive, EachTypeShowsItsFields) {
  InsertSecurity(db, "CALL", kTypeOption);  // table index 2: ALPHA, BETA, CALL, DOLLAR
  InsertSecurity(db, "ZBUND", kTypeBond);
  struct Case {
    const char* name;
    std::vector<std::string> shown, absent;
  } cases[] = {
      {"ALPHA", {"GpA  : ", "Kursbereinigungen: ", "Information"}, {"Einh.", "Basiswert"}},
      {"DOLLAR", {"Einh.: ", "Kursbereinigungen: "}, {"GpA"}},
      {"CALL",
       {"Art: ", "CALL", "Basiswert: ", "Basispreis: ", "Bezugsverh.: ", "1.0000",
        "Laufzeitende: "},
       {"GpA", "Zinssatz"}},
      {"ZBUND",
       {"Zinssatz: ", "Zinstermin: ", "Zahlungsweise: 1/", std::string(" jährlich"_cp),
        std::string("Fälligkeit: "_cp)},
       {"GpA", "Kursbereinigungen", "Basiswert"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::UiFixture g;
    g.display.keep_history = true;
    bool warrant = std::string(c.name) == "CALL";
    if (warrant) g.keys.Add(InputEvent::Char(13));  // the analysis misses base and strike
    g.keys.Add(InputEvent::Char(27));
    int i = 1;
    while (db.Record(i).name != c.name) ++i;
    DetailScreen(db, g.ui, i);
    EXPECT_EQ(g.WasShown(std::string("Sie müssen zuerst Basiswert und Basispreis angeben"_cp)),
              warrant);
    for (const std::string& text : c.shown) EXPECT_TRUE(g.WasShown(text)) << text;
    for (const std::string& text : c.absent) EXPECT_FALSE(g.WasShown(text)) << text;
    EXPECT_TRUE(g.WasShown(std::string("Währung: "_cp)));
    EXPECT_TRUE(g.WasShown("Synonyme:"));
  }
}

TEST_F(Archive, OptionAndBondFieldsAreEditedAndWritten) {
  int option = InsertSecurity(db, "CALL", kTypeOption);
  // the analysis below the fields says what it misses when the screen opens and after changes
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Char(13));  // Art: CALL -> PUT
  f.keys.Add(InputEvent::Char(13));
  for (int n = 0; n < 8; ++n) f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.AddText("\r125\r");         // Basispreis
  f.keys.Add(InputEvent::Char(13));  // the base is still missing
  f.keys.Add(InputEvent::Char(27));
  DetailScreen(db, f.ui, option);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  int bond = InsertSecurity(db, "ZBUND", kTypeBond);
  testing::UiFixture g;
  for (int n = 0; n < 4; ++n) g.keys.Add(InputEvent::Ext(key::kDown));
  g.keys.AddText("\r6.5\r");  // Zinssatz
  g.keys.Add(InputEvent::Ext(key::kDown));
  g.keys.AddText("\r15.03\r");  // Zinstermin
  g.keys.Add(InputEvent::Char(27));
  DetailScreen(db, g.ui, bond);
  EXPECT_EQ(g.keys.Remaining(), 0u);
  ASSERT_TRUE(Reload());
  const SecurityRecord& o = db.Record(option);
  EXPECT_TRUE(o.option.put);
  EXPECT_FLOAT_EQ(o.option.strike, 125.0f);
  const SecurityRecord& b = db.Record(bond);
  EXPECT_FLOAT_EQ(b.bond.coupon, 6.5f);
  EXPECT_EQ(UnpackDate(b.bond.coupon_date).day, 15);
  EXPECT_EQ(UnpackDate(b.bond.coupon_date).month, 3);
}

TEST_F(Archive, PageHoldsTradingDaysAndHolidaysWithCloses) {
  DayNumber christmas = DayNumberFromDate(25, 12, 2026);  // a Friday without trading
  ASSERT_FALSE(IsTradingDay(christmas));
  LoadPrices(db, 2);
  Close(2, christmas, 7);
  // Christmas Eve has no trading either
  std::vector<PackedDate> days = PageDays(db.Record(2), DayNumberFromDate(23, 12, 2026), 3);
  EXPECT_EQ(days, (std::vector<PackedDate>{PackDate(23, 12, 2026), PackDate(25, 12, 2026),
                                           PackDate(28, 12, 2026)}));
  EXPECT_EQ(PageStartEndingAt(db.Record(2), DayNumberFromDate(28, 12, 2026), 3),
            DayNumberFromDate(23, 12, 2026));
}

TEST_F(Archive, EnteringClosesStoresRemovesAndRefuses) {
  struct Case {
    const char* what;
    int back;  // days before Today (negative: after)
    double x;
    std::string answer;
    PriceEntryResult result;
    uint16_t close;  // stored afterwards (0: none)
    uint16_t factor;
  } cases[] = {
      {"a change", 0, 12.5, "", PriceEntryResult::kStored, 1250, 100},
      {"a new day", 7, 9, "", PriceEntryResult::kStored, 900, 100},
      {"zero removes", 3, 0, "", PriceEntryResult::kRemoved, 0, 100},
      {"the future", -1, 10, "\r", PriceEntryResult::kRefused, 0, 100},
      {"too large, no", 0, 1500, "n", PriceEntryResult::kUnchanged, 1000, 100},
      {"too large, yes", 0, 1500, "j", PriceEntryResult::kStored, 1500, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Reload());
    LoadPrices(db, 1);
    testing::UiFixture g;
    g.keys.AddText(c.answer.c_str());
    DayNumber d = Today - c.back;
    EXPECT_EQ(EnterClose(db, g.ui, 1, PackedDateFromDayNumber(d), c.x), c.result);
    EXPECT_EQ(CloseOn(1, d), c.close);
    EXPECT_EQ(db.Record(1).price_factor, c.factor);
    if (c.factor == 1) {
      EXPECT_EQ(CloseOn(1, Today - 4), 13);  // 13.00 with factor 100 before
    }
    EXPECT_EQ(g.keys.Remaining(), 0u);
    UnloadPrices(db, 1);
  }
}

TEST_F(Archive, PriceEditorChangesAndRefusesOnItsPage) {
  LoadPrices(db, 1);
  f.keys.Add(InputEvent::Ext(key::kEnd));  // the last close: Monday
  f.keys.AddText("12.5\r");                // changed
  f.keys.Add(InputEvent::Ext(key::kUp));   // Friday (the weekend has no closes)
  f.keys.AddText("0\r");                   // removed
  f.keys.Add(InputEvent::Ext(key::kUp));   // Thursday
  f.keys.Add(InputEvent::Char(13));
  f.keys.AddText("1500\rn");                // too large for factor 100: not taken
  f.keys.Add(InputEvent::Ext(key::kPgDn));  // days after today
  f.keys.AddText("5\r\r");                  // refused, the message closed
  f.keys.Add(InputEvent::Char(9));
  KeyPress k = EditPrices(db, f.ui, 1);
  EXPECT_EQ(k.ch, key::kTab);
  EXPECT_EQ(CloseOn(1, Today), 1250);
  EXPECT_EQ(CloseOn(1, Today - 3), 0);
  EXPECT_EQ(CloseOn(1, Today - 4), 1300);
  EXPECT_EQ(db.Record(1).closes.size(), 2u);
  EXPECT_TRUE(f.WasShown("Informationsverlust bei Aufnahme. Trotzdem aufnehmen?"));
  EXPECT_TRUE(f.WasShown("Datum liegt in der Zukunft"));
  EXPECT_EQ(f.keys.Remaining(), 0u);
  WriteBackPrices(db, 1);
  ASSERT_TRUE(Reload());
  LoadPrices(db, 1);
  EXPECT_EQ(CloseOn(1, Today), 1250);
  EXPECT_EQ(db.Record(1).closes.size(), 2u);
}

TEST_F(Archive, ASecurityThatLeavesTheSectorLeavesTheList) {
  ASSERT_EQ(InsertSector(db, "BANKEN", 0), 1);
  SetSector(db, 1, 1);
  SetSector(db, 2, 1);
  f.keys.Add(InputEvent::Ext(key::kHome));
  for (int n = 0; n < 4; ++n) f.keys.Add(InputEvent::Ext(key::kDown));  // past the types
  f.keys.Add(InputEvent::Char(13));                                     // BANKEN
  f.keys.Add(InputEvent::Char(13));                                     // ALPHA
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(13));  // the sector menu
  f.keys.Add(InputEvent::Char(27));  // and the sector cleared after the question
  f.keys.Add(InputEvent::Char(9));   // BETA
  f.keys.Add(InputEvent::Char(9));   // BETA again: all that is left
  f.keys.Add(InputEvent::Char(27));  // the chooser
  f.keys.Add(InputEvent::Char(27));  // the set selection
  f.keys.Add(InputEvent::Char(27));
  EXPECT_EQ(ArchiveMenu(db, f.ui), key::kEsc);
  EXPECT_EQ(DetailNames(), (std::vector<std::string>{"ALPHA", "BETA"}));
  EXPECT_EQ(db.Record(1).sector, 0);
  EXPECT_EQ(questions.back(), std::string("Branchenzuordnung löschen?"_cp));
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(Archive, DayDevelopmentStoresTheDayAndNeedsAClose) {
  LoadPrices(db, 1);
  f.keys.Add(InputEvent::Ext(key::kEnd));  // Monday, close 10.00
  f.keys.Add(InputEvent::Ext(key::kF5));   // the cursor on Close
  for (int n = 0; n < 3; ++n) f.keys.Add(InputEvent::Ext(key::kUp));
  f.keys.AddText("\r9.5\r");  // Open
  f.keys.Add(InputEvent::Ext(key::kEnd));
  f.keys.AddText("\r12345\r");  // Umsatz
  f.keys.Add(InputEvent::Char(27));
  f.keys.Add(InputEvent::Char(27));
  EditPrices(db, f.ui, 1);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  std::size_t pos = 0;
  ASSERT_TRUE(FindExtendedEntry(db.Record(1), PackedDateFromDayNumber(Today), pos));
  EXPECT_EQ(db.Record(1).extended[pos].open, 950);
  EXPECT_EQ(db.Record(1).extended[pos].volume, 12345);
  EXPECT_EQ(CloseOn(1, Today), 1000);

  testing::UiFixture g;
  g.display.keep_history = true;
  g.keys.Add(InputEvent::Ext(key::kEnd));
  g.keys.Add(InputEvent::Ext(key::kF5));
  g.keys.Add(InputEvent::Ext(key::kF8));
  g.keys.AddText("j");       // the close cleared ...
  g.keys.AddText("\x1b\r");  // ... while the volume is there: refused
  g.keys.Add(InputEvent::Ext(key::kEnd));
  g.keys.Add(InputEvent::Ext(key::kF8));
  g.keys.AddText("j");
  g.keys.Add(InputEvent::Ext(key::kHome));
  g.keys.Add(InputEvent::Ext(key::kF8));
  g.keys.AddText("j\x1b");  // nothing left: the day is removed
  g.keys.Add(InputEvent::Char(27));
  EditPrices(db, g.ui, 1);
  EXPECT_EQ(g.keys.Remaining(), 0u);
  EXPECT_TRUE(g.WasShown(std::string("Schlußkurs muß angegeben werden"_cp)));
  EXPECT_EQ(CloseOn(1, Today), 0);
  EXPECT_FALSE(FindExtendedEntry(db.Record(1), PackedDateFromDayNumber(Today), pos));
}

TEST_F(Archive, RemovingASynonymLowersTheWpknBehindIt) {
  for (const char* text : {"ALPHA AG", "123456", "ALFA"})
    ASSERT_TRUE(AppendIdentifier(db, 1, AddIdentifier(db, text, 1), text[0] == '1'));
  ASSERT_EQ(db.Record(1).wpkn, 3);
  WriteSecurity(db, 1, false, false);
  f.keys.Add(InputEvent::Ext(key::kEnd));  // the prices ...
  f.keys.Add(InputEvent::Ext(key::kUp));   // ... and the synonyms before them
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Ext(key::kF8));  // ALPHA AG
  f.keys.Add(InputEvent::Char(27));
  f.keys.Add(InputEvent::Char(27));
  int i = 1;
  DetailScreen(db, f.ui, i);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_TRUE(f.WasShown("Bezeichner"));
  ASSERT_TRUE(Reload());
  const SecurityRecord& r = db.Record(1);
  ASSERT_EQ(r.identifiers.size(), 3u);
  EXPECT_EQ(r.wpkn, 2);
  EXPECT_EQ(db.catalogue.identifiers.Text(r.identifiers[1]), "123456");
  EXPECT_EQ(db.catalogue.identifiers.Text(r.identifiers[2]), "ALFA");
}

TEST_F(Archive, ReadOnlyPriceEditorOnlyShows) {
  LoadPrices(db, 1);
  db.files.read_only = true;
  f.keys.Add(InputEvent::Ext(key::kEnd));
  f.keys.AddText("5\r");                         // a new close: refused
  f.keys.Add(InputEvent::Ext(key::kF8));         // deleting: refused
  f.keys.Add(InputEvent::Ext(key::kAltF1 + 7));  // all of them: refused
  f.keys.Add(InputEvent::Char(27));
  EditPrices(db, f.ui, 1);
  db.files.read_only = false;
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_EQ(reports, std::vector<std::string>(
                         3, std::string("Änderungen im Read-Only-Modus nicht möglich"_cp)));
  EXPECT_EQ(db.Record(1).closes.size(), 3u);
  EXPECT_EQ(CloseOn(1, Today), 1000);
  EXPECT_FALSE(db.Record(1).modified);
}

// F1 on each screen gives that screen's help, not the general one.
TEST_F(Archive, EveryScreenShowsItsOwnHelp) {
  std::vector<int> asked;  // the topic on top when F1 came
  f.ui.keys.f1_help = true;
  f.ui.keys.show_help = [&asked](Ui& ui) {
    asked.push_back(TopHelpTopic(ui));
    return uint8_t{0};  // the help was shown; the key is used up
  };
  db.Record(1).adjustments.push_back(AdjustmentEntry{PackDate(2, 1, 1995), {}, 0});
  InsertSector(db, "Banken", 0);
  InsertGroup(db, "Depotwerte", 0);
  CaptureContext manual;
  manual.db = &db;
  manual.ui = &f.ui;
  struct Case {
    const char* screen;
    std::function<void()> open;
    int topic;
  } const cases[] = {
      {"Kurse", [&] { PricesMenu(db, f.ui); }, kHelpPricesMenu},
      {"chooser",
       [&] {
         int i = 1;
         ChooseSecurity(db, f.ui, i, ChooserArgs{});
       },
       kHelpChooser},
      {"detail screen",
       [&] {
         int i = 1;
         DetailScreen(db, f.ui, i);
       },
       kHelpDetailScreen},
      {"KURSE", [&] { EditPrices(db, f.ui, 1); }, kHelpPriceEditor},
      {"KURSBEREINIGUNGEN", [&] { EditAdjustments(db, f.ui, 1); }, kHelpAdjustments},
      {"Branchen",
       [&] {
         int n = 1;
         SectorMenu(db, f.ui, n);
       },
       kHelpSectors},
      {"Gruppen",
       [&] {
         int n = 1;
         GroupMenu(db, f.ui, n);
       },
       kHelpGroups},
      {"Kurse eingeben", [&] { ManualPriceEntry(manual); }, kHelpManualEntry},
  };
  for (const Case& c : cases) {
    asked.clear();
    f.keys.Add(InputEvent::Ext(key::kF1));
    f.keys.Add(InputEvent::Char(key::kEsc));
    c.open();
    EXPECT_EQ(asked, std::vector<int>{c.topic}) << c.screen;
    EXPECT_EQ(f.keys.Remaining(), 0u) << c.screen;
    EXPECT_TRUE(f.ui.keys.help_topics.empty()) << c.screen;
  }
}

// A chart period without prices draws nothing and says so in the bottom row.
TEST_F(Archive, AChartPeriodWithoutPricesSaysSo) {
  f.keys.Add(InputEvent::Ext(key::kF2));
  f.keys.AddText("01.01.80\r31.12.80\r");   // the period
  f.keys.AddText("\r");                     // the options as they are
  f.keys.Add(InputEvent::Char(key::kEsc));  // the detail screen
  int i = 1;
  DetailScreen(db, f.ui, i);
  EXPECT_TRUE(f.WasShown("Keine Kurse im Zeitraum"));
  EXPECT_TRUE(f.display.images.empty());
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

}  // namespace
}  // namespace zentar
