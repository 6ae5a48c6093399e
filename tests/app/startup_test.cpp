// Command line verbs, the title screen with its load questions, and the program information.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "db/identifiers.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "temp_dir.h"
#include "test_support.h"

namespace zentar {
namespace {

// Runs start-up from the command line to the loaded database against a fake screen, key queue and
// clock in a temporary directory. SetUp resets the settings and fixes today's date; tests that
// need data call MakeDatabase first, and another Database object then loads the files it left.
// Keys are queued in the order of the prompts, before the call that reads them. ProcessCommandLine
// is called with 1 while no database is loaded and with 0 once there is one to look identifiers up
// in.
class AppTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    app.ui.display = &f.display;
    app.ui.input = &f.keys;
    app.ui.clock = &f.clock;
    InitScreen(app.ui.screen);
    ResetConfig(ConfigSettings);
    InitTradingCalendar();
    FixToday({2026, 12, 14, 10, 0, 0, 0});  // a Monday after a normal weekend
    ConfigSettings.start_directory = dir_ + "/";
  }
  void TearDown() override {
    // Done while app still exists, so that no handler installed during a test carries over into
    // the next one.
    InstallMemoryShortageHandler(nullptr);
    InTempDir::TearDown();
  }
  // A database with one security, made through the program's own writers.
  void MakeDatabase() {
    Database db;
    db.settings.program_dir = dir_;
    db.settings.mtask = 2;
    // Questions are answered with yes and reports swallowed, so building the files uses none of
    // the keys a test has queued.
    db.env.ask = [](std::string_view, int, bool) { return true; };
    db.env.report = [](std::string_view, int) {};
    ASSERT_TRUE(LoadDatabase(db, false));
    InsertSecurity(db, "SIEMENS", kTypeShare);
    StoreClose(db, 1, PackDate(3, 1, 1994), 500);
    // The close has to reach the files before the database is closed, because the tests read it
    // back through a different Database object.
    WriteBackPrices(db, 1);
    CloseDatabase(db);
  }
  // Declared before app and therefore destroyed after it: app.ui holds pointers to this fixture's
  // display, keys and clock.
  testing::UiFixture f;
  App app;
};

// Counts go back in trading days from Monday 14.12.2026: -1 skips the weekend to Friday the 11th,
// and -6 passes the 11th, 10th, 9th, 8th and 7th to reach Friday the 4th. Verbs are accepted in
// either case.
TEST_F(AppTest, WriteVerbWithCountsDatesAndIdentifiers) {
  struct Case {
    std::vector<std::string> args;
    int mode;
    PackedDate date;
  } cases[] = {
      {{"KRS-SCHREIBEN"}, kBatchWriteDay, PackDate(14, 12, 2026)},
      {{"krs-schreiben", "-0"}, kBatchWriteDay, PackDate(14, 12, 2026)},
      {{"KRS-SCHREIBEN", "-1"}, kBatchWriteDay, PackDate(11, 12, 2026)},
      {{"KRS-SCHREIBEN", "-6"}, kBatchWriteDay, PackDate(4, 12, 2026)},
      {{"KRS-SCHREIBEN", "24.12.94"}, kBatchWriteDay, PackDate(24, 12, 1994)},  // no check
      {{"KRS-SCHREIBEN", "siemens", "aus.krs"}, kBatchWriteSecurity, 0},
      {{"WPKN"}, kBatchWpknRepair, 0},
      {{"vt-lesen", "ARD.VT"}, kBatchTeletext, 0},
  };
  for (const Case& c : cases) {
    // A fresh App for each case, so that no mode or date is left over from the case before.
    App a;
    a.args = c.args;
    ProcessCommandLine(a, 1);
    EXPECT_EQ(a.batch_mode, c.mode) << c.args[0];
    // A zero date marks the cases in which the date is not compared.
    if (c.date) {
      EXPECT_EQ(a.batch.date, c.date) << c.args.back();
    }
  }
  // An unknown verb, a count that is no number, a minus sign without digits and a shortened verb
  // must all throw.
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"FOO"}, {"KRS-SCHREIBEN", "-x"}, {"KRS-SCHREIBEN", "-"}, {"krs"}}) {
    App a;
    a.args = bad;
    EXPECT_THROW(ProcessCommandLine(a, 1), UsageError) << bad.back();
  }
}

TEST_F(AppTest, IdentifierIsLookedUpWithTheDatabase) {
  MakeDatabase();
  app.args = {"krs-schreiben", "siemens", "aus.krs"};
  ProcessCommandLine(app, 1);  // accepted without the database
  ConnectDatabase(app);
  app.db.settings.mtask = 2;
  ASSERT_TRUE(LoadDatabase(app.db, false));
  // Only this second pass can turn "siemens" into a security number; the first had no database and
  // could only accept the text. An identifier the database lacks, such as BASF below, is a usage
  // error here.
  ProcessCommandLine(app, 0);
  EXPECT_EQ(app.batch.mode, kBatchWriteSecurity);
  EXPECT_EQ(app.batch.security, app.db.Record(1).number);
  EXPECT_EQ(app.batch.output_name, "aus.krs");
  app.args = {"KRS-SCHREIBEN", "BASF"};
  EXPECT_THROW(ProcessCommandLine(app, 0), UsageError);
  CloseDatabase(app.db);
}

TEST_F(AppTest, MaskReplacesKrsextAfterTheConfiguration) {
  Write("ZENTAR.CFG", "KRSEXT=*.ABC\n");
  app.args = {"krs-lesen", "c:\\kurse\\*.txt"};
  ProcessCommandLine(app, 1);
  // Reading the file overwrites the mask from the command line, hence the second pass afterwards.
  // That pass also turns the mask into capitals.
  ReadConfig(ConfigSettings, [](std::string_view) {});
  EXPECT_EQ(ConfigSettings.text[kKrsext], "*.ABC");
  ProcessCommandLine(app, 1);  // as the start-up does after reading the configuration
  EXPECT_EQ(ConfigSettings.text[kKrsext], "C:\\KURSE\\*.TXT");
}

TEST_F(AppTest, TitleScreenWaitsInteractivelyButNotInABatchRun) {
  MakeDatabase();
  f.display.keep_history = true;
  f.keys.Add(InputEvent::Char(13));
  TitleScreen(app);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_TRUE(f.WasShown("Datenbank wird geladen - bitte warten!"));
  EXPECT_EQ(app.db.Count(), 1);
  EXPECT_TRUE(app.db.files.owns_task_file);
  CloseDatabase(app.db);
  // A task file found while loading leads to a question, as the read-only test shows, and no key
  // is queued for the batch run to answer it.
  std::filesystem::remove("ZENTASK.001");

  App batch;
  batch.ui = app.ui;
  batch.batch_mode = kBatchReadFiles;
  TitleScreen(batch);  // no key is read
  EXPECT_EQ(batch.db.Count(), 1);
  CloseDatabase(batch.db);
}

TEST_F(AppTest, LoadFailureAsksWhetherToGoOn) {
  MakeDatabase();
  std::string data = Read("ZENTAR.DAT");
  std::string index = Read("ZENTAR.IDX");
  // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
  // spoil the offset put together from them.
  auto byte = [&](int k) { return static_cast<uint8_t>(index[static_cast<std::size_t>(k)]); };
  // The offset is three bytes with the lowest first: 0x10, 0x02, 0x00 would give 0x000210, or 528.
  std::size_t block = byte(6) | byte(7) << 8 | byte(8) << 16;  // the first security's block
  data[block] = 6;  // the security block claims version 6
  Write("ZENTAR.DAT", data);
  f.keys.Add(InputEvent::Char(13));  // "Version falsch bei Nr. 1"
  f.keys.Add(InputEvent::Char(13));  // "Fehler beim Einlesen der Datenbank aufgetreten"
  f.keys.AddText("n");               // "Trotzdem weitermachen?"
  try {
    TitleScreen(app);
    FAIL() << "the program should end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 10);
  }
  CloseDatabase(app.db);
}

TEST_F(AppTest, ReadOnlyStartShowsItsBoxAndKeepsNoProtocol) {
  MakeDatabase();
  Write("ZENTASK.001", "");
  // The protocol is switched on here, so its absence at the end comes from the read-only start and
  // not from the setting.
  ConfigSettings.number[kProt] = 1;
  f.keys.Add(InputEvent::Char(13));  // "Taskdatei gefunden, aber nicht Multitasking erkannt"
  f.keys.AddText("n");               // do not overwrite
  f.keys.Add(InputEvent::Char(13));  // the read-only box
  f.keys.Add(InputEvent::Char(13));  // the title screen
  f.display.keep_history = true;
  TitleScreen(app);
  EXPECT_TRUE(app.db.files.read_only);
  EXPECT_TRUE(f.WasShown(std::string("Datenbank wurde im Read-Only-Modus geöffnet"_cp)));
  EXPECT_EQ(app.ui.keys.protocol, nullptr);
  EXPECT_FALSE(std::filesystem::exists("ZENTAR.KEY"));
  CloseDatabase(app.db);
}

TEST_F(AppTest, WpknRepairFindsTheNumbersAndRenamesNumberNames) {
  MakeDatabase();  // SIEMENS
  {
    Database db;
    db.settings.program_dir = dir_;
    db.settings.mtask = 2;
    db.env.report = [](std::string_view, int) {};
    db.env.ask = [](std::string_view, int, bool) { return true; };
    ASSERT_TRUE(LoadDatabase(db, false));
    ASSERT_TRUE(AppendIdentifier(db, 1, AddIdentifier(db, "723610", 1), false));
    // The digits sort before SIEMENS, which moves from record 1 to record 2; that is why record 2
    // is written as well as k.
    int k = InsertSecurity(db, "515100", kTypeShare);  // a name of digits
    ASSERT_TRUE(AppendIdentifier(db, k, AddIdentifier(db, "BASF", k), false));
    WriteSecurity(db, k, false, true);
    WriteSecurity(db, 2, false, true);
    CloseDatabase(db);
  }
  app.batch_mode = kBatchWpknRepair;
  app.args = {"WPKN"};
  f.keys.Add(InputEvent::Char(13));  // the title screen: the run goes on interactively
  TitleScreen(app);
  EXPECT_EQ(app.batch_mode, kBatchNone);
  Database& db = app.db;
  ASSERT_EQ(db.Count(), 2);
  EXPECT_EQ(db.Record(1).name, "BASF");
  // wpkn counts from 1 within the record's identifier list, so the index is one less.
  EXPECT_EQ(db.catalogue.identifiers.Text(db.Record(1).identifiers[db.Record(1).wpkn - 1]),
            "515100");
  EXPECT_EQ(db.Record(2).name, "SIEMENS");
  EXPECT_EQ(db.catalogue.identifiers.Text(db.Record(2).identifiers[db.Record(2).wpkn - 1]),
            "723610");
  CloseDatabase(db);
  // the repair reached the files
  Database again;
  again.settings.program_dir = dir_;
  again.settings.mtask = 2;
  again.env.report = [](std::string_view, int) {};
  ASSERT_TRUE(LoadDatabase(again, false));
  EXPECT_EQ(again.Record(1).name, "BASF");
  // The number that used to be the name is now the second identifier of BASF.
  EXPECT_EQ(again.Record(1).wpkn, 2);
  CloseDatabase(again);
}

TEST_F(AppTest, ProgramInfoShowsTheStatistics) {
  MakeDatabase();
  ConnectDatabase(app);
  app.db.settings.mtask = 2;
  ASSERT_TRUE(LoadDatabase(app.db, false));
  f.display.keep_history = true;
  f.keys.Add(InputEvent::Char(27));
  ShowProgramInfo(app);
  EXPECT_TRUE(f.WasShown("Aktien          : 1"));
  EXPECT_TRUE(f.WasShown("Kurse insgesamt : 1 ab 03.01.94"));
  EXPECT_TRUE(f.WasShown("Gruppen         : 0"));
  RemoveSecurity(app.db, 1);
  // The first display contained " ab ", so the history must be emptied before its absence can be
  // checked. Without any closes there is no first date to show.
  f.display.history.clear();
  f.keys.Add(InputEvent::Char(27));
  ShowProgramInfo(app);
  EXPECT_TRUE(f.WasShown("Kurse insgesamt : 0 "));
  EXPECT_FALSE(f.WasShown(" ab "));
  CloseDatabase(app.db);
}

}  // namespace
}  // namespace zentar
