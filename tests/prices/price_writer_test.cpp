// Writing price files: price texts with fractions, file dates, line layouts, and whole files
// of the demo series, which never leave half a file or a temporary behind.
#include "prices/price_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calendar/texts.h"
#include "db/db_test_support.h"
#include "test_paths.h"

namespace zentar {
namespace {

// The code here checks the price writer from the smallest piece to the largest. Tables of inputs
// and expected strings cover a single price, a date, a file name and one line. A fixture then
// builds the demo database in the current directory and writes whole files from it, which are
// compared byte for byte or against the source series. Directory listings taken before a write
// show afterwards whether anything was left behind. The format f is shared by the steps within a
// test, so a later call sees the changes made for an earlier one.
struct PriceTextCase {
  long value;
  int factor;
  SecurityType type;
  int width, large_decimals, decimals, fractions;
  const char* text;
};

TEST(PriceText, FractionsAndDecimals) {
  // A value is the price times its factor: 12375 with factor 100 is 123.75, shown as 123 3/4.
  // Coarser factors hold only an approximation, so 1237 with factor 10 (123.7) must also give 3/4,
  // and .9 stands for 7/8 (.875).
  const PriceTextCase cases[] = {
      // eighths from tenths (factor 10) and 64ths from hundredths (100) or thousandths (1000)
      {12375, 100, kTypeShare, 0, 2, 2, 2, "123 3/4"},
      {1237, 10, kTypeShare, 0, 2, 2, 2, "123 3/4"},
      {1232, 10, kTypeShare, 0, 2, 2, 2, "123 1/4"},
      {1231, 10, kTypeShare, 0, 2, 2, 2, "123 1/8"},
      {1235, 10, kTypeShare, 0, 2, 2, 2, "123 1/2"},
      {1239, 10, kTypeShare, 0, 2, 2, 2, "123 7/8"},
      {1230, 10, kTypeShare, 8, 2, 2, 2, "     123"},
      {12303, 100, kTypeShare, 0, 2, 2, 2, "123 1/32"},
      {4520, 100, kTypeShare, 0, 2, 2, 2, "45 13/64"},
      {12320, 100, kTypeShare, 0, 2, 2, 2, "123.20"},  // 13/64 above 100: decimals
      {12310, 100, kTypeShare, 0, 2, 2, 2, "123.10"},  // no 64th fits
      {12375, 1000, kTypeShare, 0, 3, 3, 2, "12 3/8"},
      {12375, 100, kTypeShare, 8, 2, 2, 2, " 123 3/4"},
      // bonds in percent: factor 1000 gives tenths of a percent, 10000 hundredths
      {1015, 1000, kTypeBond, 0, 2, 2, 2, "101 1/2"},
      {10075, 10000, kTypeBond, 0, 2, 2, 2, "100 3/4"},
      {10150, 10000, kTypeBond, 0, 2, 2, 0, "101.50"},
      // currencies and FRAC below 2 never get fractions
      {12375, 100, kTypeCurrency, 0, 2, 2, 2, "123.75"},
      {12375, 100, kTypeShare, 0, 2, 2, 1, "123.75"},
      // large values and widths
      {1234, 1, kTypeShare, 8, 0, 0, 0, "    1234"},
      {12345, 10, kTypeShare, 0, 1, 2, 0, "1234.5"},
      {15000, 100, kTypeShare, 0, 3, 3, 0, "150.00"},  // above 99.4: 2 decimals
      {5000, 1000, kTypeShare, 0, 3, 3, 0, "5.000"},
      {65535, 1, kTypeShare, 0, 0, 0, 2, "65535"},
  };
  for (const PriceTextCase& c : cases)
    EXPECT_EQ(
        PriceText(c.value, c.factor, c.type, c.width, c.large_decimals, c.decimals, c.fractions),
        c.text)
        << c.value << " factor " << c.factor << " type " << int(c.type);
}

// Order 1 puts the day first, 2 the month and 3 the year; delimiter 0 runs the digits together.
// The rows with orders 2 and 3 expect a two-digit year even where four digits are asked for.
TEST(PriceFileDate, OrderDelimiterAndYear) {
  struct Case {
    int day, month, year, order, delimiter, year_digits;
    const char* text;
  } const cases[] = {
      {14, 12, 1998, 1, 1, 2, "14.12.98"}, {14, 12, 1998, 1, 1, 4, "14.12.1998"},
      {14, 12, 1998, 2, 2, 4, "12/14/98"}, {14, 12, 1998, 3, 3, 4, "98-12-14"},
      {14, 12, 1998, 1, 0, 2, "141298"},   {3, 1, 2005, 1, 1, 2, "03.01.05"},
      {3, 1, 2005, 3, 0, 2, "050103"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        PriceFileDateText(PackDate(c.day, c.month, c.year), c.order, c.delimiter, c.year_digits),
        c.text);
  PriceFileFormat f;
  EXPECT_EQ(DayPriceFileName(PackDate(14, 12, 1998), f, 2), "14-12-98.KRS");
  // Without a delimiter the name loses its dashes too, and the extension comes from the mask.
  f.date_delimiter = 0;
  f.mask = "*.TXT";
  EXPECT_EQ(DayPriceFileName(PackDate(14, 12, 1998), f, 2), "141298.TXT");
  // A mask without a usable extension, whether it has no dot or only a wildcard after it, falls
  // back to .KRS.
  EXPECT_EQ(PriceFileExtension("KURSE"), ".KRS");
  EXPECT_EQ(PriceFileExtension("*.*"), ".KRS");
}

TEST(PriceFileLine, Layouts) {
  SecurityRecord r;
  r.price_factor = 100;
  ExtendedPriceEntry e{PackDate(14, 12, 1998), 12000, 12500, 11900, 150000};
  // The 5 is the width of the name column: form 2 pads "IBM" to five characters, while form 0
  // writes it unpadded.
  PriceLineData with{PackDate(14, 12, 1998), 12375, &e, "IBM", 5};
  PriceLineData without = with;
  without.extended = nullptr;
  PriceFileFormat f;
  // Volumes are divided by this, so 150000 appears as 150.
  f.volume_factor = 1000;
  struct Case {
    int line_form;
    const PriceLineData* data;
    const char* fields;
    const char* text;
  } const cases[] = {
      {1, &with, "DCOHLV", "14.12.98,123.75,120.00,125.00,119.00,150"},
      {1, &without, "DCOHLV", "14.12.98,123.75,,,,"},
      {0, &with, "SCZX", "IBM  123.75  0"},  // unknown letters are left out
      {0, &without, "SOC", "IBM    123.75"},
      {2, &with, "SCDZ", "IBM      123.75  14.12.98         0"},
      {2, &without, "DOIC", "14.12.98                        123.75"},
      {2, &with, "V", "     150"},
  };
  for (const Case& c : cases) {
    f.line_form = c.line_form;
    EXPECT_EQ(PriceFileLine(r, *c.data, c.fields, f, 2), c.text) << c.fields;
  }
  // closes: 0 decimals with factor 1, 3 with 1000; bonds in percent
  f.line_form = 0;
  r.price_factor = 1;
  // Only "C" is requested, so the zero date and the empty name never reach the text.
  EXPECT_EQ(PriceFileLine(r, {0, 1500, nullptr, "", 0}, "C", f, 2), "1500");
  r.price_factor = 1000;
  EXPECT_EQ(PriceFileLine(r, {0, 5000, nullptr, "", 0}, "C", f, 2), "5.000");
  r.price_factor = 10000;
  r.type = kTypeBond;
  EXPECT_EQ(PriceFileLine(r, {0, 10150, nullptr, "", 0}, "C", f, 2), "101.50");
}

class PriceFiles : public testing::DbTest {
 protected:
  // The tool must fill the current directory before LoadDatabase reads it. A failed ASSERT here
  // keeps the test body from running, so no test works on a half-built database.
  void SetUp() override {
    DbTest::SetUp();
    std::string command = ZENTAR_DEMO_TOOL " . " ZENTAR_DEMO_PRICES "/*.csv >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(LoadDatabase(db, false));
    // Pins the fixed position kIbm to the security it is meant to be.
    ASSERT_EQ(db.Record(kIbm).name, "IBM");
  }
  std::vector<int> All() const {
    std::vector<int> all;
    // Securities are numbered from 1, so Count() itself is a valid position.
    for (int i = 1; i <= db.Count(); ++i) all.push_back(i);
    return all;
  }
  // The names in the current directory.
  static std::vector<std::string> Listing(const std::string& dir = ".") {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, and the listings are compared as whole vectors.
    std::sort(names.begin(), names.end());
    return names;
  }
  static constexpr int kIbm = 3;
  PriceFileFormat f;
};

TEST_F(PriceFiles, SecurityFileHoldsTheSourceSeries) {
  std::vector<std::string> names = Listing();
  ASSERT_TRUE(WriteSecurityPriceFile(db, kIbm, "IBM.KRS", f, false));
  std::istringstream file(Read("IBM.KRS"));
  std::ifstream csv(ZENTAR_DEMO_PRICES "/ibm-1991-2000.csv");
  std::string line, source;
  ASSERT_TRUE(std::getline(file, line));
  // getline removes only the "\n", so the "\r" of each line ending stays in the text.
  EXPECT_EQ(line, "IBM\r");
  std::getline(csv, source);  // the heading
  int lines = 0;
  double factor = db.Record(kIbm).price_factor;
  while (std::getline(csv, source)) {
    ASSERT_TRUE(std::getline(file, line)) << source;
    // 1991-01-02,,,,27.86,  against  02.01.91     27.86
    std::string date = source.substr(8, 2) + "." + source.substr(5, 2) + "." + source.substr(2, 2);
    // Each source line ends in a comma. Searching back from the second-last character skips it and
    // finds the comma before the close; stod then stops at the trailing one.
    double close = std::stod(source.substr(source.rfind(',', source.size() - 2) + 1));
    ASSERT_EQ(line.substr(0, 8), date) << line;
    // The stored price is rounded to whole steps of 1/factor, so it may be off by half a step;
    // with factor 100 that is 0.005.
    EXPECT_NEAR(std::stod(line.substr(8)), close, 0.5 / factor + 1e-9) << line;
    EXPECT_EQ(line.size(), 8 + 2 + 8 + 1u) << line;  // aligned: 8 wide, and "\r"
    ++lines;
  }
  EXPECT_EQ(lines, 2527);
  ASSERT_TRUE(std::getline(file, line));
  EXPECT_EQ(line, "\r");  // the empty last line
  EXPECT_FALSE(std::getline(file, line));
  names.push_back("IBM.KRS");  // and nothing else
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Listing(), names);
}

TEST_F(PriceFiles, DayFileOfATradingDay) {
  PackedDate day = PackDate(14, 12, 1998);
  int lines = 0;
  ASSERT_TRUE(WriteDayPriceFile(db, day, All(), "14-12-98.KRS", f, false, false, 2, &lines));
  // All securities were passed, but just those with a price on that day get a line; the heading
  // and the closing empty line aren't counted.
  EXPECT_EQ(lines, 2);
  const std::string expected =
      "Datum 14.12.98\r\n"
      "IBM               80.95\r\n"
      "US-DOLLAR/CHF      1.33\r\n"
      "\r\n";
  EXPECT_EQ(Read("14-12-98.KRS"), expected);
  // appended a second time, with the extended values of the currency and commas
  f.line_form = 1;
  f.date_fields = "SCOHL";
  f.date_first = false;
  // The first flag after the format asks for appending: the earlier block must stay unchanged in
  // front of the new one.
  ASSERT_TRUE(WriteDayPriceFile(db, day, {6}, "14-12-98.KRS", f, true, false, 2, &lines));
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(Read("14-12-98.KRS"), expected + "US-DOLLAR/CHF,1.33,1.33,1.34,1.32\r\n\r\n");
}

TEST_F(PriceFiles, DayWithoutPricesMakesNoFile) {
  const std::vector<std::string> before = Listing();
  PackedDate sunday = PackDate(13, 12, 1998);
  // Starts at -1 so that the 0 below proves the call set it.
  int lines = -1;
  // Having nothing to write counts as success, even though no file appears.
  ASSERT_TRUE(WriteDayPriceFile(db, sunday, All(), "13-12-98.KRS", f, true, false, 2, &lines));
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(Listing(), before);
  // appending nothing leaves a file written before as it was
  Write("13-12-98.KRS", "Datum 13.12.98\r\nX  1.00\r\n\r\n");
  ASSERT_TRUE(WriteDayPriceFile(db, sunday, All(), "13-12-98.KRS", f, true, false, 2, &lines));
  EXPECT_EQ(Read("13-12-98.KRS"), "Datum 13.12.98\r\nX  1.00\r\n\r\n");
  EXPECT_EQ(Listing().size(), before.size() + 1);
}

TEST_F(PriceFiles, FailedWritesLeaveNothing) {
  const std::vector<std::string> before = Listing();
  PackedDate day = PackDate(14, 12, 1998);
  // The directory "fehlt" doesn't exist, and the listing below shows that it isn't created either.
  EXPECT_FALSE(WriteSecurityPriceFile(db, kIbm, "fehlt/IBM.KRS", f, false));
  EXPECT_FALSE(WriteDayPriceFile(db, day, All(), "fehlt/14-12-98.KRS", f, true));
  EXPECT_EQ(Listing(), before);

  // a device is never replaced, nor a temporary left next to it
  const std::vector<std::string> dev = Listing("/dev");
  // Linux lets /dev/full be opened but fails writes to it with "no space left".
  EXPECT_FALSE(WriteSecurityPriceFile(db, kIbm, "/dev/full", f, false));
  EXPECT_FALSE(WriteDayPriceFile(db, day, All(), "/dev/full", f, true));
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(Listing("/dev"), dev);

  // the disk runs full halfway through (a file-size limit): the old file stays whole
  Write("IBM.KRS", "IBM\r\n02.01.91     27.86\r\n\r\n");
  Write("14-12-98.KRS", "Datum 14.12.98\r\n\r\n");
  const std::vector<std::string> with_files = Listing();
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with an
  // error the writer can report.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  // Lowering just the soft limit allows it to be raised again without privileges. The IBM series
  // needs about 2527 * 20 = 50540 bytes, far more than 4096.
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  bool security_written = WriteSecurityPriceFile(db, kIbm, "IBM.KRS", f, false);
  // Names are padded to 13 and set two blanks apart, so 200 of them take about 3000 bytes, and the
  // day's two lines together exceed 4096.
  f.date_fields = std::string(200, 'S');  // lines longer than the limit
  bool day_written = WriteDayPriceFile(db, day, All(), "14-12-98.KRS", f, true);
  // The limit and the handler are restored before the results are checked, so that test output and
  // later writes aren't cut off.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(security_written);
  EXPECT_FALSE(day_written);
  EXPECT_EQ(Read("IBM.KRS"), "IBM\r\n02.01.91     27.86\r\n\r\n");
  EXPECT_EQ(Read("14-12-98.KRS"), "Datum 14.12.98\r\n\r\n");
  EXPECT_EQ(Listing(), with_files);
}

}  // namespace
}  // namespace zentar
