// The reading log: time stamp, plain log lines, the stored message and the packet in a mail
// directory, and the failures of opening.
#include "log/reading_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "log/timestamp.h"
#include "platform/cp437.h"
#include "temp_dir.h"
#include "test_support.h"

namespace zentar {
namespace {

namespace fs = std::filesystem;

const DateTime kMarch4 = {1994, 3, 4, 9, 5, 3, 7};

// The low byte comes first: 2410 is 0x096A and becomes the bytes 6A 09.
std::string U16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// The casts keep bytes above 0x7F from turning negative. at() throws past the end, so a file that
// is too short fails the test instead of giving a random value.
unsigned U16At(const std::string& bytes, std::size_t offset) {
  return static_cast<uint8_t>(bytes.at(offset)) | static_cast<uint8_t>(bytes.at(offset + 1)) << 8;
}

// Fills up with zero bytes to a fixed width. The text must not be longer than the width, because
// the unsigned subtraction would wrap around.
std::string Field(const std::string& text, std::size_t size) {
  return text + std::string(size - text.size(), '\0');
}

// Message files (any case of ".MSG") in a directory.
int CountMessages(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string ext = e.path().extension().string();
    if (ext == ".MSG" || ext == ".msg") ++n;
  }
  return n;
}

TEST(LogTimeStamp, EveryPartHasTwoDigits) {
  struct Case {
    DateTime t;
    const char* text;
  } cases[] = {
      {kMarch4, "04.03.94 09:05:03,07"},
      {{2000, 12, 31, 23, 59, 59, 99}, "31.12.00 23:59:59,99"},
      {{2026, 1, 1, 0, 0, 0, 0}, "01.01.26 00:00:00,00"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogTimeStamp(c.t), c.text);
}

// A higher category needs a lower level. Category 2 gives 3, which is below 4 but not below 3;
// category 5 gives 0, so level 1 is already enough.
TEST(CaptureMessageLog, LoggedWhenFiveMinusCategoryIsBelowLoglev) {
  struct Case {
    int category, loglev;
    bool logged;
  } cases[] = {{2, 3, false}, {2, 4, true}, {5, 1, true},
               {1, 4, false}, {1, 5, true}, {3, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(CaptureMessageLogged(c.category, c.loglev), c.logged)
        << "category " << c.category << " LOGLEV " << c.loglev;
}

class ReadingLogTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    f.clock = FakeClock(kMarch4);
    f.display.keep_history = true;
  }
  // A failed ASSERT leaves a test early, perhaps with the log still open, so the log is closed
  // before the base class cleans up.
  void TearDown() override {
    CloseLog(log);
    InTempDir::TearDown();
  }
  // Reads the fake clock at the moment of the call, so it matches a stamp in the log only if the
  // clock has not moved since that line was written.
  std::string Stamp() { return LogTimeStamp(f.clock.Now()); }

  testing::UiFixture f;
  ReadingLog log;
};

using PlainLog = ReadingLogTest;
using NetmailLog = ReadingLogTest;
using PacketLog = ReadingLogTest;

// The expected text grows along with the calls and is compared as a whole at the end, so a stray
// or missing line end anywhere in the log fails the test.
TEST_F(PlainLog, RunAndReportLinesAreByteExact) {
  log.settings.log = "ZENTAR.LOG";
  log.batch = true;
  StartReadingLog(f.ui, log, " aus VT");
  std::string expected = "\r\n04.03.94 09:05:03,07  Kurse aus VT einlesen\r\n";
  // Advance counts milliseconds: 1010 takes 09:05:03,07 to 09:05:04,08.
  f.clock.Advance(1010);
  WriteLogLine(log, "Seite 123 fehlt");
  WriteLogText(log, "Kurs unplausibel\r\n");
  ReportMessage(f.ui, log, "Fehler beim Lesen \x84", true, 293);  // goes into the open file
  expected += "Seite 123 fehlt\r\nKurs unplausibel\r\n";
  expected += "\r\n04.03.94 09:05:04,08  Fehler beim Lesen \x84\r\n\r\n";
  EndReadingLog(f.ui, log, " abgebrochen");
  // Neither this second end nor the line after it adds to the expected text: once a run has ended,
  // writing has no effect until the log is opened again.
  EndReadingLog(f.ui, log, " beendet");  // the run has ended already
  WriteLogLine(log, "nach dem Ende");
  expected += "\r\n\r\n04.03.94 09:05:04,08  Einlesen abgebrochen\r\n\r\n";
  EXPECT_EQ(log.file, nullptr);
  EXPECT_FALSE(log.log_open);

  f.clock.Advance(60000);
  ReportMessage(f.ui, log, "Datei fehlt", false, 0);  // opens and closes the log itself
  StartReadingLog(f.ui, log, "");
  EndReadingLog(f.ui, log, " beendet");
  expected += "\r\n04.03.94 09:06:04,08  Datei fehlt\r\n\r\n";
  expected += "\r\n04.03.94 09:06:04,08  Kurse einlesen\r\n";
  expected += "\r\n\r\n04.03.94 09:06:04,08  Einlesen beendet\r\n\r\n";
  EXPECT_EQ(Read("ZENTAR.LOG"), expected);
  EXPECT_EQ(log.file, nullptr);
}

// Capture messages bring their line end in front ("\r\nText"), lines of the run behind; a
// text without one of its own starts a new line after a message instead of running on.
TEST_F(PlainLog, ALineNeverRunsOnFromAMessageWithoutItsEnd) {
  log.settings.log = "ZENTAR.LOG";
  log.batch = true;
  StartReadingLog(f.ui, log, "");
  WriteLogText(log, "\r\nKursschwankungen zu hoch bei IBM\r\nIBM     70000");
  WriteLogLine(log, "1 Kurse nicht gespeichert (siehe Protokoll)");
  WriteLogText(log, "\r\nPlattenfehler bei File-Refresh (Disk write error)");
  WriteLogText(log, "715-0.KRS konnte nicht geschrieben werden (Fehler 28)");
  WriteLogText(log, "\r\nSeite 716 seit 3 Minuten nicht mehr eingetroffen");
  WriteLogLine(log, "Seiten nicht eingetroffen: 716/0000");
  EndReadingLog(f.ui, log, " beendet");
  EXPECT_EQ(Read("ZENTAR.LOG"),
            "\r\n04.03.94 09:05:03,07  Kurse einlesen\r\n"
            "\r\nKursschwankungen zu hoch bei IBM\r\nIBM     70000\r\n"
            "1 Kurse nicht gespeichert (siehe Protokoll)\r\n"
            "\r\nPlattenfehler bei File-Refresh (Disk write error)\r\n"
            "715-0.KRS konnte nicht geschrieben werden (Fehler 28)"
            "\r\nSeite 716 seit 3 Minuten nicht mehr eingetroffen\r\n"
            "Seiten nicht eingetroffen: 716/0000\r\n"
            "\r\n\r\n04.03.94 09:05:03,07  Einlesen beendet\r\n\r\n");
}

// The setting and the file differ in case only. The existing file has to be found and extended,
// and no second one may appear beside it on a file system that tells the two names apart.
TEST_F(PlainLog, ExistingLogIsAppendedToUnderItsOwnSpelling) {
  Write("zentar.log", "alt\r\n");
  log.settings.log = "ZENTAR.LOG";
  StartReadingLog(f.ui, log, "");
  EndReadingLog(f.ui, log, " beendet");
  EXPECT_EQ(Read("zentar.log"), "alt\r\n\r\n" + Stamp() + "  Kurse einlesen\r\n\r\n\r\n" + Stamp() +
                                    "  Einlesen beendet\r\n\r\n");
  EXPECT_FALSE(fs::exists("ZENTAR.LOG"));
}

TEST_F(PlainLog, ReportsAreBoxesOutsideBatchRunsOrWithoutLog) {
  struct Case {
    bool batch;
    const char* log_setting;
  } cases[] = {{false, "ZENTAR.LOG"}, {true, ""}};
  for (const Case& c : cases) {
    log.batch = c.batch;
    log.settings.log = c.log_setting;
    // Enter is there to answer the box. That no key remains afterwards shows that the box really
    // waited for one.
    f.keys.AddText("\r");
    ReportMessage(f.ui, log, "Keine Dateien gefunden", true, 0);
    EXPECT_TRUE(f.WasShown("Keine Dateien gefunden"));
    EXPECT_EQ(f.keys.Remaining(), 0u);
    EXPECT_FALSE(fs::exists("ZENTAR.LOG"));
  }
}

// The directory FEHLT does not exist, so the log cannot be opened. The box then tells of the log
// failure in place of the report itself.
TEST_F(PlainLog, BatchReportThatCannotReachTheLogSaysSo) {
  log.settings.log = "FEHLT\\ZENTAR.LOG";
  log.batch = true;
  f.keys.AddText("\r");
  ReportMessage(f.ui, log, "Keine Dateien gefunden", true, 0);
  EXPECT_TRUE(f.WasShown("Kann nicht in Logfile schreiben"));
  EXPECT_FALSE(f.WasShown("Keine Dateien gefunden"));
}

// No key is queued, as a batch run has nobody to press one: the message stands for 400 hundredths
// of a second on the fake clock and the run ends by ProgramExit. The screen must be as it was
// before. Without the exception the code would stay 0 and fail the comparison.
TEST_F(PlainLog, BatchRunWithoutLogFileEndsWithCode10AfterFourSeconds) {
  log.settings.log = "FEHLT\\ZENTAR.LOG";
  log.batch = true;
  auto before = f.ui.screen.video.cells;
  int code = 0;
  try {
    StartReadingLog(f.ui, log, " aus VT");
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 10);
  EXPECT_EQ(f.clock.Centiseconds(), 400);
  EXPECT_TRUE(f.WasShown(std::string("Log-Datei konnte nicht geöffnet werden"_cp)));
  EXPECT_EQ(f.ui.screen.video.cells, before);
}

// Outside a batch run the same failure costs only the log. Later writes and the end of the run
// must cope with a log that is not open, and the missing directory is not created.
TEST_F(PlainLog, InteractiveRunWithoutLogFileGoesOnAfterTheMessage) {
  log.settings.log = "FEHLT\\ZENTAR.LOG";
  f.keys.AddText("\r");
  StartReadingLog(f.ui, log, "");
  EXPECT_TRUE(f.WasShown(std::string("Log-Datei konnte nicht geöffnet werden"_cp)));
  EXPECT_FALSE(log.log_open);
  WriteLogLine(log, "Zeile");
  EndReadingLog(f.ui, log, " beendet");
  EXPECT_FALSE(fs::exists("FEHLT"));
}

// With no address set, the star is an ordinary character of the file name, while the backslash
// still separates the directory. The file starts directly with the line end of the first entry,
// not with a message header.
TEST_F(PlainLog, NoAddressMakesTheMailValueAPlainFileName) {
  fs::create_directory("MAIL");
  log.settings.log = "MAIL\\*.MSG";
  StartReadingLog(f.ui, log, "");
  EndReadingLog(f.ui, log, " beendet");
  EXPECT_EQ(Read("MAIL/*.MSG").substr(0, 2), "\r\n");
}

TEST_F(NetmailLog, MessageTakesTheNumberAfterLastreadAndTheFreeOnes) {
  fs::create_directories("fido/mail");
  // Only the first word counts: after 17 the search starts at 18. 18 and 19 are taken, whatever
  // the case of their extension, so the message becomes 20.MSG. The second word, 3, would have led
  // to 4.
  Write("fido/mail/lastread", U16(17) + U16(3));
  Write("fido/mail/18.MSG", "x");
  Write("fido/mail/19.msg", "x");
  log.settings = {"FIDO\\MAIL\\*.MSG", 2410, 33, 5};
  log.batch = true;
  StartReadingLog(f.ui, log, " aus VT");
  std::string start = "\r\n" + Stamp() + "  Kurse aus VT einlesen\r\n";
  EndReadingLog(f.ui, log, " beendet");
  std::string end = "\r\n\r\n" + Stamp() + "  Einlesen beendet\r\n\r\n";

  std::string msg = Read("fido/mail/20.MSG");
  ASSERT_GT(msg.size(), 190u);
  EXPECT_EQ(msg.substr(0, 36), Field("ZENTAR DPMI-Ver. 1.12", 36));
  EXPECT_EQ(msg.substr(36, 36), Field("Sysop", 36));
  EXPECT_EQ(msg.substr(72, 72), Field("ZENTAR-Log", 72));
  // The date has 19 characters. The length 20 takes the closing zero of the literal along and so
  // fills the field.
  EXPECT_EQ(msg.substr(144, 20), std::string("04 Mar 94  09:05:03", 20));
  struct Word {
    std::size_t offset;
    unsigned value;
  } words[] = {{164, 1},    {166, 33}, {168, 33},     {170, 0}, {172, 2410},
               {174, 2410}, {184, 0},  {186, 0x0101}, {188, 0}};
  for (const Word& w : words) EXPECT_EQ(U16At(msg, w.offset), w.value) << "offset " << w.offset;
  EXPECT_EQ(msg.substr(176, 8), std::string("\0\0\0\0\x10\x19\x73\xB0", 8));
  // The text follows the header of 190 bytes and ends with one zero. The TOPT line is there
  // because the point is 5; the tests with point 0 expect none.
  EXPECT_EQ(msg.substr(190), "\x01TOPT 5\r\x01PID: ZENTAR\r" + start + end + '\0');
  EXPECT_EQ(CountMessages("fido/mail"), 3);
}

// A ReadingLog remembers the file it was given, so two runs and a report share one message. With
// LASTREAD at 0 that is 1.MSG.
TEST_F(NetmailLog, OpeningsAppendToTheSameMessageUntilTheFileIsForgotten) {
  fs::create_directory("MAIL");
  Write("MAIL/LASTREAD", U16(0));
  log.settings = {"MAIL\\*.MSG", 2410, 33, 0};
  log.batch = true;
  StartReadingLog(f.ui, log, "");
  WriteLogLine(log, "erster Lauf");
  EndReadingLog(f.ui, log, " beendet");
  ReportMessage(f.ui, log, "Meldung", false, 0);
  StartReadingLog(f.ui, log, " aus VT");
  WriteLogLine(log, "zweiter Lauf");
  EndReadingLog(f.ui, log, " beendet");
  ASSERT_EQ(CountMessages("MAIL"), 1);

  std::string text = Read("MAIL/1.MSG").substr(190);
  std::string s = Stamp();
  // The PID line stands only at the start and the zero only at the very end: each new opening has
  // to write over the zero that closed the text before it.
  EXPECT_EQ(text, "\x01PID: ZENTAR\r\r\n" + s + "  Kurse einlesen\r\nerster Lauf\r\n\r\n\r\n" + s +
                      "  Einlesen beendet\r\n\r\n\r\n" + s + "  Meldung\r\n\r\n\r\n" + s +
                      "  Kurse aus VT einlesen\r\nzweiter Lauf\r\n\r\n\r\n" + s +
                      "  Einlesen beendet\r\n\r\n" + '\0');

  // Once the file is forgotten, the next opening picks a number afresh. LASTREAD is still 0 and
  // 1.MSG exists, so it gets 2.
  ForgetLogFile(log);
  StartReadingLog(f.ui, log, "");
  EndReadingLog(f.ui, log, " beendet");
  EXPECT_EQ(CountMessages("MAIL"), 2);
  EXPECT_EQ(Read("MAIL/2.MSG").substr(190, 13), "\x01PID: ZENTAR\r");
}

TEST_F(NetmailLog, FailuresShowTheirMessageAndWriteNoLog) {
  // In the long-name case the message shows just the first 30 characters of the directory, which
  // is why it breaks off after UVWXY.
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string log_setting;
    std::string message;
  } cases[] = {
      {"no mail directory", [] {}, "POST\\NETZ\\*.MSG",
       "Mail-Verzeichnis POST\\NETZ nicht gefunden"},
      {"long directory name", [] {}, "C:\\ABCDEFGHIJ\\KLMNOPQRST\\UVWXYZ0123\\456\\*.PKT",
       "Mail-Verzeichnis C:\\ABCDEFGHIJ\\KLMNOPQRST\\UVWXY nicht gefunden"},
      {"no LASTREAD", [] { fs::create_directory("MAIL"); }, "MAIL\\*.MSG",
       "LASTREAD-Datei nicht gefunden"},
      {"short LASTREAD",
       [] {
         fs::create_directory("MAIL");
         // One byte is too short for the 16-bit number. The message differs from the one for a
         // missing file, so LASTREAD is also found when it has an extension.
         Write("MAIL/LASTREAD.DAT", "\x11");
       },
       "MAIL\\*.MSG", std::string("LASTREAD-Datei konnte nicht geöffnet werden"_cp)},
      {"numbers used up",
       [] {
         fs::create_directory("MAIL");
         // The next number, 65535, is taken, and there is none after it in 16 bits.
         Write("MAIL/LASTREAD", U16(65534));
         Write("MAIL/65535.MSG", "x");
       },
       "MAIL\\*.MSG", "Zu viele Netmails vorhanden"},
      {"65535 is never used",
       [] {
         fs::create_directory("MAIL");
         // Here 65534 is taken and 65535 would be free, yet the opening must still fail.
         Write("MAIL/LASTREAD", U16(65533));
         Write("MAIL/65534.MSG", "x");
       },
       "MAIL\\*.MSG", "Zu viele Netmails vorhanden"},
      {"LASTREAD at the top",
       [] {
         fs::create_directory("MAIL");
         // Adding 1 must not wrap around to 0 and start the numbering over.
         Write("MAIL/LASTREAD", U16(65535));
       },
       "MAIL\\*.MSG", "Zu viele Netmails vorhanden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("MAIL");
    c.prepare();
    // Iterating over a directory that does not exist throws, and the cases without a mail
    // directory have none, hence the check first.
    int files_before = fs::exists("MAIL") ? CountMessages("MAIL") : 0;
    ReadingLog failing;
    failing.settings = {c.log_setting, 2410, 33, 5};
    // Several cases expect the same message, so the history is emptied to keep an earlier case
    // from satisfying a later one.
    f.display.history.clear();
    f.keys.AddText("\r");
    EXPECT_FALSE(OpenLog(f.ui, failing));
    EXPECT_EQ(failing.file, nullptr);
    EXPECT_TRUE(failing.assigned_path.empty());
    EXPECT_TRUE(f.WasShown(c.message));
    EXPECT_EQ(f.keys.Remaining(), 0u);
    if (fs::exists("MAIL")) {
      EXPECT_EQ(CountMessages("MAIL"), files_before);
    }
  }
}

// The packet header takes bytes 0 to 57 and the fixed part of the message header 58 to 91, ending
// with the date of 20 bytes at 72. The packet header counts months from zero, so December is 11 at
// offset 6, while the date text says Dec.
TEST_F(PacketLog, NewPacketCarriesHeadersAndMonthFromZero) {
  f.clock = FakeClock({2026, 12, 14, 9, 59, 7, 0});
  fs::create_directory("MAIL");
  log.settings = {"MAIL\\*.PKT", 2410, 33, 0};
  StartReadingLog(f.ui, log, "");
  EndReadingLog(f.ui, log, " beendet");
  std::string pkt = Read("MAIL/ZENTAR.PKT");
  ASSERT_GT(pkt.size(), 58u + 34u);
  struct Word {
    std::size_t offset;
    unsigned value;
  } words[] = {{0, 33}, {2, 33},  {4, 2026}, {6, 11},    {8, 14},    {10, 9},      {12, 59},
               {14, 7}, {16, 0},  {18, 2},   {20, 2410}, {22, 2410}, {34, 2},      {36, 2},
               {58, 2}, {60, 33}, {62, 33},  {64, 2410}, {66, 2410}, {68, 0x0100}, {70, 0}};
  for (const Word& w : words) EXPECT_EQ(U16At(pkt, w.offset), w.value) << "offset " << w.offset;
  EXPECT_EQ(pkt.substr(24, 10), std::string("\xB6\0\0\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(pkt.substr(38, 20),
            std::string("\0\0\0\x01\0\0\0\0\x02\0\x02\0\0\0\0\0\xD9\x04\0\0", 20));
  EXPECT_EQ(pkt.substr(72, 20), std::string("14 Dec 26  09:59:07", 20));
  // In the packet the names are not padded but end with a zero each. The length 39 is given
  // because the literal would otherwise stop at its first zero: 6 bytes, then 22, then 11.
  std::string names("Sysop\0ZENTAR DPMI-Ver. 1.12\0ZENTAR-Log\0", 39);
  // Of the three zeros at the end, one closes the message text and two close the packet.
  EXPECT_EQ(pkt.substr(92), names + "\x01PID: ZENTAR\r\r\n" + Stamp() +
                                "  Kurse einlesen\r\n\r\n\r\n" + Stamp() +
                                "  Einlesen beendet\r\n\r\n" + std::string(3, '\0'));
}

TEST_F(PacketLog, OpeningsAppendAndTheTerminatorsStayAtTheEnd) {
  fs::create_directory("MAIL");
  log.settings = {"MAIL\\*.PKT", 2410, 33, 7};
  log.batch = true;
  StartReadingLog(f.ui, log, "");
  WriteLogLine(log, "eins");
  EndReadingLog(f.ui, log, " beendet");
  ReportMessage(f.ui, log, "zwei", false, 0);
  std::string first = Read("MAIL/ZENTAR.PKT");

  // A later program run finds the packet not yet sent and adds to its message.
  ReadingLog later;
  // Only the settings are carried over. The new object knows nothing of the file used before, just
  // as after a fresh program start.
  later.settings = log.settings;
  StartReadingLog(f.ui, later, " aus VT");
  WriteLogLine(later, "drei");
  EndReadingLog(f.ui, later, " beendet");

  std::string pkt = Read("MAIL/ZENTAR.PKT");
  std::string s = Stamp();
  // All but the last three bytes must be unchanged. The new text starts exactly where the three
  // zeros stood, and they follow again after it.
  ASSERT_EQ(pkt.substr(0, first.size() - 3), first.substr(0, first.size() - 3));
  EXPECT_EQ(pkt.substr(first.size() - 3), "\r\n" + s +
                                              "  Kurse aus VT einlesen\r\ndrei\r\n\r\n\r\n" + s +
                                              "  Einlesen beendet\r\n\r\n" + std::string(3, '\0'));
  std::size_t text_start = pkt.find("\x01TOPT 7\r\x01PID: ZENTAR\r");
  ASSERT_NE(text_start, std::string::npos);
  std::string text = pkt.substr(text_start);
  // The first zero in the text must be the third byte from the end. One left in the middle would
  // cut the message short for its reader.
  EXPECT_EQ(text.find('\0'), text.size() - 3);
  EXPECT_NE(text.find("eins\r\n"), std::string::npos);
  EXPECT_NE(text.find("  zwei\r\n"), std::string::npos);
  // The first and last place of the subject are the same, so the packet still holds a single
  // message.
  EXPECT_EQ(pkt.find("ZENTAR-Log"), pkt.rfind("ZENTAR-Log"));
}

// Lines and reports that quote a hostile price file: in the plain log and in a packet's
// message text every control byte other than CR and LF is written visibly, so the message
// text holds no NUL before its end and no escape sequence; umlauts (CP437 0x80..0x9F) stay.
TEST_F(PacketLog, QuotedFileBytesAreWrittenVisibly) {
  const char raw[] = "XYZ\0\x02\0\x05\0FAKEHDR\0 \x1b[2J  12.0";
  const std::string line(raw, sizeof raw - 1);
  const std::string name = "\x1b[31mEVIL\x1b]0;x\x07.KRS";
  const std::string shown_line = "XYZ^@^B^@^E^@FAKEHDR^@ ^[[2J  12.0";
  const std::string shown_name = "^[[31mEVIL^[]0;x^G.KRS";
  for (const char* setting : {"ZENTAR.LOG", "MAIL\\*.PKT"}) {
    SCOPED_TRACE(setting);
    fs::create_directory("MAIL");
    log = ReadingLog{};
    log.settings = {setting, 2410, 33, 0};
    log.batch = true;
    StartReadingLog(f.ui, log, "");
    WriteLogLine(log, line);
    WriteLogText(log, "\r\nTab\there, Entf \x7f, \x81\x84\x8e\x9a\r\n");
    ReportMessage(f.ui, log, std::string("Kein gültiges Datum in Eingabedatei "_cp) + name, false,
                  0);
    EndReadingLog(f.ui, log, " beendet");
    std::string bytes = Read(log.assigned_path);
    std::size_t text =
        log.assigned_kind == LogKind::kPacket ? bytes.find("\x01PID: ZENTAR\r") + 1 : 0;
    ASSERT_NE(text, std::string::npos);
    std::string body = bytes.substr(text);
    if (log.assigned_kind == LogKind::kPacket) {
      ASSERT_EQ(body.substr(body.size() - 3), std::string(3, '\0'));
      body.resize(body.size() - 3);  // the terminators
    }
    EXPECT_NE(body.find(shown_line + "\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("Eingabedatei " + shown_name + "\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("Tab^Ihere, Entf ^?, \x81\x84\x8e\x9a\r\n"), std::string::npos) << body;
    for (char c : body)
      EXPECT_TRUE((static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) || c == '\r' || c == '\n')
          << "byte " << int(static_cast<unsigned char>(c));
  }
}

// A log that cannot be written (the disk is full): said once with the file and the error, in
// a run without a terminal on its stderr; the run knows it.
TEST_F(PlainLog, AFailedWriteIsSaidOnce) {
  std::FILE* mirror = std::tmpfile();
  ASSERT_NE(mirror, nullptr);
  f.ui.mirror = mirror;
  log.settings.log = "/dev/full";
  log.batch = true;
  StartReadingLog(f.ui, log, "");
  WriteLogLine(log, "BASF 312,50");
  EXPECT_EQ(log.write_error, ENOSPC);  // each line goes to the file as it is written
  EndReadingLog(f.ui, log, " beendet");
  EXPECT_EQ(log.write_error, ENOSPC);
  ReportMessage(f.ui, log, "Keine Dateien gefunden", false, 0);
  f.ui.mirror = nullptr;
  std::rewind(mirror);
  std::string said;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, mirror)) > 0;) said.append(buf, n);
  std::fclose(mirror);
  const std::string message = "Kann nicht in Logfile schreiben: /dev/full (Fehler 28)";
  ASSERT_NE(said.find(message), std::string::npos) << said;
  EXPECT_EQ(said.find(message), said.rfind(message)) << said;
}

}  // namespace
}  // namespace zentar
