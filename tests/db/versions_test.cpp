// Blocks of every version read from hand-built files and written back as version 5; broken
// files load with their messages and placeholders.
#include <gtest/gtest.h>

#include "db/database.h"
#include "db/updates.h"
#include "db_test_support.h"
#include "fixtures.h"
#include "platform/cp437.h"

namespace zentar {
namespace {

using testing::DbTest;
using testing::FixtureFiles;
using testing::SecurityBlock;

// Puts hand-built files in place before the load, so that layouts and faults can be tried which
// the program's own version 5 writer does not produce.
class Versions : public DbTest {
 protected:
  // The strings are built from iterator ranges, so zero bytes in the blocks do not end them early.
  void Save(const FixtureFiles& f) {
    auto d = f.Data();
    auto i = f.Index();
    Write("ZENTAR.DAT", std::string(d.begin(), d.end()));
    Write("ZENTAR.IDX", std::string(i.begin(), i.end()));
  }
  // Compares whole messages in any order; a message with a varying tail needs a search by its
  // beginning instead.
  bool Has(const std::string& text) {
    for (const std::string& r : reports)
      if (r == text) return true;
    return false;
  }
};

// Two dates in ascending order, the order in which the series is expected back.
const PackedDate kD1 = PackDate(3, 1, 1994), kD2 = PackDate(4, 1, 1994);

TEST_F(Versions, EveryVersionLoadsAndIsWrittenBackAsVersion5) {
  FixtureFiles f;
  std::vector<std::pair<uint16_t, uint16_t>> closes = {{kD1, 1000}, {kD2, 1010}};
  // version: type data of a share as that version stores it
  f.securities.push_back(f.Append(SecurityBlock(0, {"A0"}, 77, 0, {}, closes)));
  // From version 1 on the block's own number counts: this one is read as 8, whereas the 77 given
  // to the version 0 block above is not used.
  f.securities.push_back(f.Append(SecurityBlock(1, {"A1"}, 8, 0, {}, closes)));
  f.securities.push_back(f.Append(SecurityBlock(2, {"A2"}, 9, 0, {3, 0}, closes)));
  // Type data are 16-bit words with the low byte first. The second word here is 0x8009: its top
  // bit makes the security a currency and the rest is the correlation 9. Version 2 has the first
  // word only, so its correlation is read as 0.
  f.securities.push_back(f.Append(SecurityBlock(3, {"A3"}, 10, 0, {3, 0, 9, 0x80, 0, 0}, closes)));
  f.securities.push_back(
      f.Append(SecurityBlock(4, {"A4", "123456"}, 11, 0, {0, 0, 9, 0, 7, 0}, closes)));
  f.securities.push_back(f.Append(SecurityBlock(5, {"A5"}, 12, 0, {0, 0, 0, 0, 0, 0}, closes)));
  ByteWriter option;  // option warrants are the same in every version
  option.U16(12);
  option.F32(-150.0f);  // a put
  option.U16(0);
  option.F32(1);
  option.F32(10);
  option.U16(PackDate(1, 6, 1995));
  // The 0x80 makes this block an option; the share blocks above pass 0 there.
  f.securities.push_back(f.Append(SecurityBlock(0, {"OPT"}, 0, 0x80, option.bytes, closes)));
  f.sectors = f.Append({});
  f.groups = f.Append({0, 0});
  Save(f);
  ASSERT_TRUE(LoadDatabase(db, false)) << (reports.empty() ? "" : reports[0]);
  EXPECT_TRUE(reports.empty()) << reports[0];
  ASSERT_EQ(db.Count(), 7);
  EXPECT_EQ(db.Record(1).number, 1);  // version 0: the next free number (nothing read before)
  EXPECT_EQ(db.Record(2).number, 8);
  EXPECT_EQ(db.Record(3).share.currency, 3);
  EXPECT_EQ(db.Record(3).share.correlation, 0);
  EXPECT_EQ(db.Record(4).type, kTypeCurrency);
  EXPECT_EQ(db.Record(4).share.correlation, 9);
  EXPECT_EQ(db.Record(5).share.reserved, 7);
  EXPECT_EQ(db.catalogue.identifiers.Text(db.Record(5).identifiers[1]), "123456");
  EXPECT_EQ(db.Record(7).type, kTypeOption);
  EXPECT_TRUE(db.Record(7).option.put);
  // The sign of the stored strike carries the kind of warrant: -150 is read as a put with the
  // strike 150.
  EXPECT_FLOAT_EQ(db.Record(7).option.strike, 150.0f);
  EXPECT_EQ(db.Record(7).number, 13);  // version 0 after number 12
  // Each series is loaded and checked before its block is written anew; the loop after the reload
  // must find both closes again in the version 5 blocks.
  for (int i = 1; i <= 7; ++i) {
    ASSERT_TRUE(LoadPrices(db, i));
    ASSERT_EQ(db.Record(i).closes.size(), 2u) << i;
    EXPECT_EQ(db.Record(i).closes[1].close, 1010) << i;
    ASSERT_TRUE(WriteSecurity(db, i, false, true));
  }
  ASSERT_TRUE(Reload());
  EXPECT_TRUE(reports.empty()) << reports[0];
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(db.Record(i).version, 5);
    ASSERT_TRUE(LoadPrices(db, i));
    EXPECT_EQ(db.Record(i).closes.size(), 2u);
  }
  EXPECT_EQ(db.Record(1).number, 1);
  // The currency mark and the put mark have no byte of their own in the old data, so they are
  // checked again after the rewrite.
  EXPECT_EQ(db.Record(4).type, kTypeCurrency);
  EXPECT_TRUE(db.Record(7).option.put);
}

TEST_F(Versions, BrokenFilesLoadWithTheirMessages) {
  FixtureFiles f;
  std::vector<std::pair<uint16_t, uint16_t>> closes = {{kD1, 1000}};
  std::vector<uint8_t> share6 = {0, 0, 0, 0, 0, 0};
  f.securities.push_back(f.Append(SecurityBlock(5, {"GUT"}, 1, 0, share6, closes)));
  f.securities.push_back(f.Append(SecurityBlock(6, {"NEU"}, 2, 0, share6, closes)));
  f.securities.push_back(f.Append(SecurityBlock(5, {"GUT"}, 3, 0, share6, closes)));  // same name
  f.securities.push_back(f.Append(SecurityBlock(5, {""}, 4, 0, share6, closes)));
  auto beyond = f.Append(SecurityBlock(5, {"WEIT"}, 5, 0, share6, closes));
  beyond.second = 60000;  // reaches past the end of the file
  f.securities.push_back(beyond);
  auto overlap = f.securities[0];
  overlap.first += 50;  // into the first block
  f.securities.push_back(overlap);
  f.sectors = f.Append({});
  f.group_pointer = false;  // an index of the older kind
  Save(f);
  EXPECT_FALSE(LoadDatabase(db, false));
  EXPECT_TRUE(Has("Version falsch bei Nr. 2"));
  EXPECT_TRUE(Has("Doppelter Bezeichner: GUT"));
  EXPECT_TRUE(Has("Leere Bezeichnung bei Nr. 4"));
  EXPECT_TRUE(Has(std::string("Ungültiger Fileoffset - Aktie WEIT ignoriert"_cp)));
  EXPECT_EQ(warnings, 9);  // the ACHTUNG window with its nine lines
  bool inconsistent = false;
  for (const std::string& r : reports) inconsistent |= r.rfind("Inkonsistenz: ", 0) == 0;
  EXPECT_TRUE(inconsistent);
  EXPECT_EQ(db.Record(3).name, "GUT*");
  EXPECT_EQ(db.Record(5).block_len, 0);        // its next write gets a new block
  EXPECT_FALSE(db.catalogue.has_group_block);  // the load failed: nothing was written
}

TEST_F(Versions, OlderIndexGainsAGroupBlock) {
  FixtureFiles f;
  // Version 2 type data are a single word, hence two bytes instead of six.
  f.securities.push_back(f.Append(SecurityBlock(2, {"ALT"}, 1, 0, {0, 0}, {{kD1, 5}})));
  f.sectors = f.Append({});
  f.group_pointer = false;
  Save(f);
  ASSERT_TRUE(LoadDatabase(db, false));
  EXPECT_TRUE(reports.empty()) << reports[0];
  EXPECT_TRUE(db.catalogue.has_group_block);
  // The new block gets a length of 100 although there are no groups to store.
  EXPECT_EQ(db.catalogue.group_block.len, 100);
  // Shows that the pointer to the new block reached the index and not just memory.
  ASSERT_TRUE(Reload());
  EXPECT_EQ(db.catalogue.groups.size(), 0u);
  EXPECT_TRUE(db.catalogue.has_group_block);
}

TEST_F(Versions, GapTablesThatCannotBeTrustedAreIgnored) {
  struct Case {
    // Pairs of start and length: a gap at 100 with length 20 ends at 120 and so runs into the one
    // that starts at 110.
    std::vector<std::pair<int64_t, int64_t>> gaps;
    const char* message;
  } cases[] = {
      {{{5, 10}}, "Fehlerhafte Lückeninformation - ignoriert"},               // inside the header
      {{{100, 20}, {110, 20}}, "Fehlerhafte Lückeninformation - ignoriert"},  // overlapping
      {{{100, 1000000}}, "Fehlerhafte Lückeninformation - ignoriert"},        // past the end
  };
  for (const Case& c : cases) {
    FixtureFiles f;
    f.securities.push_back(f.Append(SecurityBlock(5, {"A"}, 1, 0, {0, 0, 0, 0, 0, 0}, {})));
    f.sectors = f.Append({});
    f.groups = f.Append({0, 0});
    f.Append({});  // room that the gaps may describe
    f.gaps = c.gaps;
    Save(f);
    reports.clear();
    CloseDatabase(db);
    PrepareDatabase(db);
    db.files.task_file_checked = true;
    LoadDatabase(db, false);
    ASSERT_FALSE(reports.empty());
    // The messages arrive in code page 437, while the table above holds plain literals, so the
    // umlaut has to be converted before comparing.
    EXPECT_EQ(reports[0], Utf8ToCp437(c.message));
    // One bad entry discards the whole table; no part of it is kept.
    EXPECT_TRUE(db.files.gaps.empty());
  }
}

TEST_F(Versions, BlocksOverTheHeaderOrOutsideTheFileKeepTheirPointers) {
  FixtureFiles f;
  f.sectors = f.Append({});
  f.groups = f.Append({0, 0});
  f.securities.push_back(f.Append(SecurityBlock(5, {"A"}, 1, 0, {0, 0, 0, 0, 0, 0}, {})));
  f.securities.push_back({2, 100});    // over the header
  f.depots.push_back({1 << 20, 100});  // far behind the end of the file
  Save(f);
  const std::string index = Read("ZENTAR.IDX");
  LoadDatabase(db, false);
  EXPECT_TRUE(Has(std::string("Ungültiger Fileoffset - Aktie Ohne Namen ignoriert"_cp)));
  EXPECT_TRUE(Has(std::string("Ungültiger Fileoffset - Depot 1 ignoriert"_cp)));
  InsertSecurity(db, "B", kTypeShare);  // the index is written whole
  int kept = 0;
  for (int i = 1; i <= db.Count(); ++i) kept += db.Record(i).kept_pointer;
  EXPECT_EQ(kept, 1);
  CloseDatabase(db);
  std::string now = Read("ZENTAR.IDX");
  EXPECT_NE(now.find(index.substr(6 + 6, 6)), std::string::npos);  // the security over the header
  EXPECT_EQ(now.substr(now.size() - 18, 6), index.substr(index.size() - 18, 6));  // the depot
  EXPECT_EQ(Read("ZENTAR.DAT").substr(0, 2), std::string("\x01\x00", 2));
}

// A sector block outside the file is ignored, and the load writes an empty one that the index
// counts: the files say what the program holds, also when nothing else is written.
TEST_F(Versions, SectorsOutsideTheFileAreReplacedByAnEmptyBlock) {
  FixtureFiles f;
  f.groups = f.Append({0, 0});
  f.securities.push_back(f.Append(SecurityBlock(5, {"A"}, 1, 0, {0, 0, 0, 0, 0, 0}, {})));
  f.sectors = {1 << 20, 100};  // far behind the end of the file
  f.sector_count = 23296;
  Save(f);
  ASSERT_TRUE(LoadDatabase(db, false));
  EXPECT_TRUE(Has(std::string("Ungültiger Fileoffset - Branchen ignoriert"_cp)));
  EXPECT_TRUE(db.catalogue.sectors.empty());
  EXPECT_EQ(CheckDatabaseInvariants(db), std::vector<std::string>{});
  CloseDatabase(db);
  EXPECT_EQ(Read("ZENTAR.IDX").substr(4, 2), std::string("\0\0", 2));
}

}  // namespace
}  // namespace zentar
