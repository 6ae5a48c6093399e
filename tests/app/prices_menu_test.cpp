// The "Kurse" pull-down: its texts and the keys that leave it, entries not built yet,
// read-only refusals, the naming toggle in ZENTAR.CFG, day files for a period of the demo
// data, deleting a period, and the weekly reduction.
#include "app/prices_menu.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "calendar/calendar.h"
#include "config/config.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "test_paths.h"
#include "test_support.h"

namespace zentar {
namespace {

class PricesMenuTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ResetConfig(ConfigSettings);
    ConfigSettings.input_path = dir_;
    f.display.keep_history = true;
  }
  // Home, then down to the entry, then Enter.
  void Open(int entry) {
    f.keys.Add(InputEvent::Ext(key::kHome));
    for (int e = 1; e < entry; ++e) f.keys.Add(InputEvent::Ext(key::kDown));
    f.keys.Add(InputEvent::Char(13));
  }
  void MakeDemo() {
    std::string command = ZENTAR_DEMO_TOOL " . " ZENTAR_DEMO_PRICES "/*.csv >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ReadConfig(ConfigSettings, [](std::string_view) {});
    answer = false;
    ASSERT_TRUE(LoadDatabase(db, false));
  }
  testing::UiFixture f;
};

TEST_F(PricesMenuTest, ShowsItsEntriesAndReturnsTheKeyThatLeftIt) {
  ASSERT_TRUE(LoadDatabase(db, false));
  struct Case {
    InputEvent key;
    uint8_t returned;
  } const cases[] = {
      {InputEvent::Char(27), key::kEsc},
      {InputEvent::Ext(key::kLeft), key::kLeft},
      {InputEvent::Ext(key::kRight), key::kRight},
      {InputEvent::Alt('D'), 0x20},
      {InputEvent::Alt('Q'), 0x10},
  };
  for (const Case& c : cases) {
    f.keys.Add(c.key);
    EXPECT_EQ(PricesMenu(db, f.ui), c.returned);
  }
  EXPECT_EQ(f.keys.Remaining(), 0u);
  for (std::string_view text :
       {"Einlesen aus Datei"_cp, "Einlesen aus Videotext"_cp, "Einlesen manuell"_cp,
        "Einlesen einzelner Aktien"_cp, "Ausgabe nach Aktie"_cp, "Ausgabe nach Datum"_cp,
        "Ausgabeart: Kürzel"_cp, "Löschen"_cp, "Datenbank neu schreiben"_cp, "VT-Information"_cp})
    EXPECT_TRUE(f.WasShown(std::string(text))) << text;
  EXPECT_EQ(PricesMenuTexts(true)[6], "Ausgabeart: WPKN  ");
}

// The reading entries and the teletext information open their dialogs (or say why not), and
// Esc leads back into the menu.
TEST_F(PricesMenuTest, ReadingEntriesOpenTheirDialogs) {
  ASSERT_TRUE(LoadDatabase(db, false));
  ConfigSettings.text[kVtio].clear();
  struct Case {
    int entry;
    std::vector<InputEvent> keys;  // after Enter on the entry
    const char* shown;
  } const cases[] = {
      {1, {InputEvent::Char(27)}, "Kursdifferenzen"},  // the parameters first
      {2, {InputEvent::Char(13)}, "IO-Port-Adresse nicht angegeben"},
      {3, {InputEvent::Char(27)}, "Kurse eingeben"},
      {10, {InputEvent::Char(13)}, "Datei VTINFO.TXT existiert nicht"},
  };
  for (const Case& c : cases) {
    testing::UiFixture g;
    g.display.keep_history = true;
    g.keys.Add(InputEvent::Ext(key::kHome));
    for (int e = 1; e < c.entry; ++e) g.keys.Add(InputEvent::Ext(key::kDown));
    g.keys.Add(InputEvent::Char(13));
    for (const InputEvent& k : c.keys) g.keys.Add(k);
    g.keys.Add(InputEvent::Char(27));  // back in the menu: Esc leaves it
    EXPECT_EQ(PricesMenu(db, g.ui), key::kEsc) << c.entry;
    EXPECT_EQ(g.keys.Remaining(), 0u) << c.entry;
    EXPECT_TRUE(g.WasShown(c.shown)) << c.entry;
  }
}

TEST_F(PricesMenuTest, ReadOnlyRefusesAllButTheWritersTheNamingAndVtInfo) {
  ASSERT_TRUE(LoadDatabase(db, false));
  ASSERT_EQ(InsertSecurity(db, "BAYER", kTypeShare), 1);
  db.files.read_only = true;
  struct Case {
    int entry;
    bool refused;
  } const cases[] = {{1, true},  {2, true},  {3, true}, {4, true}, {5, false},
                     {6, false}, {7, false}, {8, true}, {9, true}, {10, false}};
  for (const Case& c : cases) {
    reports.clear();
    Open(c.entry);
    if (c.entry == 5 || c.entry == 6) f.keys.Add(InputEvent::Char(27));  // chooser, set selection
    if (c.entry == 10) f.keys.Add(InputEvent::Char(13));  // "Datei VTINFO.TXT existiert nicht"
    f.keys.Add(InputEvent::Char(27));
    EXPECT_EQ(PricesMenu(db, f.ui), key::kEsc) << c.entry;
    EXPECT_EQ(f.keys.Remaining(), 0u) << c.entry;
    bool refused =
        !reports.empty() && reports[0] == "Änderungen im Read-Only-Modus nicht möglich"_cp;
    EXPECT_EQ(refused, c.refused) << c.entry;
  }
}

TEST_F(PricesMenuTest, NamingTogglesWpknAndWritesTheConfiguration) {
  ASSERT_TRUE(LoadDatabase(db, false));
  Write("ZENTAR.CFG", "* meine Einstellungen\r\nWPKN=0\r\n");
  ReadConfig(ConfigSettings, [](std::string_view) {});
  Open(7);
  f.keys.Add(InputEvent::Char(27));
  PricesMenu(db, f.ui);
  EXPECT_EQ(ConfigSettings.Byte(kWpkn), 1);
  EXPECT_EQ(Read("ZENTAR.CFG").rfind("* meine Einstellungen\r\nWPKN=1\r\n", 0), 0u);
  EXPECT_TRUE(f.WasShown("Ausgabeart: WPKN  "));  // the menu shows the new setting
  Open(7);
  f.keys.Add(InputEvent::Char(27));
  PricesMenu(db, f.ui);
  EXPECT_EQ(ConfigSettings.Byte(kWpkn), 0);
  EXPECT_EQ(Read("ZENTAR.CFG").rfind("* meine Einstellungen\r\nWPKN=0\r\n", 0), 0u);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

// Friday 11 to Monday 14 December 1998: files for the two trading days, none for the weekend.
TEST_F(PricesMenuTest, DayFilesForAPeriodOfTheDemoData) {
  MakeDemo();
  Open(6);
  f.keys.Add(InputEvent::Ext(key::kF10));  // all securities
  f.keys.Add(InputEvent::Ext(key::kF10));  // the parameters as they are
  f.keys.AddText("11.12.98\r");            // a date field is left with a key
  f.keys.AddText("14.12.98\r");
  f.keys.Add(InputEvent::Char(13));  // the output-file prompt: 11-12-98.KRS
  f.keys.Add(InputEvent::Char(13));  // 14-12-98.KRS
  f.keys.Add(InputEvent::Char(27));
  EXPECT_EQ(PricesMenu(db, f.ui), key::kEsc);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_TRUE(f.WasShown("Ausgabe im Zeitraum"));
  EXPECT_TRUE(f.WasShown("Schreibe Kurse vom 14.12.98"));
  EXPECT_EQ(Read("14-12-98.KRS"),
            "Datum 14.12.98\r\nIBM               80.95\r\nUS-DOLLAR/CHF      1.33\r\n\r\n");
  EXPECT_EQ(Read("11-12-98.KRS").rfind("Datum 11.12.98\r\nIBM   ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists("12-12-98.KRS"));
  EXPECT_FALSE(std::filesystem::exists("13-12-98.KRS"));
}

// Esc typed while the files are written ends the writing; the files written stay.
TEST_F(PricesMenuTest, EscEndsWritingDayFiles) {
  MakeDemo();
  Open(6);
  f.keys.Add(InputEvent::Ext(key::kF10));
  f.keys.Add(InputEvent::Ext(key::kF10));
  f.keys.AddText("11.12.98\r");
  f.keys.AddText("14.12.98\r");
  f.keys.Add(InputEvent::Char(13));  // 11-12-98.KRS
  f.keys.AddTypedAhead(InputEvent::Char(27));
  f.keys.Add(InputEvent::Char(27));  // the menu
  EXPECT_EQ(PricesMenu(db, f.ui), key::kEsc);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_TRUE(std::filesystem::exists("11-12-98.KRS"));
  EXPECT_FALSE(std::filesystem::exists("14-12-98.KRS"));
}

// IBM's whole series into IBM.KRS in INPUT; the second time it is added to the file.
TEST_F(PricesMenuTest, SecurityFileOfTheDemoDataWrittenAndAppendedTo) {
  MakeDemo();
  for (bool again : {false, true}) {
    Open(5);
    f.keys.Add(InputEvent::Ext(key::kF10));   // the parameters as they are
    f.keys.Add(InputEvent::Ext(key::kHome));  // the chooser: DAX, FTSE 100, IBM ...
    f.keys.Add(InputEvent::Ext(key::kDown));
    f.keys.Add(InputEvent::Ext(key::kDown));
    f.keys.Add(InputEvent::Char(13));
    f.keys.Add(InputEvent::Char(13));  // the output-file prompt: IBM.KRS
    if (again)
      f.keys.Add(InputEvent::Char('A'));  // "Datei existiert. Ü(berschreiben oder A(nfügen?"
    f.keys.Add(InputEvent::Char(27));
    EXPECT_EQ(PricesMenu(db, f.ui), key::kEsc);
    EXPECT_EQ(f.keys.Remaining(), 0u);
  }
  EXPECT_TRUE(f.WasShown("IBM.KRS"));
  std::string text = Read("IBM.KRS");
  std::size_t second = text.find("\r\nIBM\r\n");
  ASSERT_NE(second, std::string::npos);
  std::string first = text.substr(0, second);  // the series with its empty last line
  EXPECT_EQ(first.rfind("IBM\r\n02.01.91     27.86\r\n", 0), 0u);
  EXPECT_EQ(first.substr(first.size() - 4), "\r\n\r\n");
  EXPECT_EQ(text.substr(second + 2), first);  // a line end between the two
}

// A disk that fills up while IBM's file is written (a file-size limit fails the writes the
// same way): the message, and neither a half-written IBM.KRS nor an empty one from the prompt.
TEST_F(PricesMenuTest, FullDiskWhileWritingASecurityFile) {
  MakeDemo();
  Open(5);
  f.keys.Add(InputEvent::Ext(key::kF10));
  f.keys.Add(InputEvent::Ext(key::kHome));
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Char(13));  // IBM.KRS
  f.keys.Add(InputEvent::Char(13));  // the message
  f.keys.Add(InputEvent::Char(27));
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 8192;
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  uint8_t k = PricesMenu(db, f.ui);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(k, key::kEsc);
  EXPECT_TRUE(f.WasShown("Fehler bei Dateiausgabe"));
  EXPECT_FALSE(std::filesystem::exists("IBM.KRS"));
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().extension() == ".KRS" || e.path().extension() == ".$$$", false) << e.path();
}

// The demo database has a gap; rewritten, it has none and every block follows the last.
TEST_F(PricesMenuTest, RewritingTheDatabaseLeavesNoGaps) {
  MakeDemo();
  ASSERT_FALSE(db.files.gaps.empty());
  Open(9);
  f.keys.Add(InputEvent::Char(27));
  EXPECT_EQ(PricesMenu(db, f.ui), key::kEsc);
  EXPECT_TRUE(f.WasShown("Bitte warten!"));
  ASSERT_TRUE(Reload());
  EXPECT_TRUE(db.files.gaps.empty());
  EXPECT_TRUE(CheckDatabaseInvariants(db).empty());
  ASSERT_TRUE(LoadPrices(db, 3));
  EXPECT_EQ(db.Record(3).closes.size(), 2527u);  // IBM
}

TEST_F(PricesMenuTest, DayFilesOfAnEmptySetAreRefused) {
  ASSERT_TRUE(LoadDatabase(db, false));
  Open(6);
  f.keys.Add(InputEvent::Char(13));  // "Aktie": no security
  f.keys.Add(InputEvent::Char(13));  // confirms "Keine Werte gefunden"
  f.keys.Add(InputEvent::Char(27));
  EXPECT_EQ(PricesMenu(db, f.ui), key::kEsc);
  EXPECT_TRUE(f.WasShown("Keine Werte gefunden"));
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

// "Löschen bis auf Wochenschlußkurse" over two weeks of one share, then the database is
// rewritten: Fridays stay, the rest of the period goes, the days outside it stay.
TEST_F(PricesMenuTest, DeletingDownToWeeklyClosesRewritesTheDatabase) {
  InitTradingCalendar();
  ASSERT_TRUE(LoadDatabase(db, false));
  ASSERT_EQ(InsertSecurity(db, "BAYER", kTypeShare), 1);
  for (int day = 2; day <= 13; ++day)  // Mon 2 .. Fri 13 March 1998 and the weekend
    StoreClose(db, 1, PackDate(day, 3, 1998), 100 + day);
  WriteBackAll(db);
  Open(8);
  f.keys.Add(InputEvent::Ext(key::kF10));
  f.keys.AddText("03.03.98\r");
  f.keys.AddText("13.03.98\r");
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(13));   // mode 3
  f.keys.Add(InputEvent::Char('j'));  // "Sind sie sicher?"
  f.keys.Add(InputEvent::Char(27));
  EXPECT_EQ(PricesMenu(db, f.ui), key::kEsc);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_TRUE(f.WasShown("Sind sie sicher?"));
  EXPECT_TRUE(f.WasShown("Bitte warten!"));
  ASSERT_TRUE(Reload());
  ASSERT_TRUE(LoadPrices(db, 1));
  std::vector<PackedDate> dates;
  for (const PriceEntry& p : db.Record(1).closes) dates.push_back(p.date);
  EXPECT_EQ(dates, (std::vector<PackedDate>{PackDate(2, 3, 1998), PackDate(6, 3, 1998),
                                            PackDate(13, 3, 1998)}));
  EXPECT_TRUE(CheckDatabaseInvariants(db).empty());
}

TEST(WeeklyReduction, FridaysOrTheTradingDayBeforeAHolidayFriday) {
  InitTradingCalendar();
  auto series = [](std::initializer_list<std::pair<int, int>> day_month_close) {
    std::vector<PriceEntry> v;
    for (auto [dm, close] : day_month_close)
      v.push_back({PackDate(dm / 100, dm % 100, 1998), static_cast<uint16_t>(close)});
    return v;
  };
  // 1998: Friday 3 April a trading day, Good Friday 10 April and Easter Monday 13 April not.
  const auto normal = series({{3003, 100}, {3103, 101}, {104, 102}, {204, 103}, {304, 105}});
  const auto easter = series({{604, 10}, {704, 11}, {804, 12}, {904, 14}, {1404, 20}, {1704, 22}});
  const auto partial = series({{304, 105}, {604, 10}, {704, 11}});  // ends on a Tuesday
  const auto midweek = series({{104, 102}, {204, 103}, {304, 106}});
  struct Case {
    const char* name;
    const std::vector<PriceEntry>* range;
    int mode;
    std::vector<PriceEntry> want;
  } const cases[] = {
      {"delete", &normal, kThinOutDelete, {}},
      {"mean of a week", &normal, kThinOutWeekMean, series({{304, 102}})},
      {"close of a week", &normal, kThinOutWeekClose, series({{304, 105}})},
      {"mean, holiday Friday", &easter, kThinOutWeekMean, series({{904, 12}, {1704, 21}})},
      {"close, holiday Friday", &easter, kThinOutWeekClose, series({{904, 14}, {1704, 22}})},
      {"mean, week after the end", &partial, kThinOutWeekMean, series({{304, 105}})},
      {"close, week after the end", &partial, kThinOutWeekClose, series({{304, 105}})},
      {"mean from a Wednesday", &midweek, kThinOutWeekMean, series({{304, 104}})},
  };
  for (const Case& c : cases) {
    std::vector<PriceEntry> got = ThinOut(*c.range, c.mode);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].date, c.want[k].date) << c.name;
      EXPECT_EQ(got[k].close, c.want[k].close) << c.name;
    }
  }
}

}  // namespace
}  // namespace zentar
