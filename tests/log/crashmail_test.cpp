// The reading log's netmail, read by a real FidoNet tosser (crashmail): it has to take the packet
// and the stored message and import their message as netmail to the own node 2:2410/33.5.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "log/reading_log.h"
#include "temp_dir.h"
#include "test_support.h"

namespace zentar {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesWithExtension(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ext) found.push_back(e.path());
  return found;
}

std::string Field(const std::string& bytes, std::size_t offset, std::size_t size) {
  std::string f = bytes.substr(offset, size);
  return f.substr(0, f.find('\0'));
}

unsigned U16At(const std::string& bytes, std::size_t offset) {
  return static_cast<uint8_t>(bytes.at(offset)) | static_cast<uint8_t>(bytes.at(offset + 1)) << 8;
}

class CrashmailNetmail : public testing::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    ASSERT_EQ(std::system("command -v crashmail > /dev/null"), 0)
        << "crashmail is not installed (tools/install-deps.sh installs it)";
    f.clock = FakeClock({1994, 3, 4, 9, 5, 3, 7});
    for (const char* sub : {"inbound", "outbound", "temp", "create", "packets", "netmail", "bad"})
      fs::create_directories(sub);
    // "$" stands for the test's directory.
    std::string prefs = R"(SYSOP "Sysop"
LOGFILE "$/crashmail.log"
LOGLEVEL 6
DUPEFILE "$/dupes" 200
STATSFILE "$/stats"
INBOUND "$/inbound"
OUTBOUND "$/outbound"
TEMPDIR "$/temp"
CREATEPKTDIR "$/create"
PACKETDIR "$/packets"
AKA 2:2410/33.5
NETMAIL "NETMAIL" 2:2410/33.5 MSG "$/netmail"
AREA "BAD" 2:2410/33.5 MSG "$/bad"
)";
    std::string dir = fs::current_path().string();
    for (std::size_t p = prefs.find('$'); p != std::string::npos; p = prefs.find('$', p)) {
      prefs.replace(p, 1, dir);
      p += dir.size();
    }
    Write("crashmail.prefs", prefs);
  }

  // Two reading runs and a report, and for a packet a later program run: all append to one
  // message. (A later program run writes a new stored message.)
  void WriteLog(const std::string& log_setting) {
    LogSettings settings{log_setting, 2410, 33, 5};
    log.settings = settings;
    log.batch = true;
    StartReadingLog(f.ui, log, " aus VT");
    WriteLogLine(log, "BASF 312,50");
    EndReadingLog(f.ui, log, " beendet");
    f.clock.Advance(5000);
    ReportMessage(f.ui, log, "Keine Dateien gefunden", true, 0);
    StartReadingLog(f.ui, log, "");
    WriteLogLine(log, "Bayer 401,20");
    EndReadingLog(f.ui, log, " abgebrochen");
    later_run = log.assigned_kind == LogKind::kPacket;
    if (!later_run) return;
    ReadingLog later;
    later.settings = settings;
    StartReadingLog(f.ui, later, "");
    EndReadingLog(f.ui, later, " beendet");
  }

  void RunCrashmail(const std::string& args) {
    std::string command = "crashmail SETTINGS crashmail.prefs " + args + " > crashmail.out 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Read("crashmail.out");
  }

  // A message imported into the netmail area, from ZENTAR to the own point, with all of the log
  // text.
  void ExpectImported(const fs::path& path) {
    std::string msg = Read(path.string());
    ASSERT_GT(msg.size(), 190u) << Read("crashmail.log");
    EXPECT_EQ(Field(msg, 0, 36), "ZENTAR DPMI-Ver. 1.12");
    EXPECT_EQ(Field(msg, 36, 36), "Sysop");
    EXPECT_EQ(Field(msg, 72, 72), "ZENTAR-Log");
    EXPECT_EQ(U16At(msg, 166), 33u);    // destNode
    EXPECT_EQ(U16At(msg, 174), 2410u);  // destNet
    EXPECT_EQ(U16At(msg, 180), 5u);     // destPoint, taken from the TOPT line
    std::string text = msg.substr(190);
    const char* parts[] = {
        "\r\n04.03.94 09:05:03,07  Kurse aus VT einlesen\r\nBASF 312,50\r\n",
        "\r\n\r\n04.03.94 09:05:03,07  Einlesen beendet\r\n\r\n",
        "\r\n04.03.94 09:05:08,07  Keine Dateien gefunden\r\n\r\n",
        "\r\n04.03.94 09:05:08,07  Kurse einlesen\r\nBayer 401,20\r\n",
        "\r\n\r\n04.03.94 09:05:08,07  Einlesen abgebrochen\r\n\r\n",
        // the later program run
        "\r\n04.03.94 09:05:08,07  Kurse einlesen\r\n",
        "\r\n\r\n04.03.94 09:05:08,07  Einlesen beendet\r\n\r\n",
    };
    std::size_t pos = 0;
    for (std::size_t i = 0; i < (later_run ? 7u : 5u); ++i) {
      std::string part = parts[i];
      std::size_t at = text.find(part, pos);
      EXPECT_NE(at, std::string::npos) << "missing or out of order: " << part << "\nin:\n" << text;
      if (at != std::string::npos) pos = at + part.size();
    }
    EXPECT_TRUE(FilesWithExtension("bad", ".msg").empty()) << Read("crashmail.log");
  }

  testing::UiFixture f;
  ReadingLog log;
  bool later_run = false;
};

TEST_F(CrashmailNetmail, PacketIsTossedIntoTheNetmailArea) {
  fs::create_directory("MAIL");
  WriteLog("MAIL\\*.PKT");
  fs::copy_file("MAIL/ZENTAR.PKT", "inbound/0000abcd.pkt");
  RunCrashmail("TOSS NOSECURITY");
  EXPECT_TRUE(FilesWithExtension("inbound", ".bad").empty()) << Read("crashmail.log");
  std::vector<fs::path> imported = FilesWithExtension("netmail", ".msg");
  ASSERT_EQ(imported.size(), 1u) << Read("crashmail.log");
  ExpectImported(imported[0]);
}

TEST_F(CrashmailNetmail, StoredMessageIsScannedAndImported) {
  Write("netmail/lastread", std::string("\x01\x00", 2));
  WriteLog("NETMAIL\\*.MSG");
  // The tosser reads only lower-case names; it marks 2.msg sent and imports a copy.
  fs::rename("netmail/2.MSG", "netmail/2.msg");
  RunCrashmail("SCAN");
  EXPECT_NE(Read("crashmail.log").find("to \"Sysop\" at 2:2410/33.5"), std::string::npos)
      << Read("crashmail.log");
  std::vector<fs::path> messages = FilesWithExtension("netmail", ".msg");
  ASSERT_EQ(messages.size(), 2u) << Read("crashmail.log");
  ExpectImported(messages[0].filename() == "2.msg" ? messages[1] : messages[0]);
}

}  // namespace
}  // namespace zentar
