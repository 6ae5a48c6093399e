// The journal of appended closes: a commit of appends syncs only the journal, and a load finds
// the appends after any stop, whether the data file's writes reached the disk or not.
#include "db/journal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db/updates.h"
#include "db_test_support.h"

namespace zentar {
namespace {

class JournalTest : public testing::DbTest {
 protected:
  // A and B with three closes each, committed the ordinary way, then closed and loaded again.
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(LoadDatabase(db, false));
    for (const char* name : {"A", "B"}) {
      int i = InsertSecurity(db, name, kTypeShare);
      for (int d = 3; d <= 5; ++d) StoreClose(db, i, PackDate(d, 1, 1994), 10 + d);
      WriteBackPrices(db, i);
    }
    ASSERT_TRUE(Reload());
  }
  // The next day's close of both securities, committed together.
  void AppendDay(int day) {
    for (int i = 1; i <= db.Count(); ++i) StoreClose(db, i, PackDate(day, 1, 1994), 20 + day);
    BoundLoadedSeries(db, 0);
  }
  // The power cut right after the commit: every write not synced is undone.
  void PowerCut() {
    DbFile scratch;
    ASSERT_EQ(OpenDbFile(scratch, "SCRATCH", true, true), 0);
    g_fault_plan.crash_at = g_fault_plan.changes + 1;
    EXPECT_THROW(WriteAt(scratch, 0, "x", 1), SimulatedCrash);
    CloseDbFile(scratch);
    g_fault_plan = {};
    ForgetUnsyncedChanges();
  }
  std::size_t CloseCount(const char* name) {
    for (int i = 1; i <= db.Count(); ++i)
      if (db.Record(i).name == name) {
        LoadPrices(db, i);
        return db.Record(i).closes.size();
      }
    return 0;
  }
  std::string JournalName() { return JournalPath(db); }
};

TEST_F(JournalTest, AppendsSyncOnlyTheJournalAndSurviveAPowerCut) {
  g_fault_plan.drop_unsynced = true;
  long syncs = g_fault_plan.syncs;
  AppendDay(6);
  EXPECT_EQ(g_fault_plan.syncs - syncs, 2);  // the new journal's directory entry, the record
  syncs = g_fault_plan.syncs;
  AppendDay(7);
  EXPECT_EQ(g_fault_plan.syncs - syncs, 1);
  PowerCut();
  CloseDatabase(db);
  // the data file lost both days: without the journal a load finds three closes
  std::filesystem::rename(JournalName(), "SAVED.JNL");
  ASSERT_TRUE(Reload());
  EXPECT_EQ(CloseCount("A"), 3u);
  CloseDatabase(db);
  std::filesystem::rename("SAVED.JNL", JournalName());
  ASSERT_TRUE(Reload());
  EXPECT_EQ(CloseCount("A"), 5u);
  EXPECT_EQ(CloseCount("B"), 5u);
  EXPECT_TRUE(CheckDatabaseInvariants(db).empty());
  EXPECT_EQ(std::filesystem::file_size(JournalName()), 0u);  // replayed, committed, emptied
  EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(JournalTest, ARunHoldsTheCommitsOfItsMemoryBoundForItsLastOne) {
  AppendDay(6);  // the journal exists
  long syncs = g_fault_plan.syncs, changes = g_fault_plan.changes;
  for (int i = 1; i <= db.Count(); ++i) StoreClose(db, i, PackDate(7, 1, 1994), 27);
  BoundLoadedSeries(db, 1);  // past the bound: written back and released, the commit held
  EXPECT_EQ(g_fault_plan.changes, changes);
  EXPECT_FALSE(db.Record(1).series_loaded);
  EXPECT_EQ(CloseCount("A"), 5u);  // read back with the held closes
  StoreClose(db, 1, PackDate(8, 1, 1994), 28);
  BoundLoadedSeries(db, 0);
  EXPECT_EQ(g_fault_plan.syncs - syncs, 1);  // one record for both
  ASSERT_TRUE(Reload());
  EXPECT_EQ(CloseCount("A"), 6u);
  EXPECT_EQ(CloseCount("B"), 5u);
  // a run that stops holding (its database closed) commits what it held
  for (int i = 1; i <= db.Count(); ++i) StoreClose(db, i, PackDate(9, 1, 1994), 29);
  BoundLoadedSeries(db, 1);
  ASSERT_TRUE(Reload());
  EXPECT_EQ(CloseCount("A"), 7u);
  EXPECT_TRUE(reports.empty()) << reports[0];
}

// Where no journal can be made, the appends are committed in their blocks.
TEST_F(JournalTest, WithoutAJournalTheAppendsAreCommittedInTheirBlocks) {
  std::filesystem::create_directory(JournalName());  // a name that no file can take
  g_fault_plan.drop_unsynced = true;
  long syncs = g_fault_plan.syncs;
  AppendDay(6);
  EXPECT_EQ(g_fault_plan.syncs - syncs, 2);  // the closes, then the counts
  PowerCut();
  ASSERT_TRUE(Reload());
  EXPECT_EQ(CloseCount("A"), 4u);
  EXPECT_EQ(CloseCount("B"), 4u);
  EXPECT_TRUE(CheckDatabaseInvariants(db).empty());
  EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(JournalTest, OtherWritesCommitTheDataFileFirst) {
  AppendDay(6);
  ASSERT_GT(std::filesystem::file_size(JournalName()), 0u);
  // a close inside the series moves the block: the checkpoint comes before its first write
  std::vector<ChangeSpan> spans;
  g_fault_plan.journal = &spans;
  long changes = g_fault_plan.changes;
  StoreClose(db, 1, PackDate(4, 1, 1994), 99);
  WriteBackPrices(db, 1);
  g_fault_plan.journal = nullptr;
  ASSERT_GE(spans.size(), 3u);
  EXPECT_EQ(spans[0].len, 0);  // the data file's sync
  EXPECT_EQ(spans[1].len, 0);  // the journal emptied
  EXPECT_EQ(std::filesystem::file_size(JournalName()), 0u);
  EXPECT_GT(g_fault_plan.changes, changes + 3);
  ASSERT_TRUE(Reload());
  EXPECT_EQ(CloseCount("A"), 4u);
  EXPECT_EQ(db.Record(1).closes[1].close, 99u * db.Record(1).price_factor);
  // the rewrite puts every block elsewhere: the journal, whose places are the old file's, is
  // committed and emptied before it
  g_fault_plan.drop_unsynced = true;
  AppendDay(7);
  ASSERT_GT(std::filesystem::file_size(JournalName()), 0u);
  ASSERT_TRUE(RewriteDatabase(db));
  EXPECT_EQ(std::filesystem::file_size(JournalName()), 0u);
  PowerCut();
  ASSERT_TRUE(Reload());
  EXPECT_EQ(CloseCount("A"), 5u);
  EXPECT_EQ(CloseCount("B"), 5u);
  EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(JournalTest, AStopDuringTheReplayIsReplayedAgain) {
  g_fault_plan.drop_unsynced = true;
  AppendDay(6);
  PowerCut();
  CloseDatabase(db);
  const std::string data = Read("ZENTAR.DAT"), journal = Read(JournalName());
  for (bool power_cut : {false, true}) {
    for (long k = 1;; ++k) {
      Write("ZENTAR.DAT", data);
      Write(JournalName(), journal);
      PrepareDatabase(db);
      db.files.task_file_checked = true;
      g_fault_plan = {};
      ForgetUnsyncedChanges();
      g_fault_plan.crash_at = k;
      g_fault_plan.drop_unsynced = power_cut;
      bool crashed = false;
      try {
        LoadDatabase(db, false);
      } catch (const SimulatedCrash&) {
        crashed = true;
      }
      g_fault_plan = {};
      ForgetUnsyncedChanges();
      ASSERT_TRUE(Reload()) << "stop at change " << k;
      EXPECT_EQ(CloseCount("A"), 4u) << "stop at change " << k;
      EXPECT_EQ(CloseCount("B"), 4u) << "stop at change " << k;
      CloseDatabase(db);
      if (!crashed) break;
      ASSERT_LT(k, 50);
    }
  }
}

TEST_F(JournalTest, ARecordCutShortOrForOtherFilesIsNotApplied) {
  g_fault_plan.drop_unsynced = true;
  AppendDay(6);
  PowerCut();
  CloseDatabase(db);
  const std::string data = Read("ZENTAR.DAT"), journal = Read(JournalName());
  struct Case {
    std::size_t keep;  // bytes of the journal left
    std::size_t closes;
  } cases[] = {{journal.size(), 4}, {journal.size() - 1, 3}, {16, 3}, {3, 3}, {0, 3}};
  for (const Case& c : cases) {
    Write("ZENTAR.DAT", data);
    Write(JournalName(), journal.substr(0, c.keep));
    ASSERT_TRUE(Reload());
    EXPECT_EQ(CloseCount("A"), c.closes) << c.keep << " bytes";
    EXPECT_TRUE(reports.empty()) << reports[0];
    EXPECT_EQ(std::filesystem::file_size(JournalName()), 0u);
    CloseDatabase(db);
  }
  // a data file copied back from before the journal's record (a user's backup): the count it
  // holds is neither the record's before nor after, nothing is written into it
  Write("ZENTAR.DAT", data);
  Write(JournalName(), journal);
  ASSERT_TRUE(Reload());  // replayed: 4 closes
  AppendDay(7);           // its record: 4 -> 5
  CloseDatabase(db);
  const std::string five_journal = Read(JournalName());
  Write("ZENTAR.DAT", data);  // three closes: the record 4 -> 5 does not fit
  Write(JournalName(), five_journal);
  reports.clear();
  ASSERT_TRUE(Reload());
  EXPECT_EQ(CloseCount("A"), 3u);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("passt nicht zur Datenbank - verworfen"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(JournalName()), 0u);
  EXPECT_EQ(Read("ZENTAR.DAT"), data);
}

TEST_F(JournalTest, AReadOnlyLoadSeesTheRecordsWithoutWriting) {
  g_fault_plan.drop_unsynced = true;
  AppendDay(6);
  PowerCut();
  CloseDatabase(db);
  const std::string data = Read("ZENTAR.DAT"), journal = Read(JournalName());
  {
    DbFile holder;  // another copy holds the database
    ASSERT_EQ(OpenDbFile(holder, "ZENTAR.DAT", true, false), 0);
    ASSERT_EQ(LockDbFile(holder), 0);
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(db.files.read_only);
    EXPECT_EQ(CloseCount("A"), 4u);
    EXPECT_EQ(db.Record(1).closes.back().date, PackDate(6, 1, 1994));
    CloseDatabase(db);
    CloseDbFile(holder);
  }
  EXPECT_EQ(Read("ZENTAR.DAT"), data);
  EXPECT_EQ(Read(JournalName()), journal);
  ASSERT_TRUE(Reload());
  EXPECT_FALSE(db.files.read_only);
  EXPECT_EQ(CloseCount("B"), 4u);
}

}  // namespace
}  // namespace zentar
