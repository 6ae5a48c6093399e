// The database files: a new database byte for byte, blocks of every version, growth and
// gaps, read-only mode, and loading broken files.
#include "db/database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "db/layout.h"
#include "db/updates.h"
#include "db_test_support.h"
#include "platform/cp437.h"

namespace zentar {
namespace {

using testing::DbTest;

// Takes real database files through whole life cycles: create or load, change, write back, close,
// load again, then compare what came back with what went in. The fixture records messages in
// `reports` and prompts in `questions`, and `answer` supplies the reply, so a test can demand
// silence as well as a certain text. Securities are addressed by table index, which shifts when
// another one is inserted or removed ahead of it. New closes sit in memory until they are written
// back, so the tests do that before they reload. Block positions, gaps and file sizes are checked
// to the byte.
std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST_F(DbTest, NewDatabaseBytes) {
  ASSERT_TRUE(LoadDatabase(db, false));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "ZENTAR.DAT nicht gefunden. Neu erstellen?");
  CloseDatabase(db);
  std::vector<uint8_t> data = Bytes(Read("ZENTAR.DAT"));
  ASSERT_EQ(data.size(), 210u);
  // The header is little-endian: 16 bits of 1, 16 bits of 0, the end of data in 32 bits (210) and
  // a 16-bit gap count of 0. The 210 bytes are these 10 plus two blocks of 100.
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 10),
            (std::vector<uint8_t>{1, 0, 0, 0, 210, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(std::all_of(data.begin() + 10, data.end(), [](uint8_t b) { return b == 0; }));
  // Three 16-bit counts (securities, depots, sectors) are followed by the pointers to the sector
  // block and the group block, each a 32-bit position and a 16-bit length: 10/100 and 110/100.
  EXPECT_EQ(Bytes(Read("ZENTAR.IDX")),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 100, 0, 110, 0, 0, 0, 100, 0}));
  EXPECT_TRUE(std::filesystem::exists("ZENTASK.001"));
  EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(DbTest, DecliningToCreateLeavesNothing) {
  answer = false;
  EXPECT_FALSE(LoadDatabase(db, false));
  EXPECT_FALSE(std::filesystem::exists("ZENTAR.DAT"));
}

TEST_F(DbTest, SecuritiesSurviveAReload) {
  ASSERT_TRUE(LoadDatabase(db, false));
  // The table is alphabetical across all types, and the result is the index at the moment of
  // insertion. SIEMENS gets 1, is pushed to 2 by BAYER, to 3 by BUND 6% and to 4 by CALL BASF, so
  // an index kept from before an insertion may point at another security.
  int siemens = InsertSecurity(db, "SIEMENS", kTypeShare);
  int bayer = InsertSecurity(db, "BAYER", kTypeShare);  // sorts first
  int bund = InsertSecurity(db, "BUND 6%", kTypeBond);
  int dollar = InsertSecurity(db, "US-$", kTypeCurrency);
  int call = InsertSecurity(db, "CALL BASF", kTypeOption);
  EXPECT_EQ(siemens, 1);
  EXPECT_EQ(bayer, 1);
  EXPECT_EQ(bund, 2);
  EXPECT_EQ(dollar, 4);
  EXPECT_EQ(call, 3);
  EXPECT_EQ(TableIndexOfNumber(db, 1), 4);  // SIEMENS, number 1, moved down
  int i = 4;
  ASSERT_EQ(db.Record(i).name, "SIEMENS");
  PackedDate d1 = PackDate(3, 1, 1994), d2 = PackDate(4, 1, 1994);
  // Both closes land at position 0: d2 goes into an empty series, and the earlier d1 is then
  // inserted in front of it.
  EXPECT_EQ(StoreClose(db, i, d2, 512.5).pos, 0);
  EXPECT_EQ(StoreClose(db, i, d1, 500).pos, 0);
  StoreExtendedValues(db, i, 1, d2, 505, 515, 501, 12345);
  WriteBackPrices(db, i);
  db.Record(3).option.put = true;
  db.Record(3).option.strike = 0;
  WriteSecurity(db, 3, false, true);

  ASSERT_TRUE(Reload());
  EXPECT_TRUE(reports.empty()) << reports[0];
  ASSERT_EQ(db.Count(), 5);
  EXPECT_EQ(db.Record(2).type, kTypeBond);
  EXPECT_EQ(db.Record(5).type, kTypeCurrency);
  EXPECT_TRUE(db.Record(3).option.put);  // a put with strike 0 keeps its mark
  SecurityRecord& s = db.Record(4);
  // Prices are stored as integers times one factor per security. 512.5 needs a factor of 10, so
  // the closes become 5125 and 5000 and the open of 505 becomes 5050, while the volume is not
  // scaled.
  EXPECT_EQ(s.price_factor, 10);
  ASSERT_TRUE(LoadPrices(db, 4));
  ASSERT_EQ(s.closes.size(), 2u);
  EXPECT_EQ(s.closes[0].close, 5000);
  EXPECT_EQ(s.closes[1].close, 5125);
  ASSERT_EQ(s.extended.size(), 1u);
  EXPECT_EQ(s.extended[0].open, 5050);
  EXPECT_EQ(s.extended[0].volume, 12345);
  EXPECT_EQ(TableIndexOfNumber(db, s.number), 4);
  EXPECT_EQ(db.catalogue.highest_number, 5);
}

// What tells a series unchanged since its load: every changed byte, a close moved from one
// entry to another and two closes changed by the same amount up and down all change it.
TEST(BytesFingerprint, ChangesWithEveryChangeOfASeries) {
  std::vector<uint8_t> bytes(4003);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  for (std::size_t n : {0, 1, 7, 8, 9, 31, 32, 33, 64, 100, 4003}) {
    const uint64_t print = BytesFingerprint(bytes.data(), n);
    for (std::size_t k = 0; k < n; ++k)
      for (uint8_t bit : {1, 128}) {
        bytes[k] ^= bit;
        EXPECT_NE(BytesFingerprint(bytes.data(), n), print) << n << " bytes, byte " << k;
        bytes[k] ^= bit;
      }
    if (n > 0) {
      EXPECT_NE(BytesFingerprint(bytes.data(), n - 1), print) << n << " bytes";
    }
  }
  for (std::size_t from = 0; from + 4 < 400; from += 4)
    for (std::size_t to : {from + 4, from + 32, from + 36}) {
      std::vector<uint8_t> swapped = bytes, shifted = bytes;
      std::swap_ranges(swapped.begin() + from, swapped.begin() + from + 4, swapped.begin() + to);
      shifted[from + 2] += 1;
      shifted[to + 2] -= 1;
      EXPECT_NE(BytesFingerprint(swapped.data(), 400), BytesFingerprint(bytes.data(), 400)) << from;
      EXPECT_NE(BytesFingerprint(shifted.data(), 400), BytesFingerprint(bytes.data(), 400)) << from;
    }
}

TEST(BlockLength, StepsOf100WithAtLeastOneByteOfPadding) {
  const std::pair<int, int> cases[] = {{0, 100},   {1, 100},   {99, 100},     {100, 200},
                                       {199, 200}, {200, 300}, {65434, 65500}};
  // The block is (content / 100 + 1) * 100 in integer arithmetic: 99 gives 100, but 100 already
  // gives 200 because a byte of padding must remain.
  for (auto [content, block] : cases) EXPECT_EQ(RoundedBlockLength(content), block) << content;
}

TEST_F(DbTest, ContentOf199BytesStaysAnd200Moves) {
  ASSERT_TRUE(LoadDatabase(db, false));
  // 14 head + (1 + 3) name + 6 type data + 4 counts = 28; 42 closes make 196 bytes
  int i = InsertSecurity(db, "ABC", kTypeShare);
  for (int k = 0; k < 42; ++k)
    StoreClose(db, i, PackedDateFromDayNumber(DayNumberFromDate(1, 1, 1990) + k), 10);
  WriteBackPrices(db, i);
  ASSERT_EQ(db.Record(i).block_len, 200);
  SecurityRecord& r = db.Record(i);
  r.identifiers.push_back(
      db.catalogue.identifiers.Add(static_cast<uint16_t>(i), "XY"));  // 196 + 3 = 199
  ASSERT_EQ(SecurityContentSize(r, db), 199);
  int64_t pos = r.block_pos;
  WriteSecurity(db, i, false, true);
  EXPECT_EQ(r.block_len, 200);
  EXPECT_NE(r.block_pos, pos);  // a changed head goes to a new place, never over the old block
  pos = r.block_pos;
  r.identifiers.back() =
      db.catalogue.identifiers.Add(static_cast<uint16_t>(i), "XYZ");  // 200 bytes
  ASSERT_EQ(SecurityContentSize(r, db), 200);
  WriteSecurity(db, i, false, true);
  EXPECT_EQ(db.Record(i).block_len, 300);
  EXPECT_NE(db.Record(i).block_pos, pos);
  ASSERT_TRUE(Reload());
  EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(DbTest, BlockGrowthMovesInStepsOf100) {
  ASSERT_TRUE(LoadDatabase(db, false));
  int i = InsertSecurity(db, "X", kTypeShare);
  // content: 14 head + 2 name + 6 type data + 4 counts = 26; closes of 4 bytes each
  SecurityRecord& r = db.Record(i);
  EXPECT_EQ(r.block_len, 100);
  for (int k = 0; k < 43; ++k)
    StoreClose(db, i, PackedDateFromDayNumber(DayNumberFromDate(1, 1, 1990) + k), 10);
  WriteBackPrices(db, i);  // 26 + 172 = 198 bytes: 200-byte block
  int64_t pos = r.block_pos;
  EXPECT_EQ(r.block_len, 200);
  StoreClose(db, i, PackDate(20, 2, 1990), 10);  // 202: 300
  WriteBackPrices(db, i);
  EXPECT_EQ(r.block_len, 300);
  EXPECT_NE(r.block_pos, pos);
  // the 200-byte block became a gap or the end of the data
  ASSERT_TRUE(Reload());
  EXPECT_TRUE(reports.empty()) << reports[0];
  ASSERT_TRUE(LoadPrices(db, 1));
  EXPECT_EQ(db.Record(1).closes.size(), 44u);
}

TEST_F(DbTest, GapsMergeAndTheFileShrinks) {
  ASSERT_TRUE(LoadDatabase(db, false));
  InsertSecurity(db, "A", kTypeShare);  // 210..310
  InsertSecurity(db, "B", kTypeShare);  // 310..410
  InsertSecurity(db, "C", kTypeShare);  // 410..510
  InsertSecurity(db, "D", kTypeShare);  // 510..610
  EXPECT_EQ(db.files.end_of_data, 610);
  RemoveSecurity(db, 1);  // A: a gap at 210
  // With A gone the indices have closed up, so C is now 2 and B is 1.
  RemoveSecurity(db, 2);  // C: a second gap at 410
  ASSERT_EQ(db.files.gaps.size(), 2u);
  RemoveSecurity(db, 1);  // B between them: one gap 210..510
  ASSERT_EQ(db.files.gaps.size(), 1u);
  EXPECT_EQ(db.files.gaps[0].pos, 210);
  EXPECT_EQ(db.files.gaps[0].len, 300);
  // The gap table follows the data, with 8 bytes per gap: a 32-bit position and a 32-bit length.
  EXPECT_EQ(std::filesystem::file_size("ZENTAR.DAT"), 610u + 8u);
  RemoveSecurity(db, 1);  // D, the last block: the end of data falls back to 210
  // The gap 210..510 and D's block 510..610 now reach the end of the data together. Both are cut
  // off instead of being listed as a gap, which leaves the header and the two blocks of a new
  // database.
  EXPECT_EQ(db.files.end_of_data, 210);
  EXPECT_TRUE(db.files.gaps.empty());
  EXPECT_EQ(std::filesystem::file_size("ZENTAR.DAT"), 210u);
  ASSERT_TRUE(Reload());
  EXPECT_EQ(db.Count(), 0);
}

TEST_F(DbTest, OnlyOneCopyWritesAndAStaleTaskFileIsAskedAbout) {
  for (int mtask : {0, 2}) {
    SCOPED_TRACE(mtask);
    PrepareDatabase(db);
    db.settings.mtask = mtask;
    ASSERT_TRUE(LoadDatabase(db, false));
    for (int copy = 2; copy <= 3; ++copy) {  // later copies read only and ask nothing
      Database other;
      PrepareDatabase(other);
      other.settings.mtask = mtask;
      questions.clear();
      reports.clear();
      answer = true;
      ASSERT_TRUE(LoadDatabase(other, false));
      EXPECT_TRUE(other.files.read_only);
      // While the first copy is open, the later one has to recognise it as running. The question
      // about a leftover task file would be wrong here.
      EXPECT_TRUE(questions.empty());
      EXPECT_EQ(reports, std::vector<std::string>{kOtherCopyText});
      EXPECT_EQ(InsertSecurity(other, "B", kTypeShare), 0);
      ReleaseTaskFile(other);
      CloseDatabase(other);
      // With `mtask` 0 the first copy's task file must outlast the release by a copy that does not
      // own it. With 2 there is no such file at all.
      EXPECT_EQ(std::filesystem::exists("ZENTASK.001"), mtask == 0);
    }
    CloseDatabase(db);  // the first copy dies: its task file stays behind
    questions.clear();
    PrepareDatabase(db);
    db.settings.mtask = mtask;
    ASSERT_TRUE(LoadDatabase(db, false));
    EXPECT_FALSE(db.files.read_only);
    // Nothing is open any more, so with `mtask` 0 the remaining file is stale and leads to one
    // question. The "yes" in `answer` then lets this copy write.
    EXPECT_EQ(questions.size(), mtask == 0 ? 1u : 0u);
    ReleaseTaskFile(db);
    CloseDatabase(db);
  }
}

TEST_F(DbTest, SecondCopyIsReadOnly) {
  ASSERT_TRUE(LoadDatabase(db, false));
  InsertSecurity(db, "A", kTypeShare);
  Database second;
  PrepareDatabase(second);
  ASSERT_TRUE(LoadDatabase(second, false));
  EXPECT_TRUE(second.files.read_only);
  EXPECT_FALSE(second.files.owns_task_file);
  EXPECT_EQ(InsertSecurity(second, "B", kTypeShare), 0);
  EXPECT_FALSE(WriteSecurity(second, 1, false, false));
  EXPECT_FALSE(WriteSectorBlock(second));
  EXPECT_FALSE(RemoveSecurity(second, 1));
  int refused = 0;
  for (const std::string& r : reports)
    refused += r == "Änderungen im Read-Only-Modus nicht möglich"_cp;
  EXPECT_EQ(refused, 4);
  CloseDatabase(second);

  CloseDatabase(db);  // gone without a word: a batch run takes its task file over
  Database batch;
  PrepareDatabase(batch);
  batch.env.batch = true;
  reports.clear();
  ASSERT_TRUE(LoadDatabase(batch, false));
  EXPECT_FALSE(batch.files.read_only);
  EXPECT_TRUE(batch.files.owns_task_file);
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "Taskdatei ZENTASK.001 gefunden",
                         std::string("Taskdatei eines beendeten Laufs übernommen"_cp)}));
  EXPECT_EQ(InsertSecurity(batch, "C", kTypeShare), 2);
  CloseDatabase(batch);
}

// Either file that may only be read makes the whole database read-only: it loads, every
// change is refused, and neither file nor a task file is written. The index lacks the group
// pointer, which a writable load would add. Root writes such files all the same, so the
// refusal of the system is stood in for unless the test runs as another user.
TEST_F(DbTest, AFileThatMayOnlyBeReadMakesTheDatabaseReadOnly) {
  ASSERT_TRUE(LoadDatabase(db, false));
  InsertSecurity(db, "A", kTypeShare);
  ReleaseTaskFile(db);
  CloseDatabase(db);
  std::string old_index = Read("ZENTAR.IDX");
  old_index.resize(old_index.size() - kPointerSize);
  Write("ZENTAR.IDX", old_index);
  const std::string data = Read("ZENTAR.DAT");
  const bool as_root = geteuid() == 0;
  for (const char* name : {"ZENTAR.DAT", "ZENTAR.IDX"}) {
    SCOPED_TRACE(name);
    if (as_root)
      g_fault_plan.refuse_writing = name;
    else
      std::filesystem::permissions(name, std::filesystem::perms::owner_read);
    PrepareDatabase(db);
    reports.clear();
    ASSERT_TRUE(LoadDatabase(db, false));
    EXPECT_TRUE(db.files.read_only);
    EXPECT_FALSE(db.files.owns_task_file);
    EXPECT_FALSE(std::filesystem::exists("ZENTASK.001"));
    ASSERT_EQ(db.Count(), 1);
    EXPECT_EQ(db.Record(1).name, "A");
    EXPECT_EQ(InsertSecurity(db, "B", kTypeShare), 0);
    EXPECT_FALSE(WriteSectorBlock(db));
    EXPECT_EQ(reports, std::vector<std::string>(
                           2, std::string("Änderungen im Read-Only-Modus nicht möglich"_cp)));
    CloseDatabase(db);
    EXPECT_EQ(Read("ZENTAR.DAT"), data);
    EXPECT_EQ(Read("ZENTAR.IDX"), old_index);
    g_fault_plan.refuse_writing.clear();
    std::filesystem::permissions(
        name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  ASSERT_TRUE(Reload());  // writable again: the group block is added
  EXPECT_FALSE(db.files.read_only);
  EXPECT_EQ(Read("ZENTAR.IDX").size(), old_index.size() + kPointerSize);
}

TEST_F(DbTest, RewriteLeavesNoGaps) {
  ASSERT_TRUE(LoadDatabase(db, false));
  for (const char* n : {"A", "B", "C", "D"}) InsertSecurity(db, n, kTypeShare);
  StoreClose(db, 4, PackDate(1, 1, 1994), 12);
  WriteBackPrices(db, 4);
  // B's block lies between those of A and C, so removing it leaves an inner gap that cutting the
  // file's end cannot remove.
  RemoveSecurity(db, 2);
  ASSERT_FALSE(db.files.gaps.empty());
  ASSERT_TRUE(RewriteDatabase(db));
  // The header, three securities of 100 bytes each, the sector block and the group block make 510.
  // D's single close still fits, as 26 + 4 = 30 bytes.
  EXPECT_EQ(std::filesystem::file_size("ZENTAR.DAT"), 10u + 3 * 100 + 100 + 100);
  EXPECT_FALSE(std::filesystem::exists("D$$$$$$$.DA$"));
  ASSERT_TRUE(Reload());
  EXPECT_TRUE(reports.empty()) << reports[0];
  EXPECT_TRUE(db.files.gaps.empty());
  ASSERT_EQ(db.Count(), 3);
  // D had index 4 before B was removed and is 3 now.
  ASSERT_TRUE(LoadPrices(db, 3));
  EXPECT_EQ(db.Record(3).closes.size(), 1u);
}

}  // namespace
}  // namespace zentar
