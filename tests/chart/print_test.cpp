// Printing a chart: the byte layout of the three printer kinds (edge cases of the sequences,
// the rows and bands), a demo chart printed and read back equal to the screen, outputs that
// fail, Esc, and Ctrl-D on a chart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/chart_fixture.h"
#include "chart/chart_print.h"
#include "platform/dos_files.h"
#include "prn_raster.h"
#include "temp_dir.h"
#include "test_support.h"

namespace zentar {
namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// A blank screen of the driver's size with a few dots.
GraphicsSurface BlankScreen(int driver) {
  GraphicsSurface s;
  EXPECT_EQ(StartGraphics(s, driver), kGraphicsOk);
  return s;
}

class Print : public testing::InTempDir {
 protected:
  void TearDown() override {
    SetPrinterDevices({"/dev/usb/lp0", "/dev/lp0", "/dev/usb/lp1", "/dev/lp1"});
    InTempDir::TearDown();
  }
  // Prints the surface to the file OUT and returns the bytes.
  std::vector<uint8_t> PrintToFile(const GraphicsSurface& s, PrintSettings p, bool* ok = nullptr) {
    p.name = "OUT";
    bool result = PrintChart(f.ui, s, p);
    if (ok) *ok = result;
    return ReadAll("OUT");
  }
  testing::UiFixture f;
};

TEST_F(Print, EpsonWithEmptySequencesSendsCountsImageAndLineEndsOnly) {
  GraphicsSurface s = BlankScreen(kAutomaticDriver);  // 640 x 480
  PutPixel(s, 0, 0, 15);                              // band 0, column 0, top pin
  PutPixel(s, 639, 479, 15);                          // band 59, last column, bottom pin
  bool ok = false;
  std::vector<uint8_t> out = PrintToFile(s, PrintSettings{}, &ok);
  EXPECT_TRUE(ok);
  const std::size_t band = 2 + 640 + 2;
  ASSERT_EQ(out.size(), 60 * band);  // 480 rows in bands of 8
  for (std::size_t b = 0; b < 60; ++b) {
    const uint8_t* p = &out[b * band];
    EXPECT_EQ(p[0], 640 % 256) << b;
    EXPECT_EQ(p[1], 640 / 256) << b;
    EXPECT_EQ(p[band - 2], '\r') << b;
    EXPECT_EQ(p[band - 1], '\n') << b;
  }
  EXPECT_EQ(out[2], 0x80);
  EXPECT_EQ(out[59 * band + 2 + 639], 0x01);
  EXPECT_EQ(f.display.tones, (std::vector<std::pair<int, int>>{{440, 150}}));
}

TEST_F(Print, SequencesAroundTheImageAndTheModeOfTheWidth) {
  PrintSettings p;
  p.sequences[kPrn640] = {27, '*', 4};
  p.sequences[kPrn800] = {27, '*', 6};
  p.sequences[kPrnabg] = {27, '3', 24};
  p.sequences[kPrnabn] = {27, '2'};
  struct Case {
    int driver;
    std::vector<uint8_t> mode;
    int columns;
  } cases[] = {{kAutomaticDriver, {27, '*', 4}, 640}, {23, {27, '*', 6}, 800}};
  for (const Case& c : cases) {
    std::remove("OUT");
    GraphicsSurface s = BlankScreen(c.driver);
    std::vector<uint8_t> out = PrintToFile(s, p);
    ASSERT_GT(out.size(), 8u);
    std::vector<uint8_t> head(out.begin(), out.begin() + 8);
    std::vector<uint8_t> want = {27, '3', 24};
    want.insert(want.end(), c.mode.begin(), c.mode.end());
    want.push_back(static_cast<uint8_t>(c.columns % 256));
    want.push_back(static_cast<uint8_t>(c.columns / 256));
    EXPECT_EQ(head, want) << c.columns;
    EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()),
              (std::vector<uint8_t>{'\r', '\n', 27, '2'}))
        << c.columns;
  }
}

TEST_F(Print, DeskjetGives480RowsOf80Bytes) {
  GraphicsSurface s = BlankScreen(kAutomaticDriver);
  PutPixel(s, 9, 1, 15);  // row 1, second byte, bit 6
  PrintSettings p;
  p.type = kHpDeskjet;
  std::vector<uint8_t> out = PrintToFile(s, p);
  std::string head = "\x1b*t100R\x1b*r0A", row = "\x1b*b80W", tail = "\x1b*rB";
  ASSERT_EQ(out.size(), head.size() + 480 * (row.size() + 80) + tail.size());
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(head.size())),
            Bytes(head));
  for (std::size_t y = 0; y < 480; ++y) {
    auto at = out.begin() + static_cast<long>(head.size() + y * (row.size() + 80));
    ASSERT_EQ(std::vector<uint8_t>(at, at + static_cast<long>(row.size())), Bytes(row)) << y;
  }
  EXPECT_EQ(out[head.size() + 1 * (row.size() + 80) + row.size() + 1], 0x40);
  EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), Bytes(tail));
  // above 800 pixels: 150 dpi
  std::remove("OUT");
  GraphicsSurface wide = BlankScreen(24);  // 1024 x 768
  out = PrintToFile(wide, p);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 7), Bytes("\x1b*t150R"));
}

TEST_F(Print, Epson640x350Gives44BandsTheLastHalfBackground) {
  GraphicsSurface s = BlankScreen(3);  // EGA: 640 x 350
  ASSERT_EQ(MaxY(s), 349);
  for (int x = 0; x < 640; ++x) PutPixel(s, x, 349, 15);  // the last row of the screen
  for (uint8_t type : {kEpson9Pin, kEpson24Pin}) {
    std::remove("OUT");
    PrintSettings p;
    p.type = type;
    std::vector<uint8_t> out = PrintToFile(s, p);
    std::size_t per = type == kEpson24Pin ? 3 : 1, band = 2 + 640 * per + 2;
    ASSERT_EQ(out.size(), 44 * band);
    // band 43: rows 344..351; row 349 is the sixth, rows 350 and 351 are beyond the screen
    const uint8_t* last = &out[43 * band + 2];
    if (type == kEpson9Pin) {
      EXPECT_EQ(last[0], 0x04);
    } else {
      EXPECT_EQ(last[0], 0x00);  // sixth row: the last pin of byte 2 and two of byte 3
      EXPECT_EQ(last[1], 0x01);
      EXPECT_EQ(last[2], 0xC0);
    }
  }
}

TEST_F(Print, Epson24PinRepeatsEveryRowOnThreePins) {
  GraphicsSurface s = BlankScreen(kAutomaticDriver);
  const uint8_t want[8][3] = {{0xE0, 0, 0}, {0x1C, 0, 0},    {0x03, 0x80, 0}, {0, 0x70, 0},
                              {0, 0x0E, 0}, {0, 0x01, 0xC0}, {0, 0, 0x38},    {0, 0, 0x07}};
  for (int row = 0; row < 8; ++row) PutPixel(s, row, row, 15);  // column r: row r only
  PrintSettings p;
  p.type = kEpson24Pin;
  std::vector<uint8_t> out = PrintToFile(s, p);
  for (int row = 0; row < 8; ++row)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(out[2 + 3 * static_cast<std::size_t>(row) + static_cast<std::size_t>(k)],
                want[row][k])
          << row << " " << k;
}

TEST_F(Print, Lpt4IsAFileNameAndPrnGoesToThePrinterDevice) {
  GraphicsSurface s = BlankScreen(kAutomaticDriver);
  PrintSettings p;
  p.name = "LPT4";
  EXPECT_TRUE(PrintChart(f.ui, s, p));
  EXPECT_EQ(ReadAll("LPT4").size(), 60u * (2 + 640 + 2));
  EXPECT_EQ(PrinterPortOf("lpt2"), 1);
  EXPECT_EQ(PrinterPortOf("PRN"), 0);
  EXPECT_EQ(PrinterPortOf("LPT4"), -1);
  EXPECT_EQ(PrinterPortOf("LPT"), -1);
  // the port's device: a stand-in file; a second print is appended
  SetPrinterDevices({"missing-device", "PRINTER"}, 2);
  std::ofstream("PRINTER").close();
  p.name = "LPT3";
  EXPECT_TRUE(PrintChart(f.ui, s, p));
  EXPECT_TRUE(PrintChart(f.ui, s, p));
  EXPECT_EQ(ReadAll("PRINTER").size(), 2 * 60u * (2 + 640 + 2));
  SetPrinterDevices({"/dev/usb/lp2", "/dev/lp2"}, 2);
}

TEST_F(Print, OutputsThatFailSoundTheLowToneAndReportFailure) {
  GraphicsSurface s = BlankScreen(kAutomaticDriver);
  std::filesystem::create_directory("DIR");
  struct Case {
    const char* what;
    std::string prnnam;
    std::vector<std::string> devices;  // of PRN
  } cases[] = {
      {"no printer device", "PRN", {"no-such-device"}},
      {"a device that cannot be written", "PRN", {"DIR"}},
      {"a device that is full", "PRN", {"/dev/full"}},
      {"a file that cannot be opened", "DIR", {}},
      {"a full disk", "/dev/full", {}},
      {"a file in a directory that does not exist", "NOWHERE/OUT", {}},
  };
  for (const Case& c : cases) {
    testing::UiFixture u;
    SetPrinterDevices(c.devices);
    PrintSettings p;
    p.name = c.prnnam;
    EXPECT_FALSE(PrintChart(u.ui, s, p)) << c.what;
    EXPECT_EQ(u.display.tones, (std::vector<std::pair<int, int>>{{150, 500}, {440, 150}}))
        << c.what;
  }
}

TEST_F(Print, EscStopsAfterTheBandAndTheClosingSequenceFollows) {
  GraphicsSurface s = BlankScreen(kAutomaticDriver);
  for (uint8_t type : {kEpson9Pin, kHpDeskjet}) {
    std::remove("OUT");
    testing::UiFixture u;
    u.keys.AddTypedAhead(InputEvent::Char(key::kEsc));
    PrintSettings p;
    p.type = type;
    p.name = "OUT";
    p.sequences[kPrnabn] = {27, '2'};
    EXPECT_FALSE(PrintChart(u.ui, s, p));
    std::vector<uint8_t> out = ReadAll("OUT");
    std::size_t one = type == kHpDeskjet ? 12 + 6 + 80 + 4 : 2 + 640 + 2;
    EXPECT_EQ(out.size(), one + 2) << int(type);  // one row or band, then the closing bytes
    EXPECT_EQ(out.back(), '2');
    EXPECT_EQ(u.display.tones.back().first, 440);
  }
}

}  // namespace
}  // namespace zentar

namespace zentar {
namespace {

// A demo chart printed by each printer kind and read back: every pixel that is not the
// background a dot, nothing else.
TEST_F(Chart, PrintedDemoChartReadsBackAsTheScreen) {
  for (int mode : {kAutomaticDriver, 3}) {  // 640 x 480 and 640 x 350
    driver = mode;
    ASSERT_TRUE(Draw({1}, PackDate(1, 7, 1991), PackDate(30, 12, 1998)));
    const GraphicsSurface& s = Charts().surface;
    for (uint8_t type : {kEpson9Pin, kHpDeskjet, kEpson24Pin}) {
      std::remove("OUT");
      testing::UiFixture f;
      PrintSettings p;
      p.type = type;
      p.name = "OUT";
      p.sequences[kPrn640] = {27, '*', 4};
      p.sequences[kPrnabg] = {27, '3', 24};
      p.sequences[kPrnabn] = {27, '2'};
      ASSERT_TRUE(PrintChart(f.ui, s, p));
      RasterSettings r{type, p.sequences};
      std::vector<DotImage> images;
      std::string error;
      ASSERT_TRUE(DecodePrinterFile(ReadAll("OUT"), r, images, error)) << error;
      ASSERT_EQ(images.size(), 1u);
      const DotImage& img = images[0];
      ASSERT_EQ(img.width, 640);
      ASSERT_EQ(img.height, type == kHpDeskjet ? MaxY(s) + 1 : (MaxY(s) / 8 + 1) * 8);
      int differ = 0, dots = 0;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          bool want = y <= MaxY(s) && GetPixel(s, x, y) != ConfigSettings.Byte(kBackgr);
          differ += img.At(x, y) != want;
          dots += want;
        }
      EXPECT_EQ(differ, 0) << "mode " << mode << " type " << int(type);
      EXPECT_GT(dots, 5000);
    }
  }
}

// Ctrl-D on a chart whose printer is not there: the low tone, and the chart stays for the
// next keys.
TEST_F(Chart, CtrlDWithoutAPrinterKeepsTheChart) {
  ASSERT_TRUE(Draw({3}, PackDate(1, 6, 2000), PackDate(29, 12, 2000)));
  SetPrinterDevices({"no-such-device"});
  testing::UiFixture f;
  f.keys.Add(InputEvent::Char(4));          // Ctrl-D
  f.keys.Add(InputEvent::Ext(key::kLeft));  // the cursor still works
  f.keys.Add(InputEvent::Char(key::kEsc));
  f.keys.Add(InputEvent::Char(key::kEsc));
  KeyPress k = ChartKeys(f.ui, view);
  SetPrinterDevices({"/dev/usb/lp0", "/dev/lp0", "/dev/usb/lp1", "/dev/lp1"});
  EXPECT_EQ(k.ch, key::kEsc);
  EXPECT_EQ(f.display.tones, (std::vector<std::pair<int, int>>{{150, 500}, {440, 150}}));
  EXPECT_FALSE(f.display.images.empty());  // the cursor was drawn on the chart
  // and printing to a file from the chart works
  ConfigSettings.text[kPrnnam] = "CHART.PRN";
  testing::UiFixture g;
  g.keys.Add(InputEvent::Char(4));
  g.keys.Add(InputEvent::Char(key::kEsc));
  ChartKeys(g.ui, view);
  EXPECT_EQ(ReadAll("CHART.PRN").size(), 60u * (2 + 640 + 2));
}

}  // namespace
}  // namespace zentar

namespace zentar {
namespace {

// The print run of a list: every entry alone, the dialogs for the first one only; a print
// that fails ends the run.
TEST_F(Chart, PrintRunPrintsEveryEntryAlone) {
  const std::size_t one = 60u * (2 + 640 + 2);
  struct Case {
    const char* prnnam;
    std::size_t charts;
    bool whole;
  } cases[] = {{"RUN.PRN", 3, true}, {"PRN", 1, false}};
  SetPrinterDevices({"no-such-device"});
  for (const Case& c : cases) {
    ConfigSettings.text[kPrnnam] = c.prnnam;
    ConfigSettings.number[kStapel] = 1;
    testing::UiFixture f;
    f.keys.Add(InputEvent::Char(key::kEnter));  // from
    f.keys.Add(InputEvent::Char(key::kEnter));  // to
    f.keys.Add(InputEvent::Char(key::kEnter));  // the options as they are
    std::vector<ChartEntry> entries = {{3, 1}, {4, 2}, {1, 3}};
    EXPECT_EQ(PrintRun(db, f.ui, entries), c.whole) << c.prnnam;
    ASSERT_EQ(f.display.images.size(), c.charts) << c.prnnam;
    EXPECT_TRUE(HasText(f.display.images[0], "IBM"));
    if (c.charts == 3) {
      EXPECT_TRUE(HasText(f.display.images[1], "MICROSOFT"));
      EXPECT_TRUE(HasText(f.display.images[2], "DAX"));
      std::ifstream in("RUN.PRN", std::ios::binary | std::ios::ate);
      EXPECT_EQ(static_cast<std::size_t>(in.tellg()), 3 * one);
    }
    EXPECT_EQ(ConfigSettings.Byte(kStapel), 1);  // stacked display back as it was
    EXPECT_FALSE(f.display.showing_image);
  }
  SetPrinterDevices({"/dev/usb/lp0", "/dev/lp0", "/dev/usb/lp1", "/dev/lp1"});
}

}  // namespace
}  // namespace zentar
