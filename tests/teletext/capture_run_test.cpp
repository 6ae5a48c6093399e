// Capture runs with a user on a headless screen and the simulated card in virtual time: the
// control file named by VT or chosen from a list, the page settings back after the run, and
// VTINFO.TXT listed newest first with a page deleted from the middle.
#include "teletext/capture_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/prices_menu.h"
#include "config/config.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "log/reading_log.h"
#include "platform/cp437.h"
#include "platform/safe_file.h"
#include "sim/carousel.h"
#include "teletext/capture_screen.h"
#include "test_support.h"
#include "ui/menus.h"
#include "ui/topics.h"

namespace zentar {
namespace {

class CaptureRun : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    FixToday({2026, 12, 14, 12, 0, 0, 0});
    ASSERT_TRUE(LoadDatabase(db, false));
    InsertSecurity(db, "ALPHA AG", kTypeShare);
    ResetConfig(ConfigSettings);
    CheckInputDirectory(ConfigSettings, [](std::string_view) {});
    ConfigSettings.text[kVtio] = "300";
    ConfigSettings.vtio_port = 0x300;
    ConfigSettings.number[kVttime] = 0;
    f.display.keep_history = true;
    f.ui.clock = &clock;
    c.db = &db;
    c.ui = &f.ui;
    c.log = &log;
    c.clock = &clock;
  }
  // A broadcast of page 245 with ALPHA AG's price on 11.12.26, as BOERSE.T42.
  void Broadcast() {
    sim::CarouselPage p;
    p.page = 0x245;
    p.rows = sim::PageFromText(" 245 ZENTXT Fr 11.12.26 18:00:00\n\n Alpha AG.......  12.50\n");
    auto packets = sim::BuildCarousel({p}, {false, 400});
    std::ofstream out("BOERSE.T42", std::ios::binary);
    for (const auto& packet : packets)
      out.write(reinterpret_cast<const char*>(packet.data()),
                static_cast<std::streamsize>(packet.size()));
    ConfigSettings.text[kVtquel] = "BOERSE.T42";
  }
  double Close() {
    LoadPrices(db, 1);
    double v = db.Record(1).closes.empty()
                   ? 0
                   : db.Record(1).closes.back().close / double(db.Record(1).price_factor);
    UnloadPrices(db, 1);
    return v;
  }
  void TearDown() override {
    g_safe_file_faults = {};
    DbTest::TearDown();
  }
  // The first write of the file of that name fails half done, as on a full disk.
  static void FullDiskFor(const std::string& name) {
    g_safe_file_faults = {};
    g_safe_file_faults.name = name;
    g_safe_file_faults.fail_write_at = 1;
  }
  static std::string Names() {
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator("."))
      names += e.path().filename().string() + " ";
    return names;
  }
  testing::UiFixture f;
  FakeClock clock{{2026, 12, 14, 12, 0, 0, 0}};
  ReadingLog log;
  CaptureContext c;
};

TEST_F(CaptureRun, TheControlFileOfVtAndThePageSettingsOnlyForTheRun) {
  Broadcast();
  Write("BOERSE.VT", "KURS=1\r\nDATUM=0\r\nXLINE=3\r\n245\r\n02 Alpha\r\n");
  ConfigSettings.text[kVt] = "BOERSE.VT";  // one file: opened at once, no list
  ConfigSettings.number[kXline] = 1;
  ConfigSettings.number[kDatum] = 2;
  EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kDone);
  EXPECT_DOUBLE_EQ(Close(), 12.50);
  EXPECT_FALSE(f.WasShown("Dateien"));
  EXPECT_TRUE(f.WasShown("Kurse aus Videotext einlesen"));
  EXPECT_EQ(ConfigSettings.Byte(kXline), 1);  // the page's XLINE=3 only while its file was read
  EXPECT_EQ(ConfigSettings.Byte(kDatum), 2);
  EXPECT_EQ(ConfigSettings.text[kVt], "BOERSE.VT");
}

// The disk fills up while a page file is written (its first write fails half done): the run
// says so, the half-written page is neither kept nor read, and the price stored before stays.
// With room again, the next run reads the page.
TEST_F(CaptureRun, AFullDiskKeepsNoHalfPageAndLosesNoStoredPrice) {
  StoreClose(db, 1, PackDate(10, 12, 2026), 11.75);
  WriteBackPrices(db, 1);
  Broadcast();
  Write("BOERSE.VT", "KURS=1\r\nDATUM=0\r\n245\r\n02 Alpha\r\n");
  ConfigSettings.text[kVt] = "BOERSE.VT";
  ConfigSettings.number[kVttry] = 1;  // one attempt: the page is given up
  FullDiskFor("245-0.KRS");
  EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kDone);
  EXPECT_TRUE(f.WasShown("Plattenfehler bei File-Refresh (Disk write error)"));
  EXPECT_DOUBLE_EQ(Close(), 11.75);
  // what is left under the page's name is the dump of the page given up, not the broken file
  EXPECT_EQ(Names().find("245-0.KRS."), std::string::npos) << Names();
  std::ifstream dump("245-0.KRS");
  std::string first;
  std::getline(dump, first);
  EXPECT_EQ(first.substr(0, 1), "@");

  EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kDone);
  EXPECT_DOUBLE_EQ(Close(), 12.50);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

// Without a user the lost page makes the run fail with its reason, instead of ending as done.
TEST_F(CaptureRun, ABatchCaptureThatLostAPageToTheDiskDoesNotEndAsDone) {
  StoreClose(db, 1, PackDate(10, 12, 2026), 11.75);
  WriteBackPrices(db, 1);
  Broadcast();
  Write("BOERSE.VT", "KURS=1\r\nDATUM=0\r\n245\r\n02 Alpha\r\n");
  ConfigSettings.text[kVt] = "BOERSE.VT";
  ConfigSettings.number[kVttry] = 1;
  FullDiskFor("245-0.KRS");
  std::FILE* mirror = std::tmpfile();
  ASSERT_NE(mirror, nullptr);
  f.ui.mirror = mirror;
  c.batch = true;
  EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kDiskError);
  f.ui.mirror = nullptr;
  std::rewind(mirror);
  char said[256] = {};
  EXPECT_GT(std::fread(said, 1, sizeof said - 1, mirror), 0u);
  std::fclose(mirror);
  EXPECT_NE(std::string(said).find("Plattenfehler"), std::string::npos) << said;
  EXPECT_DOUBLE_EQ(Close(), 11.75);
}

// A disk that stays full: neither the page file nor the dump of the page given up is left
// under the page's name (a later reading of INPUT would take it), nor a temporary beside it.
TEST_F(CaptureRun, ADiskThatStaysFullLeavesNoPageFile) {
  Broadcast();
  Write("BOERSE.VT", "KURS=1\r\nDATUM=0\r\n245\r\n02 Alpha\r\n");
  ConfigSettings.text[kVt] = "BOERSE.VT";
  ConfigSettings.number[kVttry] = 1;
  c.batch = true;
  for (int vttemp : {1, 0}) {
    ConfigSettings.number[kVttemp] = vttemp;
    FullDiskFor("245-0.KRS");
    g_safe_file_faults.stays_full = true;
    EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kDiskError) << vttemp;
    EXPECT_EQ(Names().find("245-0.KRS"), std::string::npos) << vttemp << ": " << Names();
  }
}

TEST_F(CaptureRun, AVtWithoutWildcardThatIsNoFileOffersTheControlFiles) {
  Broadcast();
  Write("ERSTE.VT", "DATUM=0\r\n245\r\n02 Alpha\r\n");
  ConfigSettings.text[kVt] = "KURSE";
  f.keys.Add(InputEvent::Char(13));  // ERSTE.VT from the list
  EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kDone);
  EXPECT_TRUE(f.WasShown("ERSTE"));  // the list of control files
  EXPECT_DOUBLE_EQ(Close(), 12.50);
  EXPECT_EQ(ConfigSettings.text[kVt], "KURSE");  // the choice lasts for the run
}

TEST_F(CaptureRun, WithoutSignalOrCardTheRunSaysSo) {
  Write("BOERSE.VT", "245\r\n02 Alpha\r\n");
  ConfigSettings.text[kVt] = "BOERSE.VT";
  ConfigSettings.text[kVtquel] = "FEHLT.T42";  // the simulated card receives nothing
  f.keys.Add(InputEvent::Char(13));            // the message about the file
  f.keys.Add(InputEvent::Char(13));            // "No teletext signal"
  EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kNoSignal);
  EXPECT_TRUE(f.WasShown("No teletext signal"));
  EXPECT_EQ(Close(), 0);
}

// "Abbruch" in the "Warnung" menu of a page ends the run; its page file goes when VTTEMP is
// set and stays when not.
TEST_F(CaptureRun, AbortInAWarningEndsTheRunAndVttempDecidesAboutThePageFile) {
  for (bool vttemp : {true, false}) {
    sim::CarouselPage p;
    p.page = 0x245;
    p.rows = sim::PageFromText(" 245 ZENTXT Fr 11.12.26 18:00:00\n\n Gamma SE.......  12.50\n");
    auto packets = sim::BuildCarousel({p}, {false, 400});
    std::ofstream out("BOERSE.T42", std::ios::binary | std::ios::trunc);
    for (const auto& packet : packets)
      out.write(reinterpret_cast<const char*>(packet.data()),
                static_cast<std::streamsize>(packet.size()));
    out.close();
    ConfigSettings.text[kVtquel] = "BOERSE.T42";
    Write("BOERSE.VT", "DATUM=0\r\n245\r\n02 Gamma\r\n");
    ConfigSettings.text[kVt] = "BOERSE.VT";
    ConfigSettings.number[kVttemp] = vttemp;
    ConfigSettings.number[kWarna] = 1;
    ConfigSettings.number[kLernen] = 0;
    f.keys.Add(InputEvent::Ext(key::kEnd));  // "Warnung" for the unknown GAMMA SE: Abbruch
    f.keys.Add(InputEvent::Char(13));
    EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kAborted) << vttemp;
    EXPECT_EQ(std::filesystem::exists("245-0.KRS"), !vttemp) << vttemp;
    std::remove("245-0.KRS");
  }
  EXPECT_TRUE(f.WasShown("Bezeichner lernen"));
}

// A page whose date cannot be read is asked for again while its attempts stay below VTTRY;
// with VTTRY 0 it is read once.
TEST_F(CaptureRun, AFailedDateIsAskedForAgainUpToVttry) {
  Broadcast();
  Write("BOERSE.VT", "245\r\n02 Alpha\r\n");  // DATUM=1: the rows hold no date
  ConfigSettings.text[kVt] = "BOERSE.VT";
  c.batch = true;
  log.batch = true;
  log.settings.log = "ZENTAR.LOG";
  for (int vttry : {0, 3}) {
    std::remove("ZENTAR.LOG");  // a log removed between two runs is begun again
    ConfigSettings.number[kVttry] = vttry;
    EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kDone) << vttry;
    CloseLog(log);
    std::string text = Read("ZENTAR.LOG");
    int failures = 0;
    for (std::size_t at = 0; (at = text.find("Kein g", at)) != std::string::npos; ++at) ++failures;
    EXPECT_EQ(failures, vttry == 0 ? 1 : 3) << vttry << text;
  }
}

// Per-date files with a user: the capture screen says which file is read and how many follow;
// a price that jumps is offered for correction in the "Warnung" menu and the "Kurs: " field.
TEST_F(CaptureRun, PriceFilesShowTheirProgressAndAJumpIsAsked) {
  Write("A.KRS", "Datum 10.12.26\r\nALPHA AG  10,00\r\n");
  Write("B.KRS", "Datum 11.12.26\r\nALPHA AG  15,00\r\n");  // 50 % up
  f.keys.Add(InputEvent::Char(13));                         // "Dateiname (*,? ok):" *.KRS
  f.keys.Add(InputEvent::Char(13));                         // "Warnung": OK, weiter
  for (int i = 0; i < 5; ++i) f.keys.Add(InputEvent::Ext(key::kDel));
  f.keys.AddText("11.00");  // "Kurs: " corrected
  f.keys.Add(InputEvent::Char(13));
  EXPECT_EQ(PriceFileRun(c), CaptureOutcome::kDone);
  EXPECT_TRUE(f.WasShown("Datei A.KRS, noch 1 Datei"));
  EXPECT_TRUE(f.WasShown("Kursdifferenz 50 % zum Vortag bei ALPHA AG"));
  EXPECT_DOUBLE_EQ(Close(), 11.00);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

// The "Warnung" menu of a reading started from the prices pull-down, which stays open under
// the capture screen: a window of its own, framed and titled, white on red with the first
// entry highlighted; every other cell stays as it was, and closing it gives back exactly what
// it covered.
TEST_F(CaptureRun, TheWarningMenuOpensAFramedWindowOfItsOwnAndGivesBackWhatItCovered) {
  struct Case {
    int category;
    bool shadow;
    bool pointer;
    std::vector<std::string> entries;
  };
  const std::vector<std::string> usual = {"OK, weiter",
                                          std::string("Diese Warnung unterdrücken"_cp),
                                          "Alle Warnungen ignorieren", "Abbruch"};
  std::vector<std::string> learning = usual;
  learning.insert(learning.begin(), "Bezeichner lernen");
  for (const Case& k :
       {Case{5, false, false, usual}, Case{4, true, true, learning}, Case{1, true, false, usual}}) {
    SCOPED_TRACE(k.category);
    testing::UiFixture u;
    Screen& s = u.ui.screen;
    s.shadow = k.shadow;
    s.pointer_mode = k.pointer;
    s.desktop_fill = 0xB0;
    FillRows(s, 2, s.Rows(), s.colours.desktop);
    // the prices pull-down, kept open while its entry runs
    SelectMenu(u.ui, kMenuPrices);
    ListMenuArgs pull_down;
    pull_down.left = 3;
    pull_down.top = 2;
    pull_down.keep_open = true;
    int entry = 1;
    u.keys.Add(InputEvent::Char(13));
    ASSERT_EQ(ListMenu(u.ui, PricesMenuTexts(false), entry, pull_down).ch, key::kEnter);
    // the capture screen over it
    SavedArea capture_save;
    OpenWindow(s, {1, 2, s.Cols(), s.Rows()}, "Kurse aus Datei einlesen", &capture_save);
    ShowCaptureScreen(u.ui, "Dateien");
    const VideoMemory before = s.video;

    VideoMemory shown;
    int topic = 0;
    u.ui.keys.f1_help = true;
    u.ui.keys.show_help = [&](Ui& ui) {
      shown = ui.screen.video;
      topic = TopHelpTopic(ui);
      return uint8_t{key::kEsc};
    };
    u.keys.Add(InputEvent::Ext(key::kF1));
    if (k.category == 4) u.keys.Add(InputEvent::Ext(key::kDown));
    u.keys.Add(InputEvent::Char(13));  // "OK, weiter"
    Acquisition a;
    CaptureScreen capture(u.ui, nullptr, 5, 3, ".");
    a.events = &capture;
    a.teletext = false;
    WarningSwitches switches;
    int security = 0;
    PriceCaptureHooks hooks = UiPriceCaptureHooks(db, capture, a, switches);
    EXPECT_EQ(hooks.warning_menu(k.category, false, "GAMMA SE", security),
              WarningChoice::kContinue);
    EXPECT_EQ(u.keys.Remaining(), 0u);
    EXPECT_EQ(topic, kHelpPriceWarning);
    ASSERT_EQ(shown.cells.size(), before.cells.size());

    auto cell = [](const VideoMemory& v, int col, int row) {
      return v.cells[static_cast<std::size_t>(v.Index(col, row))];
    };
    auto ch = [&](int col, int row) { return static_cast<uint8_t>(cell(shown, col, row) & 0xFF); };
    auto attr = [&](int col, int row) { return static_cast<uint8_t>(cell(shown, col, row) >> 8); };
    // the frame around the title
    int title_col = 0, top = 0;
    for (int row = 1; row <= shown.rows && !top; ++row) {
      std::string text;
      for (int col = 1; col <= shown.cols; ++col) text += static_cast<char>(ch(col, row));
      if (std::size_t p = text.find("\xCD Warnung \xCD"); p != std::string::npos) {
        title_col = static_cast<int>(p) + 2;
        top = row;
      }
    }
    ASSERT_GT(top, 0) << "no title";
    int left = title_col, right = title_col;
    while (left > 1 && ch(left, top) != 0xC9) --left;
    while (right < shown.cols && ch(right, top) != 0xBB) ++right;
    ASSERT_EQ(ch(left, top), 0xC9);
    ASSERT_EQ(ch(right, top), 0xBB);
    int bottom = top + static_cast<int>(k.entries.size()) + 1;
    EXPECT_EQ(ch(left, bottom), 0xC8);
    EXPECT_EQ(ch(right, bottom), 0xBC);
    for (int col : {left, title_col + 1, right}) EXPECT_EQ(attr(col, top), 0x4F) << col;
    for (std::size_t i = 0; i < k.entries.size(); ++i) {
      int row = top + 1 + static_cast<int>(i);
      EXPECT_EQ(ch(left, row), 0xBA);
      EXPECT_EQ(ch(right, row), 0xBA);
      std::string text;
      for (int col = left + 2; col < left + 2 + static_cast<int>(k.entries[i].size()); ++col)
        text += static_cast<char>(ch(col, row));
      EXPECT_EQ(text, k.entries[i]);
      for (int col = left + 1; col < right; ++col)
        ASSERT_EQ(attr(col, row), i == 0 ? 0x6E : 0x4F) << col << "," << row;
    }
    // nothing else drawn on: no corner of the pull-down under the capture screen
    int shadow = k.shadow ? 1 : 0;
    for (int row = 1; row <= shown.rows; ++row)
      for (int col = 1; col <= shown.cols; ++col) {
        bool menu = col >= left && col <= right + shadow && row >= top && row <= bottom + shadow;
        if (!menu) {
          ASSERT_EQ(cell(shown, col, row), cell(before, col, row)) << col << "," << row;
        }
      }
    // and everything back when it closed; the pull-down still there for the next entry
    EXPECT_EQ(s.video.cells, before.cells);
    bool pull_down_open = false;
    for (const MenuRecord& r : u.ui.menus.records)
      if (r.number == kMenuPrices) pull_down_open = r.open;
    EXPECT_TRUE(pull_down_open);
  }
}

TEST_F(CaptureRun, VtInfoListsNewestFirstAndDeletesFromTheMiddle) {
  auto block = [](const std::string& title, const std::string& row3) {
    std::string b = "@      " + title + "\r\n\r\n\r\n" + row3 + "\r\n";
    for (int r = 4; r <= 23; ++r) b += "\r\n";
    return b + "\r\n\r\n";
  };
  Write("VTINFO.TXT",
        block("ERSTE 1", "eins") + block("ZWEITE 2", "zwei") + block("DRITTE 3", "drei"));
  // the list: DRITTE, ZWEITE, ERSTE; the middle one shown, then deleted
  f.keys.Add(InputEvent::Ext(key::kHome));
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Char(27));  // the page window
  f.keys.Add(InputEvent::Ext(key::kF8));
  f.keys.AddText("j");
  f.keys.Add(InputEvent::Char(27));
  VtInfoViewer(db, f.ui);
  EXPECT_TRUE(f.WasShown("zwei"));
  std::string left = Read("VTINFO.TXT");
  EXPECT_EQ(left, block("ERSTE 1", "eins") + block("DRITTE 3", "drei"));
  std::remove("VTINFO.TXT");
  f.keys.Add(InputEvent::Char(13));
  VtInfoViewer(db, f.ui);
  EXPECT_TRUE(f.WasShown("Datei VTINFO.TXT existiert nicht"));
}

// A subpage that is never broadcast while another subpage of its page keeps arriving: the
// page is given up within its three minutes of virtual time, the log names the subpage that
// came, and the batch run says which page is missing instead of ending as done.
TEST_F(CaptureRun, ASubpageThatNeverComesIsGivenUpInTime) {
  Broadcast();
  Write("BOERSE.VT", "DATUM=0\r\n245/0002\r\n02 Alpha\r\n");
  ConfigSettings.text[kVt] = "BOERSE.VT";
  ConfigSettings.number[kVttry] = 3;
  c.batch = true;
  log.batch = true;
  log.settings.log = "ZENTAR.LOG";
  auto minutes = [&] {
    DateTime t = clock.Now();
    return t.day * 1440 + t.hour * 60 + t.minute;
  };
  std::FILE* mirror = std::tmpfile();
  ASSERT_NE(mirror, nullptr);
  f.ui.mirror = mirror;
  int start = minutes();
  EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kPagesMissing);
  f.ui.mirror = nullptr;
  CloseLog(log);
  EXPECT_LE(minutes() - start, 3 * 3);
  std::string text = Read("ZENTAR.LOG");
  EXPECT_NE(text.find("Seite 245 seit 3 Minuten nicht mehr eingetroffen\r\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Seite 245 sendet Unterseite 0000"), std::string::npos) << text;
  EXPECT_NE(text.find("Seiten nicht eingetroffen: 245/0002"), std::string::npos) << text;
  // and on stderr, once
  std::rewind(mirror);
  std::string said(4096, '\0');
  said.resize(std::fread(said.data(), 1, said.size(), mirror));
  std::fclose(mirror);
  std::size_t at = said.find("ZENTAR: Seite 245 sendet Unterseite 0000\n");
  EXPECT_NE(at, std::string::npos) << said;
  EXPECT_EQ(said.find("sendet Unterseite", said.find('\n', at)), std::string::npos) << said;
  EXPECT_NE(said.find("Seiten nicht eingetroffen: 245/0002"), std::string::npos) << said;
}

// With a user: beside each page the subcode that came last; a page that comes only as
// another subpage than the one asked for is named with it when it is given up; the header
// line of a page file (DATUM=0) keeps the subcode in its first columns, and the date is
// still the header's.
TEST_F(CaptureRun, TheSubcodeThatCameIsShownAndKept) {
  sim::CarouselPage a, b;
  a.page = 0x245;
  a.rows = sim::PageFromText(" 245 ZENTXT Fr 11.12.26 18:00:00\n\n Alpha AG.......  12.50\n");
  b = a;
  b.page = 0x246;
  b.subcode = 0x0001;
  auto packets = sim::BuildCarousel({a, b}, {false, 400});
  std::ofstream out("BOERSE.T42", std::ios::binary);
  for (const auto& packet : packets)
    out.write(reinterpret_cast<const char*>(packet.data()),
              static_cast<std::streamsize>(packet.size()));
  out.close();
  ConfigSettings.text[kVtquel] = "BOERSE.T42";
  ConfigSettings.number[kVttemp] = 0;
  Write("BOERSE.VT", "DATUM=0\r\n245\r\n02 Alpha\r\n\r\n246\r\n02 Alpha\r\n");
  ConfigSettings.text[kVt] = "BOERSE.VT";
  EXPECT_EQ(TeletextCaptureRun(c), CaptureOutcome::kDone);
  EXPECT_DOUBLE_EQ(Close(), 12.50);
  // status lines: page, its cells from column 5 of the group, the subcode at its column 15
  EXPECT_TRUE(f.WasShown("245 !         /0000"));
  EXPECT_TRUE(f.WasShown("246 -         /0001"));
  EXPECT_TRUE(f.WasShown("Seite 246 sendet Unterseite 0001"));
  std::ifstream file("245-0.KRS");
  std::string header;
  std::getline(file, header);
  EXPECT_EQ(header.substr(0, 16), " 0000   TXT Fr 1") << header;
}

// Batch readings of price files: a series that is full refuses the close and the run does
// not end as done; a mask such as "*.*" reads neither the program's own files nor a binary
// file.
TEST_F(CaptureRun, BatchReadingsCountRefusalsAndSkipOwnAndBinaryFiles) {
  c.batch = true;
  log.batch = true;
  log.settings.log = "ZENTAR.LOG";
  ConfigSettings.text[kKrsext] = "*.*";
  Write("A.KRS", "Datum 10.12.26\r\nALPHA AG  10,00\r\n");
  const char binary[] =
      "\x7f"
      "ELF\0\0\0\x01ALPHA AG 99,00\r\n";
  Write("MUELL.BIN", std::string(binary, sizeof binary - 1));
  Write("ZENTAR.HLP", "ALPHA AG 77,00\r\n");
  EXPECT_EQ(PriceFileRun(c), CaptureOutcome::kDone);
  CloseLog(log);
  EXPECT_DOUBLE_EQ(Close(), 10.00);
  std::string text = Read("ZENTAR.LOG");
  EXPECT_NE(text.find("übersprungen: MUELL.BIN"_cp), std::string::npos) << text;
  for (const char* own : {"ZENTAR.LOG", "ZENTAR.DAT", "ZENTAR.IDX", "ZENTAR.HLP"})
    EXPECT_EQ(text.find(own), std::string::npos) << own << ": " << text;

  std::remove("ZENTAR.LOG");
  ConfigSettings.text[kKrsext] = "*.KRS";
  LoadPrices(db, 1);
  SecurityRecord& r = db.Record(1);
  r.closes.clear();
  for (int d = 0; d < kMaxCloses; ++d)
    r.closes.push_back({PackedDateFromDayNumber(DayNumberFromDate(2, 1, 1950) + d), 1000});
  r.modified = true;
  ASSERT_TRUE(WriteSecurity(db, 1, false, true));
  EXPECT_EQ(PriceFileRun(c), CaptureOutcome::kNotAllStored);
  CloseLog(log);
  text = Read("ZENTAR.LOG");
  EXPECT_NE(text.find("Zu viele Kurseinträge bei ALPHA AG"_cp), std::string::npos) << text;
  EXPECT_NE(text.find("1 Kurse nicht gespeichert"), std::string::npos) << text;
  LoadPrices(db, 1);
  EXPECT_EQ(db.Record(1).closes.size(), static_cast<std::size_t>(kMaxCloses));
}

// A batch mask that names a directory (as the command line upper-cases it, with DOS
// separators or a drive) reads the files of that directory instead of INPUT.
TEST_F(CaptureRun, ABatchMaskWithADirectoryReadsFromThere) {
  c.batch = true;
  std::filesystem::create_directories("Kurse/Inp");
  Write("10-12-26.KRS", "Datum 11.12.26\r\nALPHA AG  99,00\r\n");  // in INPUT: not read
  std::string here = std::filesystem::current_path().string();
  for (char& ch : here) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  struct Case {
    std::string mask;
    int day;
  } const cases[] = {
      {here + "/KURSE/INP/*.KRS", 7},   {"KURSE/INP/*.KRS", 8},
      {"KURSE\\INP\\10-12-26.KRS", 9},  {"C:KURSE\\INP\\*.*", 10},
      {"./Kurse/Inp/1?-12-26.krs", 11},
  };
  for (const Case& t : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "Datum %02d.12.26\r\nALPHA AG  %d,00\r\n", t.day, t.day);
    Write("Kurse/Inp/10-12-26.KRS", text);
    ConfigSettings.text[kKrsext] = t.mask;
    EXPECT_EQ(PriceFileRun(c), CaptureOutcome::kDone) << t.mask;
    EXPECT_EQ(c.files_read, 1) << t.mask;
    EXPECT_DOUBLE_EQ(Close(), t.day) << t.mask;
  }
  EXPECT_EQ(ConfigSettings.text[kKrsext], "./Kurse/Inp/1?-12-26.krs");  // kept as it was given
  ConfigSettings.text[kKrsext] = "FEHLT/*.KRS";
  EXPECT_EQ(PriceFileRun(c), CaptureOutcome::kNoFiles);
  EXPECT_EQ(c.files_found, 0);
}

// Files that match but cannot be read (binary data; without the right to read it) are named in
// the log and passed over; when none could be read the run found no readable file, which is
// not the same as finding none.
TEST_F(CaptureRun, ABatchReadingOfUnreadableFilesSaysWhichAndEndsWithoutFiles) {
  c.batch = true;
  log.batch = true;
  log.settings.log = "ZENTAR.LOG";
  const char binary[] =
      "\x7f"
      "ELF\0\0\0\x01ALPHA AG 99,00\r\n";
  Write("JUNK.KRS", std::string(binary, sizeof binary - 1));
  int found = 1;
  if (geteuid() != 0) {  // root reads it all the same
    Write("ZU.KRS", "Datum 10.12.26\r\nALPHA AG  10,00\r\n");
    std::filesystem::permissions("ZU.KRS", std::filesystem::perms::none);
    ++found;
  }
  ConfigSettings.text[kKrsext] = "*.KRS";
  EXPECT_EQ(PriceFileRun(c), CaptureOutcome::kNoFiles);
  EXPECT_EQ(c.files_found, found);
  EXPECT_EQ(c.files_read, 0);
  CloseLog(log);
  std::string text = Read("ZENTAR.LOG");
  EXPECT_NE(text.find("Keine Kursdatei (Binärdaten), übersprungen: JUNK.KRS"_cp), std::string::npos)
      << text;
  if (found == 2) {
    EXPECT_NE(text.find("Kursdatei kann nicht gelesen werden: ZU.KRS"), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("Keine Dateien gefunden"), std::string::npos) << text;
  if (found == 2) std::filesystem::permissions("ZU.KRS", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace zentar
