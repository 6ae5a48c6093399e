// Master data as text: the identifier line in its styles, the complete block of each type,
// an export read back into an empty database, and imports of broken files.
#include "records/master_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "calendar/texts.h"
#include "config/config.h"
#include "db/adjustments.h"
#include "db/catalogue_support.h"
#include "db/sectors_groups.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "records/selection.h"
#include "records/set_selection.h"

namespace zentar {
namespace {

constexpr uint8_t kCtrlI = 9;

class MasterDataTest : public testing::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    ResetConfig(ConfigSettings);
    f.display.keep_history = true;
    // the closes of an import: date and price per line, as the price-file reader takes them
    SetImportPriceReader([](Database& d, int i, std::FILE* file, int lines) {
      std::string line;
      int taken = 0;
      LoadPrices(d, i);
      for (int n = 0; n < lines && ReadTextLine(file, line); ++n) {
        std::string date = line.substr(0, line.find(' '));
        double x = std::atof(line.substr(line.find(' ') + 1).c_str());
        taken += StoreClose(d, i, PackedDateFromText(date), x).Stored();
      }
      WriteBackPrices(d, i);
      return taken;
    });
  }
  void TearDown() override {
    SetImportPriceReader({});
    CatalogueTest::TearDown();
  }

  // A share with WPKN, synonym, sector, earnings, a dividend in DM and one in dollars, a
  // currency and a correlation reference; an option warrant on it; a bond; the currency.
  void MakeSample() {
    db.catalogue.sectors = {"Chemie"};
    WriteSectorBlock(db);
    int usd = InsertSecurity(db, "US-DOLLAR", kTypeCurrency);
    StoreClose(db, usd, PackedDateFromText("01.03.99"), 1.7523);
    WriteBackPrices(db, usd);
    int m = Make("MUSTER", {"#123456", "MUSTERAG"});
    SecurityRecord& r = db.Record(m);
    r.sector = 1;
    r.eps = 4.5f;
    AdjustmentEntry a;
    a.date = PackedDateFromText("12.05.98");
    SetAdjustmentAmount(a, 1.25);
    AdjustmentEntry b;
    b.date = PackedDateFromText("12.05.99");
    b.flags = kAdjustSubscription;
    SetAdjustmentAmount(b, 0.5);
    SetAdjustmentRate(b, 1.7523);
    SetAdjustmentAmount(b, 0.5);
    r.adjustments = {a, b};
    r.share.currency = db.Record(IndexOf("US-DOLLAR")).number;
    r.share.correlation = db.Record(IndexOf("US-DOLLAR")).number;
    r.modified = true;
    WriteSecurity(db, m, false, true);
    m = IndexOf("MUSTER");
    StoreClose(db, m, PackedDateFromText("01.03.99"), 101.25);
    WriteBackPrices(db, m);

    int o = InsertSecurity(db, "MUSTER-CALL", kTypeOption);
    SecurityRecord& opt = db.Record(o);
    opt.option.base = db.Record(IndexOf("MUSTER")).number;
    opt.option.strike = 120;
    opt.option.ratio_numerator = 1;
    opt.option.ratio_denominator = 10;
    opt.option.expiry = PackedDateFromText("15.12.00");
    opt.modified = true;
    WriteSecurity(db, o, false, true);

    int bd = InsertSecurity(db, "BUND-97", kTypeBond);
    SecurityRecord& bond = db.Record(bd);
    bond.bond.coupon = 6.25f;
    bond.bond.coupon_date = PackedDateFromText("15.06.97");
    bond.bond.coupons_per_year = 2;
    bond.bond.maturity = PackedDateFromText("15.06.07");
    bond.modified = true;
    WriteSecurity(db, bd, false, true);
    bd = IndexOf("BUND-97");
    StoreClose(db, bd, PackedDateFromText("01.03.99"), 102.5);
    WriteBackPrices(db, bd);
  }

  std::string ExportAll(int style) {
    std::string text;
    for (int i = 1; i <= db.Count(); ++i) text += SecurityText(db, i, style);
    return text;
  }
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  bool Import(const std::string& text) {
    WriteFile("IMPORT.EXP", text);
    return ReadListFile(db, f.ui, "IMPORT.EXP", kCtrlI, {},
                        SelectionSettingsFromConfig(ConfigSettings));
  }

  testing::UiFixture f;
};

TEST_F(MasterDataTest, IdentifierLineInEachStyle) {
  MakeSample();
  int m = IndexOf("MUSTER");
  const std::map<int, std::string> expected = {
      {kStyleName, "MUSTER\r\n"},
      {kStyleWpkn, "123456\r\n"},
      {kStyleNameWpkn, "MUSTER               | 123456\r\n"},
      {kStyleSynonyms, "MUSTER               | #123456 | MUSTERAG\r\n"},
  };
  for (const auto& [style, line] : expected) EXPECT_EQ(SecurityText(db, m, style), line) << style;
  EXPECT_EQ(SecurityText(db, IndexOf("BUND-97"), kStyleWpkn), "");  // no WPKN: no line
  // the longest name: one blank before the bar
  int l = Make("EINSEHRLANGERNAME123", {"X"});
  EXPECT_EQ(SecurityText(db, l, kStyleSynonyms), "EINSEHRLANGERNAME123 | X\r\n");
}

TEST_F(MasterDataTest, CompleteBlocksOfEachType) {
  MakeSample();
  EXPECT_EQ(SecurityText(db, IndexOf("MUSTER"), kStyleComplete),
            "MUSTER               | #123456 | MUSTERAG\r\n"
            "TYP: Aktie\r\n"
            "BRANCHE: Chemie\r\n"
            "GPA: 4.50\r\n"
            "DIV: 2\r\n"
            "12.05.98 1.25 exD\r\n"
            "12.05.99 0.50 exB 1.7523\r\n" +
                std::string("WÄHRUNG: US-DOLLAR\r\n"_cp) +
                "KORRELATION: US-DOLLAR\r\n"
                "\r\n");
  EXPECT_EQ(SecurityText(db, IndexOf("MUSTER-CALL"), kStyleComplete),
            "MUSTER-CALL\r\nTYP: Option\r\nOPTART: CALL\r\nBASISWERT: MUSTER\r\n"
            "BASISPREIS: 120.00\r\nBEZVERH-Z: 1.0000\r\nBEZVERH-N: 10.0000\r\n"
            "LAUFZEIT: 15.12.00\r\n\r\n");
  EXPECT_EQ(SecurityText(db, IndexOf("BUND-97"), kStyleWithPrices),
            "BUND-97\r\nTYP: Anleihe\r\nZINS: 6.250\r\nZINSTERMIN: 15.06.\r\nZINSTERMINE: 2\r\n" +
                std::string("FÄLLIG: 15.06.07\r\n"_cp) + "KURSE: 1\r\n01.03.99   102.50\r\n");
  int g = InsertSecurity(db, "GROSS", kTypeShare);
  StoreClose(db, g, PackedDateFromText("01.03.99"), 1234.5);
  StoreClose(db, g, PackedDateFromText("02.03.99"), 999.4);
  WriteBackPrices(db, g);
  std::string prices = SecurityText(db, IndexOf("GROSS"), kStyleWithPrices);
  // factor 1: no decimals; above 999.4 six wide, otherwise eight
  EXPECT_NE(prices.find("KURSE: 2\r\n01.03.99   1235\r\n02.03.99      999\r\n"), std::string::npos)
      << prices;
}

// An export of every security, with prices, read into an empty database gives the same
// master data and closes.
TEST_F(MasterDataTest, ExportReadIntoAnEmptyDatabaseGivesTheSame) {
  MakeSample();
  std::string complete = ExportAll(kStyleComplete);
  std::string with_prices = ExportAll(kStyleWithPrices);
  Fresh();
  ConfigSettings.number[kLernen] = 2;  // unknown names are taken at once
  // the single-security exports one after the other, each ended by its last price line; an
  // empty line between them ends each block
  std::string joined;
  for (std::size_t at = 0; at < with_prices.size();) {
    std::size_t next = with_prices.find("\r\n", at);
    std::string line = with_prices.substr(at, next - at);
    at = next + 2;
    joined += line + "\r\n";
    if (line.rfind("KURSE: ", 0) == 0) {
      int n = std::stoi(line.substr(7));
      for (int k = 0; k < n; ++k) {
        next = with_prices.find("\r\n", at);
        joined += with_prices.substr(at, next - at) + "\r\n";
        at = next + 2;
      }
      joined += "\r\n";
    }
  }
  ASSERT_TRUE(Import(joined));
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_EQ(ExportAll(kStyleComplete), complete);
  EXPECT_EQ(ExportAll(kStyleWithPrices), with_prices);
  ExpectConsistent();
  ASSERT_TRUE(ReloadWith());  // and it was written
  EXPECT_EQ(ExportAll(kStyleWithPrices), with_prices);
}

TEST_F(MasterDataTest, ImportCreatesReferencesAndReplacesAdjustments) {
  Make("ALPHA");
  ConfigSettings.number[kLernen] = 2;
  ASSERT_TRUE(Import("ALPHA\r\nTYP: Aktie\r\nDIV: 1\r\n12.05.98 1.00 exD\r\n" +
                     std::string("WÄHRUNG: YEN\r\n"_cp) + "\r\n" +
                     "ALPHA\r\nTYP: Aktie\r\nDIV: 2\r\n12.05.98 2.00 exD\r\n12.05.98 3.00 exB\r\n"
                     "BRANCHE: Neue Branche\r\n\r\n"));
  int a = IndexOf("ALPHA"), yen = IndexOf("YEN");
  ASSERT_NE(yen, 0);
  EXPECT_EQ(db.Record(yen).type, kTypeCurrency);
  EXPECT_EQ(db.Record(a).share.currency, db.Record(yen).number);
  ASSERT_EQ(db.Record(a).adjustments.size(), 2u);
  // the second exD of the day replaced the first; the exB of that day went in front of it
  EXPECT_EQ(db.Record(a).adjustments[0].flags & 7, kAdjustSubscription);
  EXPECT_DOUBLE_EQ(AdjustmentValue(db.Record(a).adjustments[0]), 3.0);
  EXPECT_EQ(db.Record(a).adjustments[1].flags & 7, kAdjustDividend);
  EXPECT_DOUBLE_EQ(AdjustmentValue(db.Record(a).adjustments[1]), 2.0);
  EXPECT_EQ(db.catalogue.sectors, (std::vector<std::string>{"Neue Branche"}));
  EXPECT_EQ(db.Record(a).sector, 1);
}

// Broken files: every refused line is said, and what was refused changed nothing.
TEST_F(MasterDataTest, BrokenFilesAreReportedAndChangeNothingElse) {
  MakeSample();
  std::string before = ExportAll(kStyleWithPrices);
  int count = db.Count();
  struct Case {
    std::string file;
    std::vector<std::string> said;  // texts that must have been shown
    int keys;                       // error boxes and questions to answer
  } cases[] = {
      {"MUSTER\r\nGPA: 1\r\n\r\n", {"Fehler in Zeile \"GPA: 1\""}, 1},  // no TYP first
      {"MUSTER\r\nTYP: Aktien\r\n\r\n", {"Fehler in Zeile \"TYP: Aktien\""}, 1},
      {"MUSTER\r\nTYP: Aktie\r\nGPA:\r\nDIV: 1\r\n01.02.99 abc exD\r\nOPTART: CALL\r\n"
       "ZINS: 5\r\nLAUFZEIT 1.1.99\r\nKURSE: x\r\n\r\n",
       {"Fehler in Zeile \"GPA:\"", "Fehler in Zeile \"01.02.99 abc exD\"",
        "Fehler in Zeile \"OPTART: CALL\"", "Fehler in Zeile \"ZINS: 5\"",
        "Fehler in Zeile \"LAUFZEIT 1.1.99\"", "Fehler in Zeile \"KURSE: x\""},
       6},
      {"MUSTER\r\nTYP: Aktie\r\nDIV: 1\r\n12.05.98 1.25 exX\r\nGPA: 4.50\r\n\r\n",
       {"Fehler in Zeile \"12.05.98 1.25 exX\""},
       1},
      {"\x01\x02\xff\x7f"
       "garbage\x00more\r\nTYP: Aktie\r\n\r\n",
       {"Fehler in Zeile"},
       1},
      {"MUSTER\r\nTYP: Aktie\r\nGPA: " + std::string(10000, '9') + "\r\n\r\n",
       {"Fehler in Zeile \"GPA: 9999999999"},
       1},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < c.keys; ++k) f.keys.Add(InputEvent::Char(key::kEnter));
    ASSERT_TRUE(Import(c.file));
    EXPECT_EQ(f.keys.Remaining(), 0u) << c.file.substr(0, 40);
    for (const std::string& text : c.said) EXPECT_TRUE(f.WasShown(text)) << text;
    EXPECT_EQ(ExportAll(kStyleWithPrices), before) << c.file.substr(0, 40);
    EXPECT_EQ(db.Count(), count);
  }
  // an identifier of another security is refused and said; a code of 10000 characters is
  // asked about and not learned
  f.keys.AddText("n");
  ASSERT_TRUE(Import("MUSTER | BUND-97\r\nTYP: Aktie\r\n\r\n" + std::string(10000, 'Z') +
                     "\r\nTYP: Aktie\r\nGPA: 3\r\n\r\n"));
  EXPECT_EQ(f.keys.Remaining(), 0u);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(),
            std::string("BUND-97 ist bereits anderem Wert als Kürzel zugeordnet."_cp));
  EXPECT_EQ(ExportAll(kStyleWithPrices), before);
  EXPECT_EQ(db.Count(), count);
  ExpectConsistent();
  // a file that is not there
  f.keys.Add(InputEvent::Char(key::kEnter));
  EXPECT_FALSE(
      ReadListFile(db, f.ui, "FEHLT.EXP", kCtrlI, {}, SelectionSettingsFromConfig(ConfigSettings)));
}

}  // namespace
}  // namespace zentar

namespace zentar {
namespace {

// The keys: ^E of the set selection writes the list of the entry at the cursor in the style
// chosen; ^I reads it back; ^E of the chooser writes one security with its prices.
TEST_F(MasterDataTest, ExportAndImportKeys) {
  MakeSample();
  int position = 1;  // "Aktie"
  SetSelectionArgs args;
  args.position = &position;
  f.keys.Add(InputEvent::Ctrl('E'));
  f.keys.Add(InputEvent::Ext(key::kEnd));  // "Komplettexport"
  f.keys.Add(InputEvent::Char(key::kEnter));
  f.keys.Add(InputEvent::Char(key::kEnter));  // AKTIEN.LST
  f.keys.Add(InputEvent::Char(key::kEsc));
  SetSelection(db, f.ui, args);
  EXPECT_TRUE(f.WasShown("Komplettexport"));
  std::ifstream in("AKTIEN.LST", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, SecurityText(db, IndexOf("MUSTER"), kStyleComplete));

  // changed in memory, then read back with ^I from the same file
  SecurityRecord& r = db.Record(IndexOf("MUSTER"));
  r.eps = 9;
  r.adjustments.clear();
  f.keys.Add(InputEvent::Ctrl('I'));
  f.keys.Add(InputEvent::Char(key::kEnter));
  f.keys.Add(InputEvent::Char(key::kEsc));
  SetSelection(db, f.ui, args);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_EQ(SecurityText(db, IndexOf("MUSTER"), kStyleComplete), text);

  int current = IndexOf("BUND-97");
  f.keys.Add(InputEvent::Ctrl('E'));
  f.keys.Add(InputEvent::Char(key::kEnter));  // BUND-97.EXP
  f.keys.Add(InputEvent::Char(key::kEsc));
  ChooseSecurity(db, f.ui, current, ChooserArgs{});
  std::ifstream exp("BUND-97.EXP", std::ios::binary);
  std::string block((std::istreambuf_iterator<char>(exp)), std::istreambuf_iterator<char>());
  EXPECT_EQ(block, SecurityText(db, IndexOf("BUND-97"), kStyleWithPrices));
}

}  // namespace
}  // namespace zentar
