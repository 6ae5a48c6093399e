// The whole way of a real price page into the database: the page text broadcast as a T42
// stream, received by the simulated card, acquired into a page file with a control file as a
// user writes it, parsed, and stored. Every value a person reads off the page (the expected
// values of the test pages) must arrive as the close of its day.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calendar/texts.h"
#include "config/config.h"
#include "db/db_test_support.h"
#include "db/identifiers.h"
#include "db/updates.h"
#include "prices/price_files.h"
#include "prices/price_writer.h"
#include "teletext/acquisition.h"
#include "teletext/control_file.h"
#include "teletext/price_capture.h"
#include "teletext/teletext_port.h"
#include "test_paths.h"

namespace zentar {
namespace {

// The checkout, found from the demo prices it holds.
const std::filesystem::path kRepository =
    std::filesystem::path(ZENTAR_DEMO_PRICES).parent_path().parent_path();

class CaptureChain : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    ASSERT_TRUE(LoadDatabase(db, false));
  }

  struct Expected {
    std::string identifier;
    double price;
    PackedDate date;
  };

  // The page through broadcast, card, acquisition and parser; the expected closes.
  std::vector<Expected> Capture(const std::filesystem::path& json) {
    std::string command = "python3 '" +
                          (kRepository / "tests/teletext/expected_values.py").string() + "' '" +
                          json.string() + "' PAGE.VT EXPECTED.TSV";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<Expected> expected;
    std::ifstream table("EXPECTED.TSV", std::ios::binary);
    std::string line;
    while (std::getline(table, line)) {
      std::stringstream fields(line);
      std::string id, price, date;
      std::getline(fields, id, '\t');
      std::getline(fields, price, '\t');
      std::getline(fields, date, '\t');
      expected.push_back({id, std::stod(price), PackedDateFromText(date)});
    }
    if (expected.empty()) return expected;
    // the evening of the trading day the prices belong to
    CalendarDate day = UnpackDate(expected[0].date);
    FixToday({day.year + 1900, day.month, day.day, 19, 0, 0, 0});
    for (const Expected& e : expected)
      if (!FindIdentifier(db, e.identifier).found) InsertSecurity(db, e.identifier, kTypeShare);

    std::string page = json.string();
    page.replace(page.size() - 5, 5, ".txt");
    std::string send = ZENTAR_VTSEND_TOOL " '";
    send.append(page).append("' -o PAGE.T42 >/dev/null");
    EXPECT_EQ(std::system(send.c_str()), 0);
    ResetConfig(ConfigSettings);
    CheckInputDirectory(ConfigSettings, [](std::string_view) {});
    ConfigSettings.text[kVtquel] = "PAGE.T42";
    ConfigSettings.vtio_port = 0x300;
    FakeClock clock({day.year + 1900, day.month, day.day, 19, 0, 0, 0});
    TeletextPort port;
    std::string message;
    EXPECT_TRUE(OpenTeletextPort(ConfigSettings, clock, port, message)) << message;
    DecoderDriver driver(*port.port, clock);
    driver.SetBusDelayLoops(0);
    driver.StartRun(0x300, false, false, 0, 3);
    EXPECT_TRUE(driver.InitDecoder());

    std::FILE* control = std::fopen("PAGE.VT", "rb");
    Acquisition a;
    a.driver = &driver;
    a.clock = &clock;
    a.control_file = control;
    StatusSlots slots;
    EXPECT_TRUE(ParseControlFile(control, "PAGE.VT", a.table, slots, nullptr));
    BeginAcquisition(a);
    for (const PageEntry& e : a.table) QueuePageRequest(a, e.page, false);
    bool done = false;
    for (int t = 0; t < 6000 && !done; ++t) {
      AcquisitionStep(a, done);
      clock.SleepMs(100);
    }
    std::fclose(control);
    EXPECT_EQ(a.page_files.size(), 1u);

    WarningSwitches switches;
    PriceCapture c;
    c.db = &db;
    c.switches = &switches;
    c.teletext = true;
    c.hooks.report = [this](std::string_view m, int) { said += std::string(m); };
    c.settings = PriceTextSettingsFromConfig(ConfigSettings);
    for (const PageFileRecord& r : a.page_files) {
      SetFormatFromPageFile(c.settings.layout, r.format);
      ReadPriceText(c, r.file_name);
      EXPECT_FALSE(c.date_failed) << r.file_name << said;
    }
    return expected;
  }

  double CloseOn(const std::string& identifier, PackedDate date, double& unit) {
    int i = FindIdentifier(db, identifier).owner;
    if (i <= 0 || !LoadPrices(db, i)) return 0;
    const SecurityRecord& r = db.Record(i);
    double v = 0;
    unit = r.price_factor ? 1.0 / r.price_factor : 1;
    for (const PriceEntry& p : r.closes)
      if (p.date == date) v = double(p.close) * unit;
    UnloadPrices(db, i);
    return v;
  }

  std::string said;
};

TEST_F(CaptureChain, ExpectedValuesOfRealPagesArriveAsCloses) {
  const auto dir = (kRepository / "../shared/testdata/teletext/pages").lexically_normal();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no teletext test pages in " << dir;
  int checked = 0;
  for (const char* name :
       {"ntv_213-01_2025-07-21.json", "ard_715-01_2026-01-20.json", "ard_711-01_2026-01-26.json"}) {
    said.clear();
    for (const Expected& e : Capture(dir / name)) {
      double unit = 1;
      double got = CloseOn(e.identifier, e.date, unit);
      EXPECT_NEAR(got, e.price, unit / 2 + 1e-9) << name << " " << e.identifier << "\n" << said;
      ++checked;
    }
  }
  EXPECT_GE(checked, 40);
}

}  // namespace
}  // namespace zentar

namespace zentar {
namespace {

// Per-date price files written from the real series of the demo data (several securities a
// file, one file a trading day) read into a database that knows the securities but not their
// prices: every close arrives, equal to the source within the price factor.
TEST_F(CaptureChain, DayFilesOfTheDemoSeriesReadBack) {
  std::filesystem::create_directory("demo");
  std::filesystem::create_directory("days");
  ASSERT_EQ(std::system(ZENTAR_DEMO_TOOL " demo " ZENTAR_DEMO_PRICES "/*.csv >/dev/null"), 0);
  const PackedDate from = PackDate(3, 3, 1997), to = PackDate(30, 4, 1997);
  struct Source {
    std::string name;
    SecurityType type;
    std::vector<PriceEntry> closes;
    uint16_t factor;
  };
  std::vector<Source> sources;
  {
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path("demo");
    Database demo;
    PrepareDatabase(demo);
    ResetConfig(ConfigSettings);
    ASSERT_TRUE(LoadDatabase(demo, false));
    PriceFileFormat f = PriceFileFormatFromConfig(ConfigSettings);
    std::vector<int> all;
    for (int i = 1; i <= demo.Count(); ++i) all.push_back(i);
    int files = 0;
    for (DayNumber d = DayNumberFromPackedDate(from); d <= DayNumberFromPackedDate(to); ++d) {
      PackedDate date = PackedDateFromDayNumber(d);
      int lines = 0;
      std::string path = "../days/" + DayPriceFileName(date, f, 2);
      WriteDayPriceFile(demo, date, all, path, f, false, false, 2, &lines);
      if (lines == 0) std::filesystem::remove(path);
      files += lines > 0;
    }
    EXPECT_GE(files, 40);
    for (int i = 1; i <= demo.Count(); ++i) {
      ASSERT_TRUE(LoadPrices(demo, i));
      const SecurityRecord& r = demo.Record(i);
      Source s{r.name, r.type, {}, r.price_factor};
      for (const PriceEntry& p : r.closes)
        if (p.date >= from && p.date <= to) s.closes.push_back(p);
      UnloadPrices(demo, i);
      if (!s.closes.empty()) sources.push_back(s);
    }
    CloseDatabase(demo);
    std::filesystem::current_path(here);
  }
  ASSERT_GE(sources.size(), 3u);
  FixToday({2026, 12, 14, 12, 0, 0, 0});
  for (const Source& s : sources) InsertSecurity(db, s.name, s.type);
  ResetConfig(ConfigSettings);
  ConfigSettings.text[kInput] = "days";
  CheckInputDirectory(ConfigSettings, [](std::string_view) {});
  ConfigSettings.number[kWarnb] = 0;  // the series are what they are
  // names with digits ("FTSE 100") need the symbol column, as the aligned files have it
  std::size_t longest = 0;
  for (const Source& s : sources) longest = std::max(longest, s.name.size());
  ConfigSettings.number[kBezsp1] = 1;
  ConfigSettings.number[kBezsp2] = static_cast<double>(longest);
  WarningSwitches switches;
  PriceCapture c;
  c.db = &db;
  c.switches = &switches;
  c.hooks.report = [this](std::string_view m, int) { said += std::string(m); };
  c.settings = PriceTextSettingsFromConfig(ConfigSettings);
  EXPECT_TRUE(ReadPriceText(c, "*.KRS"));
  for (const Source& s : sources) {
    int i = FindIdentifier(db, s.name).owner;
    ASSERT_GT(i, 0) << s.name;
    ASSERT_TRUE(LoadPrices(db, i));
    const SecurityRecord& r = db.Record(i);
    ASSERT_EQ(r.closes.size(), s.closes.size()) << s.name << said;
    for (std::size_t k = 0; k < s.closes.size(); ++k) {
      EXPECT_EQ(r.closes[k].date, s.closes[k].date) << s.name;
      double want = double(s.closes[k].close) / s.factor,
             got = double(r.closes[k].close) / r.price_factor;
      EXPECT_NEAR(got, want, 0.5 / r.price_factor + 0.005)
          << s.name << " " << DateText(s.closes[k].date);
    }
    UnloadPrices(db, i);
  }
}

}  // namespace
}  // namespace zentar
