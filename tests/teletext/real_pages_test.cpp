// Real teletext price pages on the way a capture run takes them: page texts through the
// broadcast tool into a T42 stream and a transport stream, received by the simulated card that
// the settings name (VTQUEL at VTIO), read through the driver and converted: the page text
// comes out again, umlauts included. And a broadcast file that is missing is a card without
// signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "config/config.h"
#include "platform/cp437.h"
#include "sim/carousel.h"
#include "teletext/acquisition.h"
#include "teletext/control_file.h"
#include "teletext/decoder_driver.h"
#include "teletext/teletext_port.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace zentar {
namespace {

class RealPages : public testing::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    ResetConfig(config_);
    config_.vtio_port = 0x300;
  }
  // Opens the card of the settings and starts a run on it.
  void Open(const std::string& broadcast) {
    config_.text[kVtquel] = broadcast;
    std::string message;
    ASSERT_TRUE(OpenTeletextPort(config_, clock_, port_, message)) << message;
    message_ = message;
    ASSERT_TRUE(port_.simulated);
    driver_ = std::make_unique<DecoderDriver>(*port_.port, clock_);
    driver_->SetBusDelayLoops(0);
    driver_->StartRun(config_.vtio_port, false, false, 0, 3);
  }
  // The page with that subcode: asked for until it comes (subpages take turns), at most two
  // minutes of broadcast.
  bool Capture(int page, int subcode, TeletextPage& got) {
    const std::string text = sim::PageNumberText(page);
    for (int waited = 0; waited < 120000;) {
      uint8_t selector = 0;
      if (!driver_->RequestPage(text, selector)) return false;
      while (!driver_->PageArrived(selector) && waited < 120000) {
        clock_.SleepMs(200);
        waited += 200;
      }
      driver_->ReadPage(selector, got);
      StripParity(got);
      Subcode s = DecodeSubcode(got);
      ConvertPageText(got);
      if (s.number == (subcode >> 12) * 1000 + (subcode >> 8 & 15) * 100 +
                          (subcode >> 4 & 15) * 10 + (subcode & 15))
        return true;
    }
    return false;
  }
  Config config_;
  FakeClock clock_;
  TeletextPort port_;
  std::unique_ptr<DecoderDriver> driver_;
  std::string message_;
};

std::string RowOf(const TeletextPage& p, int row) {
  return std::string(reinterpret_cast<const char*>(p.data()) + row * 40, 40);
}

TEST_F(RealPages, ComeOutOfTheCardAsTheirText) {
  const auto repository = std::filesystem::path(ZENTAR_DEMO_PRICES).parent_path().parent_path();
  const auto dir = (repository / "../shared/testdata/teletext/pages").lexically_normal();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no teletext test pages in " << dir;
  std::map<std::pair<int, int>, std::filesystem::path> files;  // the latest capture of each
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".txt") continue;
    std::size_t dash = name.find('-');
    int page = sim::ParsePageNumber(name.substr(dash - 3, 3));
    int subcode = sim::SubcodeFromSubpage(std::stoi(name.substr(dash + 1, 2)));
    auto& f = files[{page, subcode}];
    if (f.empty() || f.filename() < e.path().filename()) f = e.path();
  }
  ASSERT_GE(files.size(), 10u);
  std::string args;
  for (const auto& [key, path] : files) args += " '" + path.string() + "'";
  for (const std::string stream : {"BOERSE.T42", "BOERSE.TS"}) {
    ASSERT_EQ(
        std::system(
            (std::string(ZENTAR_VTSEND_TOOL) + args + " -o " + stream + " >/dev/null").c_str()),
        0);
    Open(stream);
    uint8_t status = 0;
    ASSERT_TRUE(driver_->InitDecoder());
    clock_.SleepMs(100);
    ASSERT_TRUE(driver_->ReadDecoderStatus(status));
    EXPECT_TRUE(SignalPresent(status));
    for (const auto& [key, path] : files) {
      TeletextPage got;
      ASSERT_TRUE(Capture(key.first, key.second, got)) << stream << " " << path.filename();
      std::ifstream in(path);
      std::string line;
      for (int row = 0; std::getline(in, line) && row < 24; ++row) {
        std::string want = Utf8ToCp437(line);
        want.resize(40, ' ');
        std::string shown = RowOf(got, row);
        if (row == 0) {  // the header text: columns 8..31 (the clock is the running one)
          want = want.substr(8, 24);
          shown = shown.substr(8, 24);
        }
        EXPECT_EQ(shown, want) << stream << " " << path.filename() << " row " << row;
      }
    }
  }
}

// Control files as a user writes them for an ARD and an n-tv price page: the page files carry
// the names and the prices of those pages.
TEST_F(RealPages, ControlFilesForRealPagesGiveTheirPageFiles) {
  const auto repository = std::filesystem::path(ZENTAR_DEMO_PRICES).parent_path().parent_path();
  const auto dir = (repository / "../shared/testdata/teletext/pages").lexically_normal();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no teletext test pages in " << dir;
  std::string args;
  for (const char* name : {"ard_715-01_2026-01-28.txt", "ntv_213-01_2025-07-21.txt"})
    args += " '" + (dir / name).string() + "'";
  ASSERT_EQ(
      std::system((std::string(ZENTAR_VTSEND_TOOL) + args + " -o BOERSE.T42 >/dev/null").c_str()),
      0);
  Open("BOERSE.T42");
  ASSERT_TRUE(driver_->InitDecoder());
  Write("BOERSE.VT",
        "* DAX bei ARD und n-tv\r\n"
        "DATUM=0\r\n"
        "KURS=1\r\n"
        "715/0001\r\n"
        "04 28.01.26\r\n"
        "06 Adidas%ADIDAS AG\r\n"
        "07 Airbus\r\n"
        "\r\n"
        "DATUM=1\r\n"
        "213/0001\r\n"
        "03,24 Dax\r\n"
        "04 Adidas NA%ADIDAS AG\r\n"
        "05 Airbus%AIRBUS SE\r\n");
  std::FILE* control = std::fopen("BOERSE.VT", "rb");
  ASSERT_NE(control, nullptr);
  Acquisition a;
  a.driver = driver_.get();
  a.clock = &clock_;
  a.control_file = control;
  StatusSlots slots;
  ASSERT_TRUE(ParseControlFile(control, "BOERSE.VT", a.table, slots, nullptr));
  BeginAcquisition(a);
  for (const PageEntry& e : a.table) QueuePageRequest(a, e.page, false);
  bool done = false;
  for (int t = 0; t < 6000 && !done; ++t) {
    AcquisitionStep(a, done);
    clock_.SleepMs(100);
  }
  std::fclose(control);
  ASSERT_TRUE(done);
  ASSERT_EQ(a.page_files.size(), 2u);
  for (const PageEntry& e : a.table) EXPECT_EQ(e.attempts, 0) << e.page;
  std::string ard = Read("715-1.KRS");
  std::string ntv = Read("213-1.KRS");
  // the header first (DATUM=0): columns 0..7 are not broadcast as text; 1..4 get the subcode
  EXPECT_EQ(ard.rfind(" 0001   text Mi 28.01.26 ", 0), 0u) << ard;
  EXPECT_NE(ard.find("\r\nADIDAS AG        146.45  146.45  146.50"), std::string::npos) << ard;
  EXPECT_NE(ard.find("\r\nAirbus SE......  197.36"), std::string::npos) << ard;
  EXPECT_NE(ntv.find("\r\nADIDAS AG    205,00  -0,80"), std::string::npos) << ntv;
  EXPECT_NE(ntv.find("\r\nAIRBUS SE    186,02  -0,28"), std::string::npos) << ntv;
}

TEST_F(RealPages, AMissingBroadcastFileIsACardWithoutSignal) {
  Open("FEHLT.T42");
  EXPECT_NE(message_.find("FEHLT.T42"), std::string::npos) << message_;
  ASSERT_TRUE(driver_->InitDecoder());
  clock_.SleepMs(1000);
  uint8_t status = 0xFF;
  ASSERT_TRUE(driver_->ReadDecoderStatus(status));
  EXPECT_FALSE(SignalPresent(status));
}

}  // namespace
}  // namespace zentar
