// Memory shortage: series are released, changed ones written first, the working security
// keeps its series; with nothing left to release the program is told to end.
#include "db/memory.h"

#include <gtest/gtest.h>

#include "db/updates.h"
#include "db_test_support.h"

namespace zentar {
namespace {

using testing::DbTest;

TEST_F(DbTest, ShortageReleasesSeriesButNotTheWorkingSecurity) {
  ASSERT_TRUE(LoadDatabase(db, false));
  for (const char* n : {"A", "B", "C"}) InsertSecurity(db, n, kTypeShare);
  for (int i = 1; i <= 3; ++i) {
    StoreClose(db, i, PackDate(3, 1, 1994), 10 + i);
    WriteBackPrices(db, i);
    LoadPrices(db, i);
  }
  StoreClose(db, 2, PackDate(4, 1, 1994), 20);  // B changed in memory
  db.working_security = 3;
  MemoryShortage shortage{&db};
  EXPECT_TRUE(ReleaseMemory(shortage));  // first pass: A, unchanged
  EXPECT_FALSE(db.Record(1).series_loaded);
  EXPECT_TRUE(db.Record(2).series_loaded);
  EXPECT_TRUE(ReleaseMemory(shortage));  // second pass: B is written and released
  EXPECT_FALSE(db.Record(2).series_loaded);
  EXPECT_FALSE(db.Record(2).modified);
  EXPECT_TRUE(db.Record(3).series_loaded);  // the working security keeps its series
  EXPECT_FALSE(ReleaseMemory(shortage));    // nothing left
  ASSERT_TRUE(Reload());
  ASSERT_TRUE(LoadPrices(db, 2));
  EXPECT_EQ(db.Record(2).closes.size(), 2u);  // the change reached the file
}

TEST_F(DbTest, ExhaustedMemoryEndsThroughTheHandler) {
  ASSERT_TRUE(LoadDatabase(db, false));
  int told = 0;
  MemoryShortage shortage{&db, [&] { ++told; }};
  InstallMemoryShortageHandler(&shortage);
  EXPECT_THROW(std::get_new_handler()(), std::bad_alloc);
  EXPECT_EQ(told, 1);
  InstallMemoryShortageHandler(nullptr);
}

}  // namespace
}  // namespace zentar
