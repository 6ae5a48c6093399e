// Page acquisition against the simulated card, in virtual time: pages handed to the four
// circuits and queued beyond them, page files with the rows of the control file, the give-up
// rules (missing subpages, attempts, the 3-minute time-out across midnight) and the status
// characters.
#include "teletext/acquisition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "log/reading_log.h"
#include "sim/card.h"
#include "sim/carousel.h"
#include "sim/packet_loop.h"
#include "teletext/capture_screen.h"
#include "teletext/control_file.h"
#include "temp_dir.h"
#include "test_support.h"

namespace zentar {
namespace {

sim::CarouselPage MakePage(int page, int subpage, const std::vector<std::string>& rows) {
  sim::CarouselPage p;
  p.page = page;
  p.subcode = sim::SubcodeFromSubpage(subpage);
  std::string text = " " + std::to_string(page) + " ZENTXT  Mo 14.12.26 10:00:00\n";
  for (const std::string& r : rows) text += r + "\n";
  p.rows = sim::PageFromText(text);
  return p;
}

class AcquisitionTest : public testing::InTempDir {
 protected:
  // The broadcast, the card, the driver and the control file of a run.
  void Start(const std::vector<sim::CarouselPage>& pages, const std::string& control,
             DateTime start = {2026, 12, 14, 10, 0, 0, 0}) {
    clock_ = std::make_unique<FakeClock>(start);
    f_.ui.clock = clock_.get();
    loop_ = std::make_unique<sim::PacketLoop>(sim::BuildCarousel(pages, {false, 4000}));
    card_ =
        std::make_unique<sim::SimulatedCard>(0x300, PortWiring::kPortRead, *clock_, loop_.get());
    driver_ = std::make_unique<DecoderDriver>(*card_, *clock_);
    driver_->SetBusDelayLoops(0);
    driver_->StartRun(0x300, false, false, 0, 3);
    ASSERT_TRUE(driver_->InitDecoder());
    Write("TEST.VT", control);
    control_ = std::fopen("TEST.VT", "rb");
    a_.driver = driver_.get();
    a_.clock = clock_.get();
    a_.control_file = control_;
    a_.input_dir = ".";
    log_.settings.log = "ZENTAR.LOG";
    StartReadingLog(f_.ui, log_, " aus VT");
    screen_ = std::make_unique<CaptureScreen>(f_.ui, &log_, a_.settings.loglev, a_.settings.vtmax,
                                              a_.input_dir);
    a_.events = screen_.get();
    StatusSlots slots;
    ASSERT_TRUE(ParseControlFile(control_, "TEST.VT", a_.table, slots, nullptr));
    BeginAcquisition(a_);
    for (const PageEntry& e : a_.table)
      if (e.first_of_page) QueuePageRequest(a_, e.page, false);
  }
  void TearDown() override {
    if (control_) std::fclose(control_);
    CloseLog(log_);
    InTempDir::TearDown();
  }
  // Steps with 100 ms of virtual time between them until every circuit is idle.
  void RunUntilDone(int max_seconds = 600) {
    bool done = false;
    for (int t = 0; t < max_seconds * 10 && !done; ++t) {
      AcquisitionStep(a_, done);
      if (!done) clock_->SleepMs(100);
    }
    ASSERT_TRUE(done) << "the acquisition did not end";
  }
  char Status(std::size_t entry) {
    int col, row;
    EXPECT_TRUE(StatusCell(a_.table[entry], col, row));
    return static_cast<char>(CellChar(f_.ui.screen, col, row));
  }
  std::string Screen() {
    std::string all;
    for (int r = 1; r <= f_.ui.screen.video.rows; ++r) all += f_.Row(r) + "\n";
    return all;
  }

  testing::UiFixture f_;
  std::unique_ptr<FakeClock> clock_;
  std::unique_ptr<sim::PacketLoop> loop_;
  std::unique_ptr<sim::SimulatedCard> card_;
  std::unique_ptr<DecoderDriver> driver_;
  std::FILE* control_ = nullptr;
  ReadingLog log_;
  std::unique_ptr<CaptureScreen> screen_;
  Acquisition a_;
};

TEST_F(AcquisitionTest, FivePagesOnFourCircuitsGiveTheirPageFiles) {
  std::vector<sim::CarouselPage> pages;
  std::string control = "KURS=1\n";
  for (int p = 0x101; p <= 0x105; ++p) {
    pages.push_back(MakePage(p, 0, {"", " Siemens........ 1234,50", " Alpha..........   56,10"}));
    control += sim::PageNumberText(p) + "\n02 Siemens%SIEMENS AG\n03,02 Alpha\n\n";
  }
  Start(pages, control);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(a_.requests[static_cast<std::size_t>(c)].page, 101 + c);
  EXPECT_EQ(a_.pending, std::vector<uint16_t>{105});  // waits for the first free circuit
  RunUntilDone();
  EXPECT_TRUE(a_.pending.empty());
  ASSERT_EQ(a_.page_files.size(), 5u);
  std::vector<std::string> names;
  for (const PageFileRecord& r : a_.page_files) {
    names.push_back(r.file_name);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(a_.table[r.entry_index - 1].page, std::stoi(r.file_name.substr(0, 3)));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"101-0.KRS", "102-0.KRS", "103-0.KRS", "104-0.KRS",
                                             "105-0.KRS"}));
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(Status(i), '!') << i;
  std::string file = Read("103-0.KRS");
  std::string first = file.substr(0, file.find("\r\n"));
  EXPECT_EQ(first.substr(0, 23), "SIEMENS AG      1234,50");
  EXPECT_EQ(first.find_first_not_of(' ', 23), std::string::npos);
  EXPECT_NE(file.find("\r\nAlpha..........   56,10"), std::string::npos) << file;
  EXPECT_NE(file.find("@@@@@\r\n\r\n00@"), std::string::npos) << "the dump (VTTEMP off)";
}

// Subpages 1 and 2 come, 3 never: after the arriving subpage came VTREP times, 3 is given up.
TEST_F(AcquisitionTest, AMissingSubpageIsGivenUpAfterVtrepArrivals) {
  a_.settings.vtrep = 2;
  a_.settings.vttemp = true;
  Start({MakePage(0x300, 1, {" Kurse"}), MakePage(0x300, 2, {" Kurse"}),
         MakePage(0x310, 0, {" Kurse"})},
        "300/0001\n01 Kurse\n\n300/0002\n01 Kurse\n\n300/0003\n01 Kurse\n\n");
  RunUntilDone();
  EXPECT_EQ(Status(0), '!');
  EXPECT_EQ(Status(1), '!');
  EXPECT_EQ(Status(2), '-');
  EXPECT_TRUE(a_.table[2].done);
  EXPECT_EQ(a_.page_files.size(), 2u);
  CloseLog(log_);
  EXPECT_NE(Read("ZENTAR.LOG").find("Seite 300/3 wird offenbar nicht gesendet"), std::string::npos)
      << Read("ZENTAR.LOG");
  EXPECT_EQ(Read("300-1.KRS").find("@@@@@"), std::string::npos) << "VTTEMP: no dump";
}

// A row that does not match: with VTTRY 2 the first attempt shows "1" and asks again, the
// second fails for good with "#" and the error report, written once.
TEST_F(AcquisitionTest, AttemptsUpToVttryThenFailedForGood) {
  a_.settings.vttry = 2;
  a_.settings.loglev = 5;
  Start({MakePage(0x400, 0, {" Falsch", "", "", "", "", " Alpha  12,50"})},
        "400\n01 Richtig\n05 Alpha\n\n");
  bool done = false;
  char seen_first = 0;
  for (int t = 0; t < 6000 && !done; ++t) {
    AcquisitionStep(a_, done);
    if (a_.table[0].attempts == 1 && !seen_first) seen_first = Status(0);
    clock_->SleepMs(100);
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(seen_first, '1');
  EXPECT_EQ(Status(0), '#');
  EXPECT_EQ(a_.table[0].attempts, 2);
  EXPECT_TRUE(a_.page_files.empty()) << "failed attempts reach the parser only with VTALL";
  std::string screen = Screen();
  EXPECT_NE(screen.find("Fehler in Seite 400/0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Erwartet wurde:"), std::string::npos);
  EXPECT_NE(screen.find("Zeile 5 durch Zeile 6 ersetzt"), std::string::npos) << screen;
  CloseLog(log_);
  std::string log = Read("ZENTAR.LOG");
  EXPECT_EQ(log.find("Fehler in Seite"), log.rfind("Fehler in Seite")) << "reported once";
  std::string file = Read("400-0.KRS");
  EXPECT_NE(file.find("Falsch"), std::string::npos);
  EXPECT_NE(file.find("  ###"), std::string::npos);
}

// With VTTRY 0 every row error of a page waits for Enter ("CR..."): the step ends holding the
// page and does nothing more until the confirmation; the next step writes on from the row
// after it. The capture screen's Serve reads the keys up to Enter, other keys pass unnoticed.
TEST_F(AcquisitionTest, RowErrorsWithVttryZeroWaitForEnter) {
  a_.settings.vttry = 0;
  Start({MakePage(0x400, 0, {" Falsch", " Auch verkehrt", " Alpha  12,50"})},
        "400\n01 Richtig\n02 Ebenso\n03 Alpha\n\n");
  auto count = [this](const std::string& text) {
    std::string screen = Screen();
    int n = 0;
    for (std::size_t p = screen.find(text); p != std::string::npos; p = screen.find(text, p + 1))
      ++n;
    return n;
  };
  bool done = false;
  StepState state = StepState::kRunning;
  for (int t = 0; t < 6000 && state == StepState::kRunning && !done; ++t) {
    state = AcquisitionStep(a_, done);
    clock_->SleepMs(100);
  }
  ASSERT_EQ(state, StepState::kAwaitingConfirmation);
  EXPECT_EQ(count("CR..."), 1);
  EXPECT_EQ(count("Falsch"), 1);
  EXPECT_EQ(count("Auch verkehrt"), 0) << "the second row waits for the first confirmation";
  EXPECT_EQ(Status(0), '?');
  // without the confirmation nothing moves, however long
  const std::string before = Screen();
  clock_->SleepMs(200000);
  EXPECT_EQ(AcquisitionStep(a_, done), StepState::kAwaitingConfirmation);
  EXPECT_EQ(Screen(), before);
  EXPECT_FALSE(a_.table[0].given_up);

  ConfirmHeldPage(a_);
  EXPECT_EQ(AcquisitionStep(a_, done), StepState::kAwaitingConfirmation);
  EXPECT_EQ(count("CR..."), 2);
  EXPECT_EQ(count("Auch verkehrt"), 1);

  f_.keys.Add(InputEvent::Char('x'));
  f_.keys.Add(InputEvent::Char(13));
  screen_->Serve(a_, StepState::kAwaitingConfirmation);
  EXPECT_EQ(f_.keys.Remaining(), 0u);
  EXPECT_EQ(count("CR..."), 2) << "no third row error";
  EXPECT_EQ(Status(0), '#');
  EXPECT_TRUE(a_.table[0].done);
  std::string file = Read("400-0.KRS");
  for (const char* row : {"Falsch", "Auch verkehrt", "Alpha"})
    EXPECT_NE(file.find(row), std::string::npos) << row << "\n" << file;
  RunUntilDone();
}

// LOGINFO keeps every captured copy in VTINFO.TXT; when that file cannot be written the
// capture says so and goes on.
TEST_F(AcquisitionTest, PagesForVtinfoAndAnUnwritableVtinfo) {
  for (bool writable : {true, false}) {
    a_ = Acquisition{};
    Start({MakePage(0x500, 0, {" Da  12,00"})}, "LOGINFO=1\n500\n01 Da\n\n");
    a_.info_file = writable ? "VTINFO.TXT" : "fehlt/VTINFO.TXT";
    RunUntilDone();
    EXPECT_EQ(a_.page_files.size(), 1u) << writable;
    EXPECT_EQ(Screen().find("VTINFO.TXT konnte nicht geschrieben werden") != std::string::npos,
              !writable);
    if (writable) {
      EXPECT_EQ(Read("VTINFO.TXT").rfind("@", 0), 0u) << Read("VTINFO.TXT");
    }
    std::fclose(control_);
    control_ = nullptr;
  }
}

// While a dialog covers the capture screen its messages wait in the freeze file; they reach
// the message area when it closes, and the file goes.
TEST_F(AcquisitionTest, MessagesFrozenUnderADialogAreReplayed) {
  Start({MakePage(0x500, 0, {" Da"})}, "500\n01 Da\n\n");
  screen_->freeze = true;
  ReportCaptureMessage(a_, "\r\nErste Meldung", 3);
  ReportCaptureMessage(a_, "\r\nZweite Meldung", 3);
  EXPECT_TRUE(std::filesystem::exists("FREEZE$$.TMP"));
  EXPECT_EQ(Screen().find("Erste Meldung"), std::string::npos);
  screen_->freeze = false;
  screen_->ReplayFrozenMessages();
  EXPECT_NE(Screen().find("Erste Meldung"), std::string::npos);
  EXPECT_NE(Screen().find("Zweite Meldung"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("FREEZE$$.TMP"));
}

// A page that is not broadcast: 3 minutes after its request it is given up, counted across
// midnight.
TEST_F(AcquisitionTest, ThreeMinutesWithoutThePageAcrossMidnight) {
  Start({MakePage(0x500, 0, {" Da"})}, "600\n01 Nie\n\n500\n01 Da\n\n",
        {2026, 12, 14, 23, 58, 30, 0});
  bool done = false;
  for (;;) {  // until 00:01:00, two and a half minutes after the request
    int32_t now = HundredthsSinceMidnight(*clock_);
    if (now >= 6000 && now < 12 * 360000) break;
    AcquisitionStep(a_, done);
    clock_->SleepMs(500);
  }
  EXPECT_FALSE(a_.table[0].done) << "not yet 3 minutes";
  RunUntilDone();
  EXPECT_EQ(Status(0), '-');
  EXPECT_EQ(Status(1), '!');
  CloseLog(log_);
  EXPECT_NE(Read("ZENTAR.LOG").find("Seite 600 seit 3 Minuten nicht mehr eingetroffen"),
            std::string::npos);
}

}  // namespace
}  // namespace zentar
