// Price text into closes: dates found on pages and in files, identifiers cut out of lines,
// numbers with thousands separators, blanks and columns, unknown identifiers learnt, and the
// plausibility checks of every stored price.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "calendar/texts.h"
#include "config/config.h"
#include "db/db_test_support.h"
#include "db/identifiers.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "teletext/price_capture.h"

namespace zentar {
namespace {

class PageParser : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    FixToday({2026, 12, 14, 12, 0, 0, 0});  // a Monday
    ResetConfig(ConfigSettings);
    CheckInputDirectory(ConfigSettings, [](std::string_view) {});
    ASSERT_TRUE(LoadDatabase(db, false));
    InsertSecurity(db, "ALPHA AG", kTypeShare);
    InsertSecurity(db, "ALPHA AG VZ", kTypeShare);
    InsertSecurity(db, "BUND", kTypeBond);
    InsertSecurity(db, "FTSE 100", kTypeShare);
    InsertSecurity(db, "Porsche AG", kTypeShare);
    c.db = &db;
    c.switches = &switches;
    c.hooks.report = [this](std::string_view m, int category) {
      messages.push_back({std::string(m), category});
    };
  }
  // Batch reading of one teletext page file with the given settings.
  void ReadPage(const std::string& text, std::map<NumberKey, int> settings = {}) {
    for (auto [k, v] : settings) ConfigSettings.number[k] = v;
    Write("245-0.KRS", text);
    c.teletext = true;
    Read("245-0.KRS");
  }
  // A reading with the settings as they are now.
  bool Read(const std::string& name) {
    c.settings = PriceTextSettingsFromConfig(ConfigSettings);
    return ReadPriceText(c, name);
  }
  // The close stored for a security on a date, in display units; 0 when none.
  double CloseOf(std::string_view name, PackedDate date) {
    int i = FindIdentifier(db, name).owner;
    if (i <= 0 || !LoadPrices(db, i)) return 0;
    const SecurityRecord& r = db.Record(i);
    double v = 0;
    for (const PriceEntry& p : r.closes)
      if (p.date == date) v = double(p.close) / r.price_factor * (r.type == kTypeBond ? 100 : 1);
    WriteBackPrices(db, i);
    return v;
  }
  bool Said(const std::string& text) const {
    for (const auto& m : messages)
      if (m.first.find(text) != std::string::npos) return true;
    return false;
  }
  void Store(std::string_view name, PackedDate date, double price) {
    FoundPrice f;
    f.security = FindIdentifier(db, name).owner;
    f.date = date;
    f.price = price;
    f.number_text = std::to_string(price);
    f.identifier = std::string(name);
    std::string line = std::string(name) + " " + std::to_string(price);
    f.line = line;
    c.settings = PriceTextSettingsFromConfig(ConfigSettings);
    StorePrice(c, f);
    WriteBackPrices(db, f.security);
  }
  WarningSwitches switches;
  PriceCapture c;
  std::vector<std::pair<std::string, int>> messages;
};

const PackedDate k11Dec = PackDate(11, 12, 2026);
const std::string kHeader = " 245 ARDtext Fr 11.12.26 18:20:05\n";

TEST_F(PageParser, LinesOfAPageTable) {
  struct Case {
    std::string line;
    std::map<NumberKey, int> settings;
    const char* security;
    double price;  // 0: nothing stored
  } const cases[] = {
      {"ALPHA AG..... 1.234,50", {}, "ALPHA AG", 1234.50},
      {"ALPHA AG..... 1 234,50", {{kSpaces, 1}}, "ALPHA AG", 1234.50},
      {"ALPHA AG..... 1 234,50", {{kSpaces, 0}}, "ALPHA AG", 1},
      {"ALPHA AG           12,00   13,50", {{kSpalte, 30}}, "ALPHA AG", 13.50},  // 28..32
      {"ALPHA AG           12,00   13,50", {{kKurs, 2}}, "ALPHA AG", 13.50},
      {"\"Alpha AG\": 56,10", {}, "ALPHA AG", 56.10},
      {"ALPHA AG -- --- 56,10", {}, "ALPHA AG", 56.10},
      {"Alpha AG......... Geld: 12,5", {{kKrsmrk, ':'}}, "ALPHA AG", 12.5},
      {"OMEGA 97 101,25", {}, nullptr, 0},        // not in the table: no learning in a batch run
      {"ALPHA AG      1E20", {}, "ALPHA AG", 0},  // a number run into letters is no price
      {"ALPHA AG  31,1g  12,00", {{kKurs, 2}}, "ALPHA AG", 12.00},  // but it is counted
      {"\"FTSE 100\"  5587,60", {}, "FTSE 100", 5587.60},  // a quoted name keeps its digits
      {"FTSE 100  5587,60", {}, nullptr, 0},               // unquoted it is cut at the digit
      {"Porsche AG    45,10", {}, "Porsche AG", 45.10},    // found by its capitals
  };
  for (const Case& t : cases) {
    ResetConfig(ConfigSettings);
    CheckInputDirectory(ConfigSettings, [](std::string_view) {});
    ConfigSettings.number[kDatum] = 0;  // the date in the header row
    ConfigSettings.number[kSpaces] = 1;
    for (auto [k, v] : t.settings) ConfigSettings.number[k] = v;
    // a fresh date for every case, so that every case stores anew
    messages.clear();
    Write("245-0.KRS", kHeader + t.line + "\n");
    c.teletext = true;
    Read("245-0.KRS");
    if (t.security) {
      // above 1000 a share is kept in whole units
      EXPECT_NEAR(CloseOf(t.security, k11Dec), t.price, t.price > 1000 ? 0.5 : 1e-9) << t.line;
      int i = FindIdentifier(db, t.security).owner;
      LoadPrices(db, i);
      SecurityRecord& r = db.Record(i);
      r.closes.clear();
      r.price_factor = 0;
      r.head_changed = r.modified = true;
      WriteBackPrices(db, i);
    } else {
      EXPECT_TRUE(Said("Keine Aktie")) << t.line;
    }
  }
}

TEST_F(PageParser, DittoLinesAndDatesFromHeadersAndFiles) {
  ConfigSettings.number[kDatum] = 0;
  ReadPage(kHeader + "ALPHA AG ....... 12,00\nDGL. VZ ....... 10,00\n");
  EXPECT_EQ(CloseOf("ALPHA AG", k11Dec), 12.00);
  EXPECT_EQ(CloseOf("ALPHA AG VZ", k11Dec), 10.00);  // looked up as ALPHA AG VZ
  EXPECT_TRUE(Said("Einlesen der Datei 245-0.KRS mit Kursen vom 11.12.26"));

  // a date without a year on 14 December: 13.03. is of this year, 23.12. of the last one
  struct Case {
    const char* date;
    PackedDate stored;
  } const dates[] = {{"13.03.", PackDate(13, 3, 2026)}, {"23.12.", 0}};
  for (const Case& d : dates) {
    ConfigSettings.number[kDatum] = 1;
    ConfigSettings.number[kWarne] = 1;
    Write("x.KRS", std::string("Kurse vom ") + d.date + "\nALPHA AG 20,00\n");
    c.teletext = false;
    Read("x.KRS");
    if (d.stored) {
      EXPECT_EQ(CloseOf("ALPHA AG", d.stored), 20.00) << d.date;
    }
  }
  EXPECT_EQ(CloseOf("ALPHA AG", PackDate(23, 12, 2025)), 20.00);
  EXPECT_TRUE(Said("Datum ohne Jahreszahl in x.KRS gefunden. Jahr: 26"));
}

// A file listed for a reading that cannot be opened when its turn comes (taken away, no right
// to read it) is named and passed over; the files after it are read.
TEST_F(PageParser, AFileThatCannotBeOpenedIsNamedAndPassedOver) {
  Write("A.KRS", "Kurse vom 10.12.26\nALPHA AG 20,00\n");
  Write("B.KRS", "Kurse vom 11.12.26\nALPHA AG 21,00\n");
  c.teletext = false;
  c.hooks.progress = [](std::string_view file, int) {
    if (file == "A.KRS") std::remove("A.KRS");
  };
  EXPECT_TRUE(Read("*.KRS"));
  EXPECT_EQ(c.files_found, 2);
  EXPECT_EQ(c.files_read, 1);
  EXPECT_TRUE(Said("Kursdatei kann nicht gelesen werden: A.KRS"));
  EXPECT_EQ(CloseOf("ALPHA AG", PackDate(10, 12, 2026)), 0);
  EXPECT_EQ(CloseOf("ALPHA AG", k11Dec), 21.00);
}

TEST_F(PageParser, PagesWithoutAUsableDateAreSkipped) {
  struct Case {
    std::string header;
    const char* message;
  } const cases[] = {
      {" 245 ARDtext Mo 30.11.26 18:20:05\n", "Kein g"},      // older than five days on a page
      {" 245 ARDtext Sa 12.12.26 18:20:05\n", "ist kein B"},  // a Saturday
      {" 245 ARDtext ohne Datum\n", "Kein g"},
      {" 245 31.02.26\n", "Kein g"},
  };
  for (const Case& t : cases) {
    messages.clear();
    ConfigSettings.number[kDatum] = 0;
    ReadPage(t.header + "ALPHA AG ....... 12,00\n");
    EXPECT_TRUE(c.date_failed || Said("ist kein B")) << t.header;
    EXPECT_TRUE(Said(t.message)) << t.header;
  }
  EXPECT_EQ(CloseOf("ALPHA AG", PackDate(30, 11, 2026)), 0);
}

TEST_F(PageParser, UnknownIdentifiersLearntOrIgnored) {
  ConfigSettings.number[kDatum] = 0;
  ConfigSettings.number[kSmart] = 1;
  ConfigSettings.number[kWarna] = 1;
  // a batch run never learns, and SMART filters what it offers
  ReadPage(kHeader + "12345 ........ 11,00\n123456 ........ 11,00\n");
  EXPECT_TRUE(Said("Zeile ignoriert"));
  EXPECT_TRUE(Said("Vorschlag: 123456"));
  EXPECT_FALSE(FindIdentifier(db, "123456").found);

  // with a user and LERNEN "auto" an unknown name becomes a security with its price
  ConfigSettings.number[kLernen] = 2;
  ConfigSettings.number[kLrntyp] = 1;
  c.hooks.warning_menu = [](int, bool, std::string_view, int&) { return WarningChoice::kContinue; };
  c.hooks.ask = [](std::string_view, bool d) { return d; };
  ReadPage(kHeader + "GAMMA SE ........ 33,30\n");
  EXPECT_TRUE(Said("Aktie neu in Datenbank aufgenommen"));
  EXPECT_EQ(CloseOf("GAMMA SE", k11Dec), 33.30);
}

TEST_F(PageParser, PlausibilityOfStoredPrices) {
  const PackedDate mon = PackDate(7, 12, 2026), tue = PackDate(8, 12, 2026),
                   wed = PackDate(9, 12, 2026), thu = PackDate(10, 12, 2026);
  ConfigSettings.number[kWarnb] = 20;
  ConfigSettings.number[kWarnc] = 50;
  Store("ALPHA AG", mon, 100);  // the first price: no neighbours, never questioned
  EXPECT_TRUE(messages.empty());
  struct Case {
    PackedDate date;
    double price;
    const char* said;  // nullptr: no remark
    double stored;
  } const cases[] = {
      {tue, 119, nullptr, 119},
      {wed, 160 * 1.19, "- Kurs ignoriert", 0},
      // taken in a batch run, and said
      {wed, 125 * 1.19, "Kursdifferenz 25 % zum Vortag bei ALPHA AG", 148.75},
      {thu, 148.75, nullptr, 148.75},
  };
  for (const Case& t : cases) {
    messages.clear();
    Store("ALPHA AG", t.date, t.price);
    if (t.said)
      EXPECT_TRUE(Said(t.said)) << t.price;
    else
      EXPECT_TRUE(messages.empty()) << t.price << " " << messages[0].first;
    EXPECT_NEAR(CloseOf("ALPHA AG", t.date), t.stored, 0.006) << t.price;
  }

  // the same price again changes nothing; a bond is read in percent
  messages.clear();
  Store("ALPHA AG", thu, 148.75);
  EXPECT_TRUE(messages.empty());
  Store("BUND", thu, 101.25);
  EXPECT_NEAR(CloseOf("BUND", thu), 101.25, 1e-9);

  // a new high since HILOW is reported
  ConfigSettings.text[kHilow] = "08.12.26";
  ConfigSettings.date[kHilow] = PackDate(8, 12, 2026);
  ConfigSettings.number[kWarnb] = 0;
  Store("ALPHA AG", k11Dec, 150);
  EXPECT_TRUE(Said(std::string("Neuer Höchstkurs seit dem 07.12.26 bei ALPHA AG"_cp)));
}

}  // namespace
}  // namespace zentar
