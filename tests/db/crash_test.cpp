// Crash safety: the program stopped before each single change of the files in turn; the files
// must then load cleanly and hold the state before or after the operation that was running.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "db/database.h"
#include "db/updates.h"
#include "db_test_support.h"
#include "portfolio/depots.h"
#include "ui/keys.h"

namespace zentar {
namespace {

using State = std::map<std::string, std::vector<std::pair<uint16_t, uint16_t>>>;

State Snapshot(Database& db) {
  State s;
  for (int i = 1; i <= db.Count(); ++i) {
    bool loaded = db.Record(i).series_loaded;
    LoadPrices(db, i);
    auto& closes = s[db.Record(i).name];
    for (const PriceEntry& p : db.Record(i).closes) closes.push_back({p.date, p.close});
    if (!loaded) UnloadPrices(db, i);
  }
  for (int j = 1; j <= static_cast<int>(db.catalogue.depots.size()); ++j) {
    bool loaded = db.catalogue.depots[static_cast<std::size_t>(j - 1)].body_loaded;
    Depot d = ReadDepot(db, j);
    if (!loaded) ReleaseDepot(db, j);
    auto& bytes = s["depot " + d.number];
    for (uint8_t b : EncodeDepotBlock(d)) bytes.push_back({b, 0});
  }
  auto& sectors = s["sectors"];
  for (const std::string& name : db.catalogue.sectors)
    for (char c : name) sectors.push_back({static_cast<uint8_t>(c), 0});
  return s;
}

void StoreDays(Database& db, const std::string& name, int first, int count, double price) {
  for (int i = 1; i <= db.Count(); ++i) {
    if (db.Record(i).name != name) continue;
    for (int d = 0; d < count; ++d)
      StoreClose(db, i, PackedDateFromDayNumber(DayNumberFromDate(1, 1, 1994) + first + d),
                 price + d);
    WriteBackPrices(db, i);
  }
}

int IndexOf(Database& db, const std::string& name) {
  for (int i = 1; i <= db.Count(); ++i)
    if (db.Record(i).name == name) return i;
  return 0;
}

// The operations that write several securities together: a stop inside one finds each of
// them old or new.
std::vector<std::size_t> g_batch_steps;

// The operations; after each one the expected state is recorded.
void RunSequence(Database& db, std::vector<State>& states) {
  auto done = [&] { states.push_back(Snapshot(db)); };
  // marks the operation about to be recorded as one that writes several securities (kept
  // from the first, complete run for the runs a stop cuts short)
  auto batch = [&] {
    if (std::find(g_batch_steps.begin(), g_batch_steps.end(), states.size()) == g_batch_steps.end())
      g_batch_steps.push_back(states.size());
  };
  done();
  InsertSecurity(db, "CCC", kTypeShare);
  done();
  InsertSecurity(db, "AAA", kTypeShare);
  done();
  InsertSecurity(db, "BBB", kTypeBond);
  done();
  StoreDays(db, "BBB", 0, 5, 99.5);
  done();
  StoreDays(db, "AAA", 0, 60, 10);  // grows into a bigger block: it moves
  done();
  RemoveSecurity(db, IndexOf(db, "BBB"));
  done();
  InsertSecurity(db, "DDD", kTypeShare);  // may take the freed space
  done();
  StoreDays(db, "DDD", 3, 3, 50);
  done();
  db.catalogue.sectors.push_back("Banken");
  WriteSectorBlock(db);
  done();
  RewriteDatabase(db);
  done();
  StoreDays(db, "CCC", 0, 2, 7);
  done();
  RemoveSecurity(db, IndexOf(db, "AAA"));
  done();
  // prices of two securities written back together, with a gap in the file: one grows into
  // a new block at the end (larger than the gap), the other keeps its block
  for (int d = 0; d < 150; ++d)
    StoreClose(db, IndexOf(db, "CCC"),
               PackedDateFromDayNumber(DayNumberFromDate(1, 1, 1994) + 10 + d), 8);
  StoreClose(db, IndexOf(db, "DDD"), PackedDateFromDayNumber(DayNumberFromDate(1, 1, 1994) + 9),
             51);
  WriteBackAll(db);
  batch();
  done();
  // a long series: its writes span several sectors of the file
  StoreDays(db, "DDD", 20, 400, 30);
  done();
  StoreDays(db, "DDD", 420, 3, 40);  // appended where its block has room
  done();
  // a reading run's commit: the day's closes of both securities, appended and committed
  // together by the bound on loaded series
  for (const char* name : {"CCC", "DDD"})
    StoreClose(db, IndexOf(db, name), PackedDateFromDayNumber(DayNumberFromDate(1, 1, 1994) + 430),
               9);
  BoundLoadedSeries(db, 0);
  batch();
  done();
  // a longer run: its commit at the memory bound is held and goes with its last one
  for (const char* name : {"CCC", "DDD"})
    StoreClose(db, IndexOf(db, name), PackedDateFromDayNumber(DayNumberFromDate(1, 1, 1994) + 431),
               10);
  BoundLoadedSeries(db, 1);
  StoreClose(db, IndexOf(db, "CCC"), PackedDateFromDayNumber(DayNumberFromDate(1, 1, 1994) + 432),
             11);
  BoundLoadedSeries(db, 0);
  batch();
  done();
  {  // a close inside the series changed, as the price editor does
    int i = IndexOf(db, "DDD");
    LoadPrices(db, i);
    db.Record(i).closes[200].close = 77;
    db.Record(i).modified = true;
    WriteBackPrices(db, i);
  }
  done();
  db.catalogue.sectors[0] = "Bahnen";  // the block keeps its size
  WriteSectorBlock(db);
  done();
  // depots: created, grown into a bigger block, renamed (moving in the table), removed
  CreateDepot(db, "200");
  done();
  CreateDepot(db, "100");
  done();
  Depot d = ReadDepot(db, 2);
  d.password_digest = PasswordDigest("X");
  d.accounts = {{"Giro", 10}};
  d.holdings.push_back(
      {5, 1, std::vector<TradeEntry>(24, TradeEntry{kPurchase, 5, 1000, 0, 1, 1, 0, 0, 0, 0})});
  StoreDepot(db, 2, d);
  done();
  d.accounts[0].balance = 20;  // the block keeps its size
  StoreDepot(db, 2, d);
  done();
  int j = 1;
  RenameDepot(db, j, "300");
  done();
  RemoveDepot(db, 1);
  done();
}

// Each stop once with the files as the program left them, once as after a power cut, which
// loses every write not committed with a sync. A stop inside a write of several sectors is
// tried at every sector boundary: the write's first bytes landed, the rest did not.
class CrashTest : public testing::DbTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Stops, CrashTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PowerCut" : "Kill"; });

TEST_P(CrashTest, EveryStopLeavesLoadableFilesWithTheOldOrNewState) {
  std::vector<State> states;
  std::vector<ChangeSpan> spans;
  g_fault_plan.journal = &spans;
  ASSERT_TRUE(LoadDatabase(db, false));
  RunSequence(db, states);
  g_fault_plan.journal = nullptr;
  long total = g_fault_plan.changes;
  ASSERT_EQ(static_cast<long>(spans.size()), total);
  ASSERT_GT(total, 50);
  const State final_state = states.back();
  CloseDatabase(db);

  std::vector<std::pair<long, int64_t>> stops;  // change, bytes of it that land (-1: none)
  for (long k = 1; k <= total; ++k) {
    stops.push_back({k, -1});
    const ChangeSpan& w = spans[static_cast<std::size_t>(k - 1)];
    for (int64_t b = (w.pos / 512 + 1) * 512; b < w.pos + w.len; b += 512)
      stops.push_back({k, b - w.pos});
  }
  ASSERT_GT(stops.size(), static_cast<std::size_t>(total) + 10);  // the sequence tears writes

  for (auto [k, tear] : stops) {
    std::string where = "stop before change " + std::to_string(k) +
                        (tear > 0 ? " after " + std::to_string(tear) + " bytes of it" : "");
    for (const char* f :
         {"ZENTAR.DAT", "ZENTAR.IDX", "ZENTAR.JNL", "ZENTASK.001", "D$$$$$$$.DA$", "I$$$$$$$.ID$"})
      std::filesystem::remove(f);
    PrepareDatabase(db);
    g_fault_plan = {};
    ForgetUnsyncedChanges();
    g_fault_plan.crash_at = k;
    g_fault_plan.tear_after = tear;
    g_fault_plan.drop_unsynced = GetParam();
    std::vector<State> reached;
    bool crashed = false;
    try {
      LoadDatabase(db, false);
      RunSequence(db, reached);
    } catch (const SimulatedCrash&) {
      crashed = true;
    }
    ASSERT_TRUE(crashed) << where;
    db.files.journal_held.clear();  // the stopped program's memory is gone with it
    g_fault_plan = {};
    reports.clear();
    ASSERT_TRUE(Reload()) << where << ": " << (reports.empty() ? "" : reports[0]);
    for (const std::string& r : reports) {
      EXPECT_NE(r.rfind("Inkonsistenz", 0), 0u) << where << ": " << r;
      EXPECT_EQ(r.find("ignoriert"), std::string::npos) << where << ": " << r;
      EXPECT_EQ(r.find("verworfen"), std::string::npos) << where << ": " << r;
    }
    std::vector<std::string> problems = CheckDatabaseInvariants(db);
    EXPECT_TRUE(problems.empty()) << where << ": " << problems[0];
    State now = Snapshot(db);
    std::size_t m = reached.size();  // operations completed before the stop
    bool matches = (m == 0 && now.empty()) || (m > 0 && now == states[m - 1]) ||
                   (m < states.size() && now == states[m]);
    bool batch = std::find(g_batch_steps.begin(), g_batch_steps.end(), m) != g_batch_steps.end();
    if (!matches && batch && m > 0) {
      matches = now.size() == states[m].size();
      for (const auto& [name, value] : now) {
        auto before = states[m - 1].find(name), after = states[m].find(name);
        matches = matches && ((before != states[m - 1].end() && before->second == value) ||
                              (after != states[m].end() && after->second == value));
      }
    }
    EXPECT_TRUE(matches) << where << " during operation " << m;
    CloseDatabase(db);
  }
  EXPECT_FALSE(final_state.empty());
}

using DbTestWriteError = testing::DbTest;

TEST_F(DbTestWriteError, PowerCutLosesExactlyTheWritesSinceTheLastSync) {
  DbFile f;
  ASSERT_EQ(OpenDbFile(f, "F", true, true), 0);
  g_fault_plan.drop_unsynced = true;
  WriteAt(f, 0, "synced", 6);
  SyncDbFile(f);
  WriteAt(f, 0, "SY", 2);
  WriteAt(f, 6, "-and-more", 9);
  TruncateDbFile(f, 4);
  g_fault_plan.crash_at = g_fault_plan.changes + 1;
  EXPECT_THROW(WriteAt(f, 0, "x", 1), SimulatedCrash);
  CloseDbFile(f);
  EXPECT_EQ(Read("F"), "synced");
}

TEST_F(DbTestWriteError, WriteErrorEndsTheProgramWithCode5) {
  ASSERT_TRUE(LoadDatabase(db, false));
  int i = InsertSecurity(db, "A", kTypeShare);
  StoreClose(db, i, PackDate(3, 1, 1994), 10);
  g_fault_plan.fail_at = g_fault_plan.changes + 1;
  try {
    WriteBackPrices(db, i);
    FAIL() << "a failed write must end the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 5);
  }
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().rfind("IO-Fehler", 0), 0u);
}

}  // namespace
}  // namespace zentar
