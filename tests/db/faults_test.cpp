// Damaged and unusual files must never cost stored data: what the loader cannot use stays on
// disk as it is, and what is changed in memory reaches the files with the next write.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "db/database.h"
#include "db/updates.h"
#include "db_test_support.h"
#include "platform/cp437.h"
#include "platform/program_exit.h"

namespace zentar {
namespace {

class DbFaults : public testing::DbTest {
 protected:
  // A database with the securities, each with three closes, written and closed.
  void Make(const std::vector<std::string>& names) {
    ASSERT_TRUE(LoadDatabase(db, false));
    for (const std::string& n : names) {
      int i = InsertSecurity(db, n, kTypeShare);
      for (int d = 3; d <= 5; ++d) StoreClose(db, i, PackDate(d, 1, 1994), 10 + d);
      WriteBackPrices(db, i);
    }
    CloseDatabase(db);
    std::filesystem::remove("ZENTASK.001");
  }
  void Patch(const std::string& file, std::size_t at, const std::vector<uint8_t>& bytes) {
    std::string s = Read(file);
    for (std::size_t k = 0; k < bytes.size(); ++k) s[at + k] = static_cast<char>(bytes[k]);
    Write(file, s);
  }
  int Index(const std::string& name) {
    for (int i = 1; i <= db.Count(); ++i)
      if (db.Record(i).name == name) return i;
    return 0;
  }
  std::vector<uint16_t> Closes(int i) {
    LoadPrices(db, i);
    std::vector<uint16_t> v;
    for (const PriceEntry& p : db.Record(i).closes) v.push_back(p.close);
    UnloadPrices(db, i);
    return v;
  }
};

// A series is checked whole whenever it is read: a bad date at any place of it (the checks
// go four entries at a time) makes it damaged, and it is left as it is.
TEST_F(DbFaults, ABadDateAnywhereInASeriesIsFound) {
  ASSERT_TRUE(LoadDatabase(db, false));
  int i = InsertSecurity(db, "LANG", kTypeShare);
  const int n = 37;  // nine runs of four and a rest
  for (int d = 0; d < n; ++d)
    StoreClose(db, i, PackedDateFromDayNumber(DayNumberFromDate(3, 1, 1994) + d), 10 + d);
  WriteBackPrices(db, i);
  const int64_t first = db.Record(i).block_pos + db.Record(i).price_offset;
  CloseDatabase(db);
  const std::string sound = Read("ZENTAR.DAT");
  auto date_at = [&](int k) {
    return static_cast<uint16_t>(static_cast<uint8_t>(sound[first + 4 * k]) |
                                 static_cast<uint8_t>(sound[first + 4 * k + 1]) << 8);
  };
  struct Fault {
    const char* what;
    std::function<uint16_t(int)> date;  // the date that replaces entry k's
  } faults[] = {
      {"day 0", [&](int k) { return static_cast<uint16_t>(date_at(k) & ~0x1F); }},
      {"month 0", [&](int k) { return static_cast<uint16_t>(date_at(k) & ~(0x0F << 5)); }},
      {"month 13",
       [&](int k) { return static_cast<uint16_t>((date_at(k) & ~(0x0F << 5)) | 13 << 5); }},
      {"same as before", [&](int k) { return k > 0 ? date_at(k - 1) : uint16_t{0}; }},
      {"before the one before", [&](int k) { return k > 0 ? date_at(0) : uint16_t{0}; }},
  };
  for (const Fault& f : faults) {
    for (int k = 0; k < n; ++k) {
      uint16_t d = f.date(k);
      Write("ZENTAR.DAT", sound);
      Patch("ZENTAR.DAT", static_cast<std::size_t>(first + 4 * k),
            {static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8)});
      reports.clear();
      ASSERT_TRUE(Reload());
      EXPECT_FALSE(LoadPrices(db, Index("LANG"))) << f.what << " at entry " << k;
      EXPECT_TRUE(db.damaged_series) << f.what << " at entry " << k;
      CloseDatabase(db);
    }
  }
  Write("ZENTAR.DAT", sound);
  ASSERT_TRUE(Reload());
  ASSERT_TRUE(LoadPrices(db, Index("LANG")));
  EXPECT_EQ(db.Record(Index("LANG")).closes.size(), static_cast<std::size_t>(n));
}

TEST_F(DbFaults, BondRescaledToFactor10000KeepsItsFactorAfterARestart) {
  ASSERT_TRUE(LoadDatabase(db, false));
  int i = InsertSecurity(db, "BUND", kTypeBond);
  db.Record(i).price_factor = 1000;  // as a converted security may have it
  WriteSecurity(db, i, false, true);
  EXPECT_EQ(StoreClose(db, i, PackDate(3, 1, 1994), 98.5).status, StoreStatus::kStored);
  WriteBackPrices(db, i);
  EXPECT_EQ(StoreClose(db, i, PackDate(4, 1, 1994), 150).status, StoreStatus::kStored);
  EXPECT_EQ(db.Record(i).price_factor, 10000);
  WriteBackPrices(db, i);  // a prices-only write must carry the new factor
  ASSERT_TRUE(Reload());
  i = Index("BUND");
  EXPECT_EQ(db.Record(i).price_factor, 10000);
  EXPECT_EQ(Closes(i), (std::vector<uint16_t>{9850, 15000}));
}

TEST_F(DbFaults, IndexTooShortForItsCountsFailsAndWritesNothing) {
  Make({"A", "B"});
  const std::string data = Read("ZENTAR.DAT"), index = Read("ZENTAR.IDX");
  for (std::size_t size : {0u, 1u, 5u}) {
    SCOPED_TRACE(size);
    Write("ZENTAR.IDX", index.substr(0, size));
    PrepareDatabase(db);
    EXPECT_FALSE(LoadDatabase(db, false));
    EXPECT_EQ(reports,
              std::vector<std::string>{"IO-Fehler 100: Anfang der Index-Datei ist nicht ok"});
    CloseDatabase(db);
    std::filesystem::remove("ZENTASK.001");
    reports.clear();
    EXPECT_EQ(Read("ZENTAR.IDX"), index.substr(0, size));
    EXPECT_EQ(Read("ZENTAR.DAT"), data);
  }
}

TEST_F(DbFaults, PointerOutsideTheFileIsReportedAtEveryLoadAndNeverRewritten) {
  Make({"A", "Z"});  // no sectors: every load writes the empty sector block
  Patch("ZENTAR.IDX", 6, {0x00, 0x00, 0x10, 0x00});  // A's block at 1 MiB
  const std::string index = Read("ZENTAR.IDX");
  for (int load = 0; load < 3; ++load) {
    PrepareDatabase(db);
    reports.clear();
    LoadDatabase(db, false);
    EXPECT_EQ(reports, std::vector<std::string>{
                           std::string("Ungültiger Fileoffset - Aktie Ohne Namen ignoriert"_cp)});
    if (load == 1) InsertSecurity(db, "C", kTypeShare);  // the index is written whole
    std::size_t at = 6u * static_cast<std::size_t>(Index("Ohne Namen"));
    CloseDatabase(db);
    std::filesystem::remove("ZENTASK.001");
    EXPECT_EQ(Read("ZENTAR.IDX").substr(at, 6), index.substr(6, 6)) << load;
  }
}

TEST_F(DbFaults, UnreadableBlockTakesThePlaceholderWithOneMessage) {
  Make({"A", "Z"});
  std::string index = Read("ZENTAR.IDX");
  g_fault_plan.fail_read_at = GetI32(reinterpret_cast<const uint8_t*>(index.data()) + 6);
  PrepareDatabase(db);
  LoadDatabase(db, false);
  EXPECT_EQ(reports, std::vector<std::string>{"IO-Fehler 5: Lesen von #1"});
  EXPECT_EQ(db.Record(1).name, "Ohne Namen");
  InsertSecurity(db, "C", kTypeShare);
  std::size_t at = 6u * static_cast<std::size_t>(Index("Ohne Namen"));
  CloseDatabase(db);
  EXPECT_EQ(Read("ZENTAR.IDX").substr(at, 6), index.substr(6, 6));
}

TEST_F(DbFaults, PriceCountPastTheBlockKeepsTheSeriesUntouched) {
  Make({"A", "B"});
  std::string index = Read("ZENTAR.IDX");
  int64_t a = GetI32(reinterpret_cast<const uint8_t*>(index.data()) + 6);
  // A's block: 14 head bytes, "A" (2), share data (6), then the close count
  Patch("ZENTAR.DAT", static_cast<std::size_t>(a) + 22, {0x00, 0x10});  // 4096 closes
  const std::string data = Read("ZENTAR.DAT");
  PrepareDatabase(db);
  EXPECT_FALSE(LoadDatabase(db, false));
  EXPECT_EQ(reports,
            std::vector<std::string>{std::string("Versuch, über Blockende hinauszulesen!"_cp)});
  int i = Index("A");
  EXPECT_FALSE(LoadPrices(db, i));
  EXPECT_EQ(StoreClose(db, i, PackDate(6, 1, 1994), 20).status, StoreStatus::kUnreadable);
  EXPECT_EQ(db.Record(i).close_count, 4096);
  WriteBackAll(db);
  // the neighbour still works; A's bytes stay as they were
  int b = Index("B");
  EXPECT_EQ(StoreClose(db, b, PackDate(6, 1, 1994), 20).status, StoreStatus::kStored);
  WriteBackPrices(db, b);
  CloseDatabase(db);
  EXPECT_EQ(Read("ZENTAR.DAT").substr(static_cast<std::size_t>(a), 100),
            data.substr(static_cast<std::size_t>(a), 100));
}

TEST_F(DbFaults, PricesThatCannotBeStoredChangeNothing) {
  ASSERT_TRUE(LoadDatabase(db, false));
  int i = InsertSecurity(db, "A", kTypeShare);
  const struct {
    double x;
    StoreStatus status;
  } cases[] = {
      {1e20, StoreStatus::kTooLarge},    {99999999999.0, StoreStatus::kTooLarge},
      {65535.6, StoreStatus::kTooLarge}, {0, StoreStatus::kNotPositive},
      {-3, StoreStatus::kNotPositive},   {std::nan(""), StoreStatus::kNotPositive},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoreClose(db, i, PackDate(3, 1, 1994), c.x).status, c.status) << c.x;
    EXPECT_EQ(db.Record(i).price_factor, 0) << c.x;
    EXPECT_FALSE(db.Record(i).modified) << c.x;
  }
  EXPECT_EQ(StoreClose(db, i, PackDate(3, 1, 1994), 65535).status, StoreStatus::kStored);
  EXPECT_EQ(StoreClose(db, i, PackDate(3, 1, 1994), 65535).status, StoreStatus::kUnchanged);
  EXPECT_EQ(StoreClose(db, i, PackDate(3, 1, 1994), 60000, ClosePolicy::kKeep).status,
            StoreStatus::kConflict);
  EXPECT_EQ(Closes(i), std::vector<uint16_t>{65535});
}

TEST_F(DbFaults, RenumberedDuplicateIsStoredWithTheNextWriteOnly) {
  Make({"A", "B"});
  std::string index = Read("ZENTAR.IDX");
  int64_t b = GetI32(reinterpret_cast<const uint8_t*>(index.data()) + 12);
  Patch("ZENTAR.DAT", static_cast<std::size_t>(b) + 10, {1, 0});  // B gets A's number 1
  // (B's own number 2 is then free again and is what B gets in memory)
  PrepareDatabase(db);
  LoadDatabase(db, false);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "1  B (2) = A (1)");
  EXPECT_EQ(db.Record(2).number, 2);
  const std::string data = Read("ZENTAR.DAT");
  WriteBackAll(db);  // what the program does at its end
  EXPECT_EQ(Read("ZENTAR.DAT"), data);
  StoreClose(db, 2, PackDate(6, 1, 1994), 20);
  WriteBackPrices(db, 2);  // a prices-only write, which must carry the number
  reports.clear();
  ASSERT_TRUE(Reload());
  EXPECT_TRUE(reports.empty()) << reports[0];
  EXPECT_EQ(db.Record(2).number, 2);
}

TEST_F(DbFaults, FailedWriteOfTheLoadNamesWhatWasWritten) {
  ASSERT_TRUE(LoadDatabase(db, false));
  InsertSecurity(db, "A", kTypeShare);
  db.catalogue.sectors.push_back("Banken");  // no sector block to write at the next load
  WriteSectorBlock(db);
  CloseDatabase(db);
  std::filesystem::remove("ZENTASK.001");
  std::string index = Read("ZENTAR.IDX");
  Write("ZENTAR.IDX", index.substr(0, index.size() - 6));  // an index without the group pointer
  PrepareDatabase(db);
  g_fault_plan.fail_at = g_fault_plan.changes + 1;
  EXPECT_THROW(LoadDatabase(db, false), ProgramExit);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), "IO-Fehler 5: Schreiben der Gruppen");
}

}  // namespace
}  // namespace zentar
