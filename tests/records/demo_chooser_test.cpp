// The demo directory as a newcomer meets it: real securities in the chooser.
#include <gtest/gtest.h>

#include <cstdlib>

#include "db/db_test_support.h"
#include "records/selection.h"
#include "test_paths.h"
#include "test_support.h"

namespace zentar {
namespace {

class DemoChooser : public testing::DbTest {};

TEST_F(DemoChooser, RealSecuritiesAreListed) {
  std::string command = ZENTAR_DEMO_TOOL " . " ZENTAR_DEMO_PRICES "/*.csv";
  ASSERT_EQ(std::system(command.c_str()), 0);
  answer = false;  // nothing may need creating
  ASSERT_TRUE(LoadDatabase(db, false));
  ASSERT_EQ(db.Count(), 6);
  testing::UiFixture f;
  f.display.keep_history = true;
  f.keys.Add(InputEvent::Char(27));
  int current = 1;
  ChooseSecurity(db, f.ui, current, {});
  for (const char* name : {"DAX", "FTSE 100", "IBM", "MICROSOFT", "SBI", "US-DOLLAR/CHF"})
    EXPECT_TRUE(f.WasShown(name)) << name;
  ASSERT_TRUE(LoadPrices(db, 3));  // IBM, 2527 closes from 2.1.1991
  EXPECT_EQ(db.Record(3).name, "IBM");
  EXPECT_EQ(db.Record(3).closes.size(), 2527u);
  EXPECT_EQ(db.Record(3).closes.front().date, PackDate(2, 1, 1991));
}

}  // namespace
}  // namespace zentar
