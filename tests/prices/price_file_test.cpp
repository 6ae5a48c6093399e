// Price files: the line parser by field letters, fractions, and reading per-security files
// into a database, with bad lines, overwrite rules and real price series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calendar/texts.h"
#include "config/config.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "prices/price_files.h"
#include "prices/price_reader.h"
#include "test_paths.h"

namespace zentar {
namespace {

namespace fs = std::filesystem;
using testing::DbTest;

// Checks price reading in three layers: single lines parsed by field letters, a format built from
// the settings, and whole files read into a test database. The line tests call the parser directly
// and reset the global text settings, since it takes the date order from there. The file tests
// share a fixture that writes a file, runs the reader with hooks collecting its messages and
// questions, and compares the stored closes as scaled integers. Where data must have reached the
// disk, the database is reloaded first. The last test sends real series through several layouts
// and back.
struct LineCase {
  const char* line;
  const char* fields;
  // Form 0 parts fields at blanks, form 1 at commas. In form 2 a lone tab doesn't part them, so
  // "12.03.94\t7.25" fails at the date, while a blank followed by a tab does.
  int line_form;
  int fractions;
  float volume_factor;
  // Letter of the field that failed, 0 if the line was accepted.
  char error;
  // Only compared when the error is 0 or 'Z'; the other rows hold 0 as a filler.
  float close;
  PackedDate date;
};

TEST(PriceLineTest, ParsesFieldsByLetter) {
  ResetTextSettings();
  const PackedDate d = PackDate(12, 3, 1994);
  const LineCase cases[] = {
      {"12.03.94 123,5", "DC", 0, 0, 1, 'C', 0, d},
      {"12.03.94,123.5", "DC", 1, 0, 1, 0, 123.5f, d},
      {"12.03.94,45 1/2", "DC", 1, 1, 1, 0, 45.5f, d},
      {"12.03.94,45 1/2", "DC", 1, 0, 1, 'C', 0, d},
      {"12.03.94,45 1/0", "DC", 1, 1, 1, 'C', 0, d},
      {"  12.03.94    7.25  ", "DC", 0, 0, 1, 0, 7.25f, d},
      {"12.03.94\t7.25", "DC", 2, 0, 1, 'D', 0, 0},
      {"12.03.94 \t7.25", "DC", 2, 0, 1, 0, 7.25f, d},
      {"120394 8", "DC", 0, 0, 1, 0, 8, d},
      {"12-03-1994 8", "DC", 0, 0, 1, 0, 8, d},
      {"31.02.94 8", "DC", 0, 0, 1, 'D', 0, 0},
      {"kein 8", "DC", 0, 0, 1, 'D', 0, 0},
      {"8 12.03.94", "DC", 0, 0, 1, 'D', 0, 0},
      {"12.03.94", "DC", 0, 0, 1, 0, 0, d},  // the reader rejects the missing close
      {"12.03.94 1e2", "DC", 0, 0, 1, 0, 100, d},
      {"12.03.94 1.2.3", "DC", 0, 0, 1, 'C', 0, d},
      {"12.03.94 1e999", "DC", 0, 0, 1, 'C', 0, d},
      {"12.03.94 '9.5'", "DC", 0, 0, 1, 0, 9.5f, d},
      {"12.03.94 9 0", "DCZ", 0, 0, 1, 0, 9, d},
      {"12.03.94 9", "DCZ", 0, 0, 1, 0, 9, d},
      {"12.03.94 9 1", "DCZ", 0, 0, 1, 'Z', 9, d},
      {"12.03.94 x 9", "DIC", 0, 0, 1, 0, 9, d},
      {"12.03.94 9 rest of line", "DC", 0, 0, 1, 0, 9, d},
  };
  for (const LineCase& c : cases) {
    PriceFileFormat f;
    f.line_form = c.line_form;
    f.fractions = c.fractions;
    f.volume_factor = c.volume_factor;
    ParsedPriceLine p = ParsePriceLine(c.line, c.fields, f);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(p.error, c.error);
    // With 'Z' the close was read before the failing field, so its value must still be right.
    if (c.error == 0 || c.error == 'Z') {
      EXPECT_FLOAT_EQ(p.close, c.close);
    }
    // A failure at C or Z comes after the date, which therefore has to be filled in already.
    if (c.error != 'D') {
      EXPECT_EQ(p.date, c.date);
    }
  }
}

TEST(PriceLineTest, SymbolsVolumesAndDateOrders) {
  ResetTextSettings();
  PriceFileFormat f;
  // The symbol comes back in capitals, including the umlaut, which is a single byte in code page
  // 437. Leading blanks are dropped.
  ParsedPriceLine p = ParsePriceLine("  k\x81hne  12.03.94  33.5", "SDC", f);
  EXPECT_EQ(p.error, 0);
  EXPECT_EQ(p.symbol, std::string("KÜHNE"_cp));
  f.line_form = 1;
  // Quotes are removed from the symbol but the blank inside them stays, so a name of two words is
  // one field.
  p = ParsePriceLine("\"Daimler Benz\",12.03.94,1,2,0.5,3,1200", "SDOHLCV", f);
  EXPECT_EQ(p.symbol, "DAIMLER BENZ");
  EXPECT_EQ(p.error, 0);
  EXPECT_FLOAT_EQ(p.open, 1);
  EXPECT_FLOAT_EQ(p.high, 2);
  EXPECT_FLOAT_EQ(p.low, 0.5f);
  EXPECT_FLOAT_EQ(p.close, 3);
  EXPECT_FLOAT_EQ(p.volume, 1200);
  f.volume_factor = 1000;
  EXPECT_FLOAT_EQ(ParsePriceLine("12.03.94,3,1200", "DCV", f).volume, 1200000);
  f.volume_factor = 0.5f;  // only factors above 1 multiply
  EXPECT_FLOAT_EQ(ParsePriceLine("12.03.94,3,1200", "DCV", f).volume, 1200);
  // An empty symbol is an error of its own, even though the close behind it is good.
  EXPECT_EQ(ParsePriceLine(",3", "SC", f).error, 'S');
  // Symbols longer than 80 characters are cut, not refused: 90 letters go in and 80 come out.
  EXPECT_EQ(ParsePriceLine(std::string(90, 'A') + ",3", "SC", f).symbol, std::string(80, 'A'));

  const struct {
    int order;
    const char* line;
  } orders[] = {{1, "12.03.94 1"}, {2, "03/12/94 1"}, {3, "94-03-12 1"}, {1, "1994-03-12 1"}};
  // Order 1 is day first, 2 month first, 3 year first. The last row shows that a leading
  // four-digit year is recognised even under order 1.
  for (const auto& o : orders) {
    // The order is set in the global settings because the line parser reads it there; the format
    // passed below is a default one.
    g_text_settings.date_order = o.order;
    EXPECT_EQ(ParsePriceLine(o.line, "DC", PriceFileFormat{}).date, PackDate(12, 3, 1994))
        << o.line;
  }
  // The loop leaves another order in the global settings, which would change how later tests read
  // dates.
  ResetTextSettings();
}

// A fraction needs a whole part, a blank, a numerator, a slash and a non-zero denominator, so
// "3/8" and "12" alone are refused. "12 3/8" gives 12 + 0.375 = 12.375. The whole part may have
// six digits; seven are refused.
TEST(PriceLineTest, Fractions) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12 3/8", true, 12.375},  {"45 1/2", true, 45.5}, {"0 7/16", true, 0.4375},
      {"1 1/0", false, 0},       {"12", false, 0},       {"3/8", false, 0},
      {"1234567 1/2", false, 0}, {"12 a/8", false, 0},   {"12 3/", false, 0},
      {"12 3 8", false, 0},      {"", false, 0},         {"123456 1/2", true, 123456.5},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(ParseFraction(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  double v = 0;
  EXPECT_TRUE(ParsePriceNumber("45 1/2", true, v));
  EXPECT_DOUBLE_EQ(v, 45.5);
  // With fractions switched off the text is refused as a whole; it isn't read as 45 with the rest
  // dropped.
  EXPECT_FALSE(ParsePriceNumber("45 1/2", false, v));
}

// Checks the format twice: first with the values ResetConfig leaves, then with changed settings,
// so that each setting is seen to reach its own member of the format.
TEST(PriceLineTest, FormatFromSettings) {
  Config c;
  ResetConfig(c);
  PriceFileFormat d = PriceFileFormatFromConfig(c);
  EXPECT_TRUE(d.symbol_first);
  EXPECT_EQ(d.security_fields, "DC");
  EXPECT_EQ(d.date_fields, "SC");
  EXPECT_EQ(d.line_form, 2);
  EXPECT_EQ(d.mask, "*.KRS");
  EXPECT_FLOAT_EQ(d.volume_factor, 1);
  c.number[kFilsym] = 0;
  c.number[kLinfrm] = 1;
  c.number[kDatart] = 3;
  c.number[kFrac] = 1;
  c.number[kWarng] = 2;
  c.number[kUmsfak] = 0;  // counts as 1
  c.text[kKrssq1] = "DOHLCV";
  PriceFileFormat f = PriceFileFormatFromConfig(c);
  EXPECT_FALSE(f.symbol_first);
  EXPECT_EQ(f.line_form, 1);
  EXPECT_EQ(f.date_order, 3);
  EXPECT_EQ(f.fractions, 1);
  EXPECT_EQ(f.overwrite, 2);
  EXPECT_FLOAT_EQ(f.volume_factor, 1);
  EXPECT_EQ(f.security_fields, "DOHLCV");
}

// Fixture with an empty database and hooks that record what the reader says. Tests change the
// format and the hooks before reading, since ReadFile uses both as they stand at that moment.
class PriceFileTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The text settings are global, so an order left by another test would change how the files
    // here are read.
    ResetTextSettings();
    ASSERT_TRUE(LoadDatabase(db, false));
    questions.clear();
    hooks.report = [this](std::string_view text, int) { messages.emplace_back(text); };
    hooks.ask = [this](std::string_view q) {
      asked.emplace_back(q);
      // The reader's question about an existing close gets this answer; tests set it beforehand.
      return overwrite_answer;
    };
  }
  int Add(std::string_view name, SecurityType type = kTypeShare) {
    EXPECT_GT(InsertSecurity(db, name, type), 0);
    return Index(name);
  }
  // Find gives a position among the identifiers, with 0 for an unknown name, and Owner turns that
  // position into the record number. The result is 0 when the name isn't there, so callers can
  // test for it.
  int Index(std::string_view name) {
    uint32_t pos = db.catalogue.identifiers.Find(name);
    return pos ? db.catalogue.identifiers.Owner(pos) : 0;
  }
  // Overwrites a file of the same name, which lets a test read several contents under one name.
  PriceFileResult ReadFile(const std::string& name, const std::string& content) {
    Write(name, content);
    return ReadSecurityPriceFile(db, format, name, hooks);
  }
  // Closes of a security as (date, stored value).
  std::vector<std::pair<PackedDate, int>> Closes(int i) {
    // The pairs are copied out before the series is released, so the result stays valid after
    // UnloadPrices.
    LoadPrices(db, i);
    std::vector<std::pair<PackedDate, int>> out;
    for (const PriceEntry& e : db.Record(i).closes) out.emplace_back(e.date, e.close);
    UnloadPrices(db, i);
    return out;
  }
  PriceFileFormat format;
  PriceReadHooks hooks;
  std::vector<std::string> messages, asked;
  bool overwrite_answer = true;
};

TEST_F(PriceFileTest, FileNameNamesTheSecurityWithoutSymbolLine) {
  int i = Add("MUSTER");
  format.symbol_first = false;
  // The small-letter file name finds MUSTER, and with no naming line the first line is already a
  // price. The empty line at the end causes no message.
  PriceFileResult r = ReadFile("muster.krs", "12.03.94 45.25\n13.03.94 46\n\n");
  EXPECT_EQ(r.security, i);
  EXPECT_EQ(r.prices, 2);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(db.Record(i).price_factor, 100);
  EXPECT_EQ(Closes(i), (std::vector<std::pair<PackedDate, int>>{{PackDate(12, 3, 1994), 4525},
                                                                {PackDate(13, 3, 1994), 4600}}));
}

// An empty file yields different messages. When a naming line is expected there is none, so the
// security is unknown; when the file name does the naming, LEER is found and only the prices are
// missing.
TEST_F(PriceFileTest, NamingProblemsAndEmptyFiles) {
  Add("LEER");
  const struct {
    bool symbol_first;
    const char* file;
    const char* content;
    const char* message;
  } cases[] = {
      {true, "LEER.KRS", "", "Unbekannte Aktienbezeichnung in LEER.KRS"},
      {false, "LEER.KRS", "", "Keine Kurse gelesen aus LEER.KRS"},
      {true, "X.KRS", "leer\n", "Keine Kurse gelesen aus X.KRS"},
      {true, "X.KRS", "NIEMAND\n12.03.94 5\n", "Unbekannte Aktienbezeichnung in X.KRS"},
      {false, "NIEMAND.KRS", "12.03.94 5\n", "Unbekannte Aktienbezeichnung in NIEMAND.KRS"},
  };
  for (const auto& c : cases) {
    messages.clear();
    format.symbol_first = c.symbol_first;
    ReadFile(c.file, c.content);
    EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.file << " " << c.content;
  }
  // None of the cases may have stored a close, not even the ones that found the security.
  EXPECT_TRUE(Closes(Index("LEER")).empty());
}

// Each bad line is placed between two good ones, which shows that reading goes on after it. A
// close of 0 is reported like a missing one, a negative close is passed over silently, and a jump
// from 50 to 700 is refused as too large a change. Messages quote at most 55 characters of the
// line.
TEST_F(PriceFileTest, BadLinesAreReportedAndSkipped) {
  int i = Add("A");
  const std::string long_line = "12.03.94 " + std::string(10000, '9');
  const struct {
    int line_form;
    int fractions;
    // A std::string with an explicit length, since one case contains a zero byte that would end a
    // C string early.
    std::string line;
    std::string message;  // empty: skipped without a message
  } cases[] = {
      {0, 0, "12.03.94 123,5", "Formatfehler (C): 12.03.94 123,5"},
      {0, 0, "12.03.94", "Formatfehler (C): 12.03.94"},
      {0, 0, "12.03.94 0", "Formatfehler (C): 12.03.94 0"},
      {0, 0, "12.03.94 -5", ""},
      {0, 0, "31.02.94 5", "Formatfehler (D): 31.02.94 5"},
      {0, 0, "kein Datum 5", "Formatfehler (D): kein Datum 5"},
      {0, 0, "5 12.03.94", "Formatfehler (D): 5 12.03.94"},
      {0, 0, "12.03.94 700", "Kursschwankungen zu hoch am 12.03.94"},
      {0, 0, "12.03.94 1E20", "Kursschwankungen zu hoch am 12.03.94"},
      {0, 0, "12.03.94 99999999999", "Kursschwankungen zu hoch am 12.03.94"},
      {1, 1, "12.03.94,7 1/0", "Formatfehler (C): 12.03.94,7 1/0"},
      {0, 0, std::string("\x01\xff\x00\x1a\x80zz", 7),
       "Formatfehler (D): " + std::string("\x01\xff\x00\x1a\x80zz", 7)},
      {0, 0, long_line, "Formatfehler (C): " + long_line.substr(0, 55)},
      {0, 0, std::string(10000, 'x'), "Formatfehler (D): " + std::string(55, 'x')},
  };
  const auto good = std::vector<std::pair<PackedDate, int>>{{PackDate(1, 3, 1994), 5000},
                                                            {PackDate(2, 3, 1994), 5100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 20));
    messages.clear();
    format.line_form = c.line_form;
    format.fractions = c.fractions;
    // The good lines must use the separator of the form under test, or they would fail as well.
    const char* sep = c.line_form == 1 ? "," : " ";
    PriceFileResult r = ReadFile(
        "A.KRS", "A\n01.03.94" + std::string(sep) + "50\n" + c.line + "\n02.03.94" + sep + "51\n");
    // From the second case on, both dates are already stored with the same prices, yet they are
    // counted again.
    EXPECT_EQ(r.prices, 2);
    EXPECT_EQ(messages,
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(Closes(i), good);
    EXPECT_EQ(db.Record(i).price_factor, 100);
  }
}

TEST_F(PriceFileTest, SymbolFieldMustMatchTheNamingLine) {
  int i = Add("BASF");
  format.security_fields = "SDC";
  // The naming line selects BASF, so the BAYER line fails with 'S'. The last line lacks a symbol:
  // its date is taken as the symbol and 32 as the date, so it is reported with 'D' and not with
  // 'S'.
  ReadFile("B.KRS", "basf\nBASF 12.03.94 30\nBAYER 13.03.94 31\n14.03.94 32\n");
  EXPECT_EQ(messages, (std::vector<std::string>{"Formatfehler (S): BAYER 13.03.94 31",
                                                "Formatfehler (D): 14.03.94 32"}));
  EXPECT_EQ(Closes(i), (std::vector<std::pair<PackedDate, int>>{{PackDate(12, 3, 1994), 3000}}));
}

TEST_F(PriceFileTest, VolumeFactorAndExtendedValues) {
  int i = Add("V");
  format.security_fields = "DOHLCV";
  // Multiplies volumes only: 1200 becomes 1200000, while the open of 10 is stored as 1000 by the
  // price scale of 100.
  format.volume_factor = 1000;
  // a line of the layout whose extended fields are all 0 still gets its (empty) entry
  ReadFile("V.KRS", "V\n12.03.94 10 12 9 11 1200\n13.03.94 0 0 0 11 0\n");
  LoadPrices(db, i);
  ASSERT_EQ(db.Record(i).extended.size(), 2u);
  EXPECT_EQ(db.Record(i).extended[1].date, PackDate(13, 3, 1994));
  EXPECT_EQ(db.Record(i).extended[1].high, 0);
  const ExtendedPriceEntry& e = db.Record(i).extended[0];
  EXPECT_EQ(e.date, PackDate(12, 3, 1994));
  EXPECT_EQ(e.open, 1000);
  EXPECT_EQ(e.high, 1200);
  EXPECT_EQ(e.low, 900);
  EXPECT_EQ(e.volume, 1200000);
}

// Setting 0 overwrites without asking, 1 asks, and 2 keeps the old close without asking. The
// fourth case has setting 1 in a batch run, where the new close is taken with no question.
TEST_F(PriceFileTest, OverwriteRules) {
  const struct {
    int warng;
    bool interactive;
    bool answer;
    bool asks;
    int close;
  } cases[] = {
      {0, true, false, false, 2000},  {1, true, true, true, 2000},  {1, true, false, true, 1000},
      {1, false, false, false, 2000}, {2, true, true, false, 1000},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case has its own security, so closes stored by an earlier case can't trigger a
    // question.
    std::string name = "W" + std::to_string(++n);
    int i = Add(name);
    asked.clear();
    format.overwrite = c.warng;
    overwrite_answer = c.answer;
    PriceReadHooks h = hooks;
    db.env.batch = !c.interactive;  // the question is there, but a batch run overwrites
    Write("F.KRS", name + "\n12.03.94 10\n13.03.94 30\n");
    ReadSecurityPriceFile(db, format, "F.KRS", h);
    // Three situations in one file: 12.03. has a new price, 13.03. repeats the stored one and must
    // not cause a question, and 14.03. is added under any setting.
    Write("F.KRS", name + "\n12.03.94 20\n13.03.94 30\n14.03.94 40\n");
    ReadSecurityPriceFile(db, format, "F.KRS", h);
    SCOPED_TRACE(n);
    EXPECT_EQ(asked, c.asks ? std::vector<std::string>{"Kurs vom 12.03.94 bei " + name +
                                                       std::string(" überschreiben?"_cp)}
                            : std::vector<std::string>{});
    auto closes = Closes(i);
    ASSERT_EQ(closes.size(), 3u);
    // 1000 means the old price of 10 was kept, 2000 that the 20 replaced it.
    EXPECT_EQ(closes[0].second, c.close);
    EXPECT_EQ(closes[1].second, 3000);
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(PriceFileTest, AbortStopsAfterTheCurrentLineAndKeepsWhatWasRead) {
  int i = Add("A");
  int polls = 0;
  // The first two polls let the reading continue and the third one stops it, by which time two
  // closes have been taken.
  hooks.aborted = [&polls] { return ++polls > 2; };
  PriceFileResult r = ReadFile("A.KRS", "A\n01.03.94 50\n02.03.94 51\n03.03.94 52\n");
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.prices, 2);
  // After a reload the closes come from the files on disk, so this proves that the aborted run
  // still wrote them.
  ASSERT_TRUE(Reload());
  EXPECT_EQ(Closes(i).size(), 2u);
}

// Directory and mask match regardless of case: KURSE finds "kurse" and *.KRS finds a.krs, while
// C.TXT is left out. Files are taken in byte order, capitals before small letters, so B.KRS comes
// before a.krs. The return value counts files, not prices.
TEST_F(PriceFileTest, ReadsAllFilesOfTheMask) {
  Add("A");
  Add("B");
  fs::create_directory("kurse");
  Write("kurse/a.krs", "A\n01.03.94 50\n");
  Write("kurse/B.KRS", "B\n01.03.94 60\n");
  Write("kurse/C.TXT", "C\n01.03.94 70\n");
  format.input = "KURSE";
  std::vector<std::string> status;
  hooks.status = [&status](std::string_view s) { status.emplace_back(s); };
  EXPECT_EQ(ReadSecurityPriceFiles(db, format, "*.KRS", hooks), 2);
  EXPECT_EQ(status, (std::vector<std::string>{"Einlesen der Datei \"B.KRS\"",
                                              "Einlesen der Datei \"a.krs\"", "Einlesen beendet"}));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Closes(Index("A")).size(), 1u);
  EXPECT_EQ(Closes(Index("B")).size(), 1u);
  EXPECT_EQ(ReadSecurityPriceFiles(db, format, "*.XYZ", hooks), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"Keine Dateien gefunden"});
}

// Many files, one commit: the series of all files are written back together at the end
// (before, each file cost a commit of several syncs), and a reload finds every close.
TEST_F(PriceFileTest, AllFilesOfARunAreCommittedTogether) {
  constexpr int kFiles = 24;
  for (int k = 0; k < kFiles; ++k) {
    // Counting from 100 gives names W100 to W123, one security and one file each.
    std::string name = "W" + std::to_string(100 + k);
    Add(name);
    Write(name + ".KRS", name + "\n01.03.94 50\n02.03.94 51\n03.03.94 52\n");
  }
  // Taken after the securities were added, so that only the syncs of the reading itself are
  // counted.
  long syncs_before = g_fault_plan.syncs;
  EXPECT_EQ(ReadSecurityPriceFiles(db, format, "*.KRS", hooks), kFiles);
  long syncs = g_fault_plan.syncs - syncs_before;
  EXPECT_GT(syncs, 0);
  // With 24 files, even a single sync for each would exceed this limit.
  EXPECT_LE(syncs, 8) << "one grouped commit, not one a file";
  // Record numbers start at 1. The run must also release the series it loaded, not just write
  // them.
  for (int i = 1; i <= db.Count(); ++i) EXPECT_FALSE(db.Record(i).series_loaded) << i;
  ASSERT_TRUE(Reload());
  for (int k = 0; k < kFiles; ++k)
    EXPECT_EQ(Closes(Index("W" + std::to_string(100 + k))).size(), 3u) << k;
}

// Past the bound, the changed series are written in one commit and every loaded series is
// released; below it nothing happens. The working security keeps its series.
TEST_F(PriceFileTest, LoadedSeriesAreWrittenBackAndReleasedPastTheBound) {
  int a = Add("A"), b = Add("B"), c = Add("C");
  ASSERT_TRUE(StoreClose(db, a, PackDate(1, 3, 1994), 50).Stored());
  ASSERT_TRUE(LoadPrices(db, b));  // read, not changed
  ASSERT_TRUE(StoreClose(db, c, PackDate(1, 3, 1994), 70).Stored());
  db.working_security = c;
  // The bound is derived from the measured size, so the test doesn't depend on how large an entry
  // is.
  std::size_t loaded = LoadedSeriesBytes(db);
  ASSERT_GT(loaded, 0u);
  // A total equal to the bound isn't past it, so nothing is written or released; one byte less
  // tips it over.
  EXPECT_FALSE(BoundLoadedSeries(db, loaded));
  EXPECT_TRUE(db.Record(a).series_loaded && db.Record(b).series_loaded);
  EXPECT_TRUE(BoundLoadedSeries(db, loaded - 1));
  // Both go, the changed series and the one that was merely read.
  EXPECT_FALSE(db.Record(a).series_loaded || db.Record(b).series_loaded);
  // The change mark is cleared because the series has been written, which the reload below
  // confirms.
  EXPECT_FALSE(db.Record(a).modified);
  EXPECT_TRUE(db.Record(c).series_loaded && db.Record(c).modified);
  db.working_security = 0;
  ASSERT_TRUE(Reload());
  EXPECT_EQ(Closes(a).size(), 1u);
  EXPECT_EQ(Closes(c).size(), 0u);  // the working security's change was not written
}

TEST_F(PriceFileTest, DateAndPriceLinesForOneSecurity) {
  int i = Add("M");
  format.fractions = 1;
  // A colon or # directly behind the date is tolerated. The negative price is skipped silently,
  // whereas "xx 3" is reported.
  Write("M.EXP", "12.03.94: 45 1/2\n13.03.94 -3\nxx 3\n14.03.94# 46\n");
  std::FILE* f = std::fopen("M.EXP", "rb");
  // Ends the test here if the file can't be opened, before a null pointer reaches the reader.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadPricesForSecurity(db, i, format, f, 4, 0, hooks), 2);
  // The caller owns the file: the reader takes it already open and leaves closing it to us.
  std::fclose(f);
  EXPECT_EQ(messages, std::vector<std::string>{"Formatfehler (D): xx 3"});
  EXPECT_EQ(Closes(i), (std::vector<std::pair<PackedDate, int>>{{PackDate(12, 3, 1994), 4550},
                                                                {PackDate(14, 3, 1994), 4600}}));
}

// Real price series (the demo data of the repository, with their sources in its README),
// written as price files in several layouts and read back.
const fs::path kRealPrices = ZENTAR_DEMO_PRICES;

struct Row {
  int year, month, day;
  double open, high, low, close, volume;  // 0: not given
};

// Turns a CSV file with the columns date, open, high, low, close and volume into rows, with empty
// cells as 0. A file that can't be opened gives no rows, which the caller catches by requiring
// more than 200.
std::vector<Row> ReadCsv(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  // Drops the heading line.
  std::getline(in, line);
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    Row r{};
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string s;
    while (std::getline(ss, s, ',')) f.push_back(s);
    // std::getline gives no piece behind a trailing comma, so a line without a volume yields five
    // fields. Padding to six keeps f[5] valid.
    f.resize(6);
    std::sscanf(f[0].c_str(), "%d-%d-%d", &r.year, &r.month, &r.day);
    auto num = [](const std::string& t) { return t.empty() ? 0.0 : std::stod(t); };
    r.open = num(f[1]), r.high = num(f[2]), r.low = num(f[3]), r.close = num(f[4]);
    r.volume = num(f[5]);
    rows.push_back(r);
  }
  return rows;
}

struct Layout {
  const char* csv;
  const char* name;
  SecurityType type;
  int line_form;
  int date_order;
  const char* date_form;  // printf form of day, month, year in the file's order
  bool four_digit_year;
  const char* fields;
  bool symbol_first;
};

// Puts the three numbers into the order the layout's form expects. 12 March 1994 in order 3 with a
// two-digit year becomes a = 94, b = 3, c = 12, printed as 94-03-12; in order 2 it is 03/12/94.
std::string DateInFile(const Layout& l, const Row& r) {
  int y = l.four_digit_year ? r.year : r.year % 100;
  int a = r.day, b = r.month, c = y;
  if (l.date_order == 2) a = r.month, b = r.day;
  if (l.date_order == 3) a = y, c = r.day;
  char buf[32];
  std::snprintf(buf, sizeof buf, l.date_form, a, b, c);
  return buf;
}

// Writes one value the way the layout wants it. Any letter other than D, C, O, H and L gives the
// volume.
std::string Field(char letter, const Layout& l, const Row& r) {
  char buf[64];
  double v = letter == 'C'   ? r.close
             : letter == 'O' ? r.open
             : letter == 'H' ? r.high
             : letter == 'L' ? r.low
                             : r.volume;
  if (letter == 'D') return DateInFile(l, r);
  // A missing value becomes an empty field, not a written 0.
  if (v == 0) return "";
  // Form 2 pads numbers on the left to ten characters; the others write them without padding. Both
  // keep ten significant digits.
  std::snprintf(buf, sizeof buf, l.line_form == 2 ? "%10.10g" : "%.10g", v);
  return buf;
}

// All layouts are read into one database and only then checked after a single reload, so a series
// damaged by a later file would show up too.
TEST_F(PriceFileTest, RealPriceSeriesInSeveralLayouts) {
  const Layout layouts[] = {
      {"dax-1991-1998.csv", "DAX", kTypeShare, 2, 1, "%02d.%02d.%02d", false, "DC", true},
      {"ftse100-1991-1998.csv", "FTSE", kTypeShare, 0, 2, "%02d/%02d/%02d", false, "DC", true},
      {"ibm-1991-2000.csv", "IBM", kTypeShare, 1, 3, "%02d-%02d-%02d", false, "CD", true},
      {"msft-2000-2001.csv", "MSFT", kTypeShare, 1, 1, "%02d.%02d.%04d", true, "DOHLCV", true},
      {"usdchf-1996-2001.csv", "USDCHF", kTypeCurrency, 0, 3, "%04d-%02d-%02d", true, "DOHLC",
       false},
      {"sbi-2000-2007.csv", "SBI", kTypeBond, 2, 1, "%02d%02d%02d", false, "DC", true},
  };
  for (const Layout& l : layouts) Add(l.name, l.type);
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    std::vector<Row> rows = ReadCsv(kRealPrices / l.csv);
    ASSERT_GT(rows.size(), 200u);
    // The layout without a naming line relies on the file name to find its security.
    std::string text = l.symbol_first ? std::string(l.name) + "\n" : "";
    for (const Row& r : rows) {
      std::string line;
      for (const char* c = l.fields; *c; ++c) {
        if (c != l.fields) line += l.line_form == 1 ? "," : "  ";
        line += Field(*c, l, r);
      }
      text += line + "\n";
    }
    // Starts from a default format so that nothing carries over from the previous layout.
    format = PriceFileFormat{};
    format.line_form = l.line_form;
    format.date_order = l.date_order;
    format.security_fields = l.fields;
    format.symbol_first = l.symbol_first;
    PriceFileResult res = ReadFile(std::string(l.name) + ".KRS", text);
    EXPECT_EQ(res.prices, static_cast<int>(rows.size()));
    // messages[0] is evaluated only when the check fails, and then the vector isn't empty.
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_EQ(g_text_settings.date_order, 1);  // restored
  }

  ASSERT_TRUE(Reload());
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    std::vector<Row> rows = ReadCsv(kRealPrices / l.csv);
    int i = Index(l.name);
    ASSERT_GT(i, 0);
    ASSERT_TRUE(LoadPrices(db, i));
    const SecurityRecord& s = db.Record(i);
    ASSERT_EQ(s.closes.size(), rows.size());
    // Bonds are stored as hundredths of their quoted price, so the stored value has to be
    // multiplied by 100 to compare it with the CSV.
    double unit = l.type == kTypeBond ? 100.0 : 1.0;
    // Half a stored step, the most that rounding can lose: 0.005 for a share with factor 100. The
    // small addition covers floating-point error.
    double tolerance = 0.5 / s.price_factor * unit + 1e-9;
    std::size_t extended_rows = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const Row& r = rows[k];
      ASSERT_EQ(s.closes[k].date, PackDate(r.day, r.month, r.year)) << k;
      ASSERT_NEAR(s.closes[k].close * unit / s.price_factor, r.close, tolerance) << k;
      // Rows without an open have no extended entry, so extended_rows moves on separately from k.
      if (r.open == 0) continue;
      ASSERT_LT(extended_rows, s.extended.size());
      const ExtendedPriceEntry& e = s.extended[extended_rows++];
      ASSERT_EQ(e.date, s.closes[k].date);
      ASSERT_NEAR(e.open * unit / s.price_factor, r.open, tolerance) << k;
      ASSERT_NEAR(e.high * unit / s.price_factor, r.high, tolerance) << k;
      ASSERT_NEAR(e.low * unit / s.price_factor, r.low, tolerance) << k;
      // The volume passes through a float while parsing, which can't hold every integer above
      // 16777216. The expected value takes the same route, or large volumes would differ.
      ASSERT_EQ(e.volume, static_cast<int32_t>(static_cast<float>(r.volume))) << k;
    }
    // Rules out extra extended entries behind the ones compared.
    EXPECT_EQ(extended_rows, s.extended.size());
    UnloadPrices(db, i);
  }
}

}  // namespace
}  // namespace zentar
