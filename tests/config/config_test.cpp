// ZENTAR.CFG: defaults, reading with its reports, layouts, and the writer that keeps the file.
#include "config/config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/config_writer.h"
#include "config/display_settings.h"
#include "platform/cp437.h"
#include "temp_dir.h"
#include "test_support.h"

namespace zentar {
namespace {

// Each test runs in a temporary directory, so the bare name ZENTAR.CFG in Write, Read and the
// config functions means that test's own file. The tests share one pattern: write a file, read it
// into c, then check the values in c, the messages in reports and, for the writer, the bytes on
// disk.
class ConfigFile : public testing::InTempDir {
 protected:
  void SetUp() override {
    // The base class goes first, so that the defaults are set with the temporary directory already
    // in place.
    InTempDir::SetUp();
    ResetConfig(c);
  }
  // Empties reports first, so a test sees the messages of its latest read only. It does not reset
  // c: values of an earlier read stay unless the file sets them again, which is why loops over
  // several files call ResetConfig themselves.
  void ReadCfg() {
    reports.clear();
    // The message arrives as a view, so it is copied into a string that outlives the callback.
    ReadConfig(c, [&](std::string_view m) { reports.emplace_back(m); });
  }
  // Counts line feeds: CR LF counts once, and a last line without a line end is not counted.
  static int Lines(const std::string& text) {
    int n = 0;
    for (char ch : text) n += ch == '\n';
    return n;
  }
  Config c;
  std::vector<std::string> reports;
  testing::UiFixture f;
};

TEST_F(ConfigFile, MissingFileKeepsTheDefaults) {
  ReadCfg();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(c.text[kDaten], "ZENTAR.DAT");
  EXPECT_EQ(c.text[kAllow], "\"'$&/()-+.");
  EXPECT_EQ(c.Byte(kMaus), 2);
  EXPECT_EQ(c.Byte(kDepdat), 255);
  EXPECT_EQ(c.Word(kKorrel), 200);
  EXPECT_FLOAT_EQ(c.Real(kZins), 7.5f);
  EXPECT_EQ(c.date[kMindat], PackDate(1, 1, 1960));
  EXPECT_EQ(c.start_directory, dir_ + "/");
  EXPECT_EQ(c.input_path, dir_);
}

// Each case is a file of one line. The numbers probe the limits of their types: 300 is too large
// for the byte MAUS, while KORREL takes -5 but not 40000, as a signed 16-bit value would. Some
// reports quote the whole line, others just the value, and both in capitals.
TEST_F(ConfigFile, ValuesAndTheirReports) {
  struct Case {
    const char* line;
    const char* report;  // nullptr: none
  } cases[] = {
      {"FOO=1", "Ungültige Zeile in Konfiguration: FOO=1"},
      {"ohne Gleichheitszeichen", "Ungültige Zeile in Konfiguration: OHNE GLEICHHEITSZEICHEN"},
      {"ZINS=7,5", "Ungültige Zahl in Konfiguration: ZINS=7,5"},
      {"ZINS=007.5", nullptr},
      {"MAUS=300", "Ungültige Zahl in Konfiguration: MAUS=300"},
      {"KORREL=-5", nullptr},
      {"KORREL=40000", "Ungültige Zahl in Konfiguration: KORREL=40000"},
      {"maus=1", nullptr},
      {"KRSCFG=10", "Ungültige Angabe hinter KRSCFG: KRSCFG=10"},
      {"VTIO=0378", nullptr},
      {"VTIO=12345", "Ungültige Videotext-IO-Adresse: 12345"},
      {"VTIO=3G8", "Ungültige Videotext-IO-Adresse: 3G8"},
      {"ADDRSS=2:9999/99", nullptr},
      {"ADDRSS=2:99x/99", "Ungültige FIDO-Adresse: 99X/99"},
      {"PRN640=27,64,300", "Ungültiges Byte in Druckersteuerung: PRN640=27,64,300"},
      {"PRN720=1,2,3,4,5,6,7,8,9,10,11", "Drucker-Sequenz zu lang: PRN720=1,2,3,4,5,6,7,8,9,10,11"},
      {"MINDAT=32.1.94", "Ungültiges Datum in Konfiguration: 32.1.94"},
      {"INPUT=\\GIBTSNICHT", "Ungültiges Verzeichnis: \\GIBTSNICHT"},
      {"* Kommentar = egal", nullptr},
      {"- auch ein Kommentar", nullptr},
      {"", nullptr},
  };
  for (const Case& k : cases) {
    ResetConfig(c);
    // Written with CR LF, while the expected reports end without a CR: the line end must be gone
    // before a line is quoted.
    Write("ZENTAR.CFG", std::string(k.line) + "\r\n");
    ReadCfg();
    if (k.report) {
      // Stops the test on a wrong count, because the next line reads reports[0].
      ASSERT_EQ(reports.size(), 1u) << k.line;
      // The table is in UTF-8 but reports come in code page 437, so the umlauts match only after
      // conversion.
      EXPECT_EQ(reports[0], Utf8ToCp437(k.report));
    } else {
      EXPECT_TRUE(reports.empty()) << k.line << ": " << (reports.empty() ? "" : reports[0]);
    }
  }
}

TEST_F(ConfigFile, ReadValues) {
  Write("ZENTAR.CFG",
        "zins=007.5\nmaus=1\nVTIO=0378\nADDRSS=2:9999/99\nPRN640=27,64,300\nDaten=kurse.dat\n"
        "LOG=c:\\fido\\out\\*.pkt\nVTMIN=3\nVTMAX=9\nMAXDAT=31.12.99\n");
  ReadCfg();
  EXPECT_FLOAT_EQ(c.Real(kZins), 7.5f);
  EXPECT_EQ(c.Byte(kMaus), 1);
  // The address is read as hexadecimal, and its stored text loses the leading zero: "0378" gives
  // 0x378 and "378".
  EXPECT_EQ(c.vtio_port, 0x378);
  EXPECT_EQ(c.text[kVtio], "378");
  EXPECT_EQ(c.fido_net, 9999);
  EXPECT_EQ(c.fido_node, 99);
  EXPECT_EQ(c.fido_point, 0);
  // The zone "2:" is dropped from the stored text; without a point in the address, the point is 0.
  EXPECT_EQ(c.text[kAddrss], "9999/99");
  // 300 does not fit into a byte; the values before it are kept.
  EXPECT_EQ(c.printer[kPrn640], (std::vector<uint8_t>{27, 64}));
  EXPECT_EQ(c.text[kDaten], "KURSE.DAT");  // values are upper-cased with their keys
  EXPECT_EQ(c.text[kLog], "C:\\FIDO\\OUT\\*.PKT");
  // The file's 9 is brought down to 3, which is also VTMIN's value here.
  EXPECT_EQ(c.Byte(kVtmax), 3);
  EXPECT_EQ(c.Byte(kVtmin), 3);
  // The two-digit year 99 is taken as 1999.
  EXPECT_EQ(c.date[kMaxdat], PackDate(31, 12, 1999));
}

TEST_F(ConfigFile, BroadcastSourceIsReadAndWrittenInItsPlace) {
  EXPECT_EQ(c.text[kVtquel], "");
  // The blanks after the equals sign are not part of the value.
  Write("ZENTAR.CFG", "VTIO=378\nVTQUEL=  aufnahmen/ard.ts\nVTMIN=1\n");
  ReadCfg();
  EXPECT_TRUE(reports.empty());
  // unlike the other values it keeps its case: a URL's path or a device needs it
  EXPECT_EQ(c.text[kVtquel], "aufnahmen/ard.ts");
  // This value contains an equals sign itself, so the reader must split the line at the first one
  // only.
  c.text[kVtquel] = "http://tuner:8001/stream?Kanal=Das%20Erste";
  ASSERT_EQ(WriteConfig(c, f.ui), 0);
  // rfind with position 0 tests for a prefix. Only the head is compared, since the writer may add
  // further keys behind it.
  EXPECT_EQ(Read("ZENTAR.CFG")
                .rfind("VTIO=378\nVTQUEL=http://tuner:8001/stream?Kanal=Das%20Erste\nVTMIN=1\n", 0),
            0u);
  ReadCfg();
  EXPECT_EQ(c.text[kVtquel], "http://tuner:8001/stream?Kanal=Das%20Erste");
}

// The price-file directory keeps its spelling through reading and writing (in the key and in
// a layout); a DOS spelling in other capitals still finds the directory.
TEST_F(ConfigFile, TheInputDirectoryKeepsItsCase) {
  std::filesystem::create_directories("Kurse/neu");
  // After the 28 numbers and the volume factor 1 come five texts: "abc" is texts[0], the directory
  // texts[1], "*.krs" texts[2].
  const std::string layout =
      "KRSCFG=1\nTage\n@@@ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 "
      "27 28 1 abc " +
      dir_ + "/Kurse/neu *.krs dc sc\n";
  struct Case {
    std::string input;  // as in the file
    std::string path;   // the directory found
  } const cases[] = {
      {dir_ + "/Kurse/neu", dir_ + "/Kurse/neu"},
      {"Kurse/neu/", dir_ + "/Kurse/neu"},
      {"KURSE\\NEU", dir_ + "/Kurse/neu"},
  };
  for (const Case& k : cases) {
    ResetConfig(c);
    Write("ZENTAR.CFG", "maus=1\ninput=" + k.input + "\n" + layout);
    ReadCfg();
    EXPECT_TRUE(reports.empty()) << k.input << ": " << (reports.empty() ? "" : reports[0]);
    // One trailing slash is dropped from the stored text. Apart from that the user's spelling
    // stays, even "KURSE\NEU", while input_path holds the directory really found.
    std::string spelt = k.input.back() == '/' ? k.input.substr(0, k.input.size() - 1) : k.input;
    EXPECT_EQ(c.text[kInput], spelt);
    EXPECT_EQ(c.input_path, k.path) << k.input;
    const PriceFileLayout& l = c.layouts[1];
    EXPECT_EQ(l.texts[1], dir_ + "/Kurse/neu");
    EXPECT_EQ(l.texts[0], "ABC");  // the other texts in capitals, as before
    EXPECT_EQ(l.texts[2], "*.KRS");
    ASSERT_EQ(WriteConfig(c, f.ui), 0);
    std::string written = Read("ZENTAR.CFG");
    EXPECT_EQ(written.rfind("MAUS=1\nINPUT=" + spelt + "\nKRSCFG=1\n", 0), 0u) << written;
    EXPECT_NE(written.find(" ABC " + dir_ + "/Kurse/neu *.KRS DC SC "), std::string::npos)
        << written;
  }
}

TEST_F(ConfigFile, DuplicateKeyWarnsAndTheSecondValueWins) {
  Write("ZENTAR.CFG", "DATEN=A.DAT\nDATEN=B.DAT\n");
  ReadCfg();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Parameter doppelt in CFG-Datei: DATEN");
  EXPECT_EQ(c.text[kDaten], "B.DAT");
  // The line of the entry that won, counted from 1.
  EXPECT_EQ(c.text_line[kDaten], 2);
}

TEST_F(ConfigFile, BrokenFilesAreReadToTheEnd) {
  using namespace std::string_literals;
  // Three bad lines between two good ones. The s suffix is needed for the zero bytes: as a plain C
  // string the literal would end at the first of them.
  std::string garbage = "MAUS=1\n" + std::string(1000, 'X') + "\n\x01\x02\xff=\x80\n\0\0=1\n"s;
  garbage += "MTASK=1";  // no line end at the end of the file
  Write("ZENTAR.CFG", garbage);
  ReadCfg();
  EXPECT_EQ(c.Byte(kMaus), 1);
  EXPECT_EQ(c.Byte(kMtask), 1);
  EXPECT_TRUE(c.shared_files);
  EXPECT_EQ(reports.size(), 3u);
  // Even the line of 1000 characters must yield a report of at most 75.
  for (const std::string& r : reports) EXPECT_LE(r.size(), 75u);
}

TEST_F(ConfigFile, Layouts) {
  Write("ZENTAR.CFG",
        "DATZL=7\n"
        "KRSCFG=3\nBörse Online\n@@@ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 "
        "24 25 26 27 28 1000 ABC % *.TXT DC SC\n"
        "KRSCFG=3\nZweiter\n2 2 2 2 2 2 2 2 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
        "KRSCFG=4\nKaputt\n@ 1 2 x 4\n");
  ReadCfg();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "Warnung: Doppelte Angabe von KRSCFG: KRSCFG=3");
  EXPECT_EQ(reports[1], "Ungültige Zahl (X) in Zeile: @ 1 2 X 4"_cp);
  const PriceFileLayout& l3 = c.layouts[3];
  EXPECT_TRUE(l3.used);
  EXPECT_EQ(l3.name, "Zweiter");  // names keep their case
  EXPECT_EQ(l3.line, 5);
  EXPECT_EQ(l3.params[7], 2);  // parameter 8
  EXPECT_EQ(l3.params[8], 7);  // parameter 9 is skipped without a mark: DATZL's value stays
  EXPECT_EQ(l3.params[9], 9);  // the ninth number is parameter 10
  const PriceFileLayout& l4 = c.layouts[4];
  EXPECT_EQ(l4.params[1], 2);
  EXPECT_EQ(l4.params[2], 0);  // KURS... the reading of the line ended at "x"
  EXPECT_TRUE(l4.texts[0].empty());
}

// The first write may change the form of a value, as 6.25 becomes "  6.2500", but a second read
// and write must then change nothing. Comment line, CR LF and key order survive.
TEST_F(ConfigFile, WrittenFileReadsBackToTheSameBytes) {
  Write("ZENTAR.CFG",
        "* meine Einstellungen\r\nDATEN=KURSE.DAT\r\nZINS=6.25\r\n"
        "KRSCFG=2\r\nName\r\n@@@ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 "
        "22 23 24 25 26 27 28 1000 A % B C D\r\n");
  ReadCfg();
  ASSERT_TRUE(reports.empty());
  ASSERT_EQ(WriteConfig(c, f.ui), 0);
  std::string first = Read("ZENTAR.CFG");
  EXPECT_EQ(first.rfind("* meine Einstellungen\r\nDATEN=KURSE.DAT\r\nZINS=  6.2500\r\n", 0), 0u);
  Config again;
  // A fresh Config, so that whatever the second write puts out can come only from the file.
  ResetConfig(again);
  ReadConfig(again, [&](std::string_view m) { reports.emplace_back(m); });
  // The message is evaluated only on failure, and then reports[0] exists.
  EXPECT_TRUE(reports.empty()) << reports[0];
  ASSERT_EQ(WriteConfig(again, f.ui), 0);
  EXPECT_EQ(Read("ZENTAR.CFG"), first);
  // "%" in the file stands for an empty text, which keeps the later texts in their places.
  EXPECT_EQ(again.layouts[2].texts[1], "");
  EXPECT_FLOAT_EQ(again.layouts[2].volume_factor, 1000.0f);
  // The temporary file must not remain after a successful write.
  EXPECT_FALSE(std::filesystem::exists("ZEN$$$$$.TMP"));
}

TEST_F(ConfigFile, OnlyTextModeGetsAllOtherKeysAppended) {
  Write("ZENTAR.CFG", "TEXT=3\n");
  ReadCfg();
  ASSERT_EQ(WriteConfig(c, f.ui), 0);
  std::string text = Read("ZENTAR.CFG");
  EXPECT_EQ(text.rfind("TEXT=3\nDATEN=ZENTAR.DAT\nINDEX=ZENTAR.IDX\n", 0), 0u);  // LF kept
  // One line for TEXT, then one for each other key; the 1 is subtracted because TEXT is itself
  // among the number keys.
  EXPECT_EQ(Lines(text), 1 + kTextKeyCount + kNumberKeyCount - 1 + kPrinterKeyCount);
  EXPECT_NE(text.find("\nMINDAT=01.01.60\n"), std::string::npos);
  EXPECT_NE(text.find("\nZINS=  7.5000\n"), std::string::npos);
  EXPECT_NE(text.find("\nP&FBOX=3\n"), std::string::npos);
  EXPECT_NE(text.find("\nPRNABN=\n"), std::string::npos);
  EXPECT_EQ(text.find("TEXT=", 1), std::string::npos);  // not written twice
}

TEST_F(ConfigFile, DisplaySettingsReachTheScreen) {
  Write("ZENTAR.CFG", "TEXT=3\nHOTKEY=14\n");
  ReadCfg();
  ApplyDisplaySettings(c, f.ui);
  EXPECT_EQ(f.ui.screen.video.rows, 50);
  EXPECT_EQ(f.ui.screen.colours.hotkey, 14);
  // Changes the setting in memory without another read; HOTKEY is still 14 in c, yet monochrome
  // overrides it on the screen.
  c.number[kTextMode] = 1;
  ApplyDisplaySettings(c, f.ui);
  EXPECT_EQ(f.ui.screen.video.rows, 25);
  EXPECT_EQ(f.ui.screen.colours.hotkey, 15);  // monochrome
}

// Text mode 0 keeps the mode found at start-up: after another mode it goes back to it, so a
// terminal that was asked for 50 rows may be 25 rows again.
TEST_F(ConfigFile, TextModeZeroReturnsToTheStartUpMode) {
  struct Case {
    int mode;
    int rows;
    bool monochrome;
  };
  // The order matters, as all steps use the same screen: mode 0 comes once after 50 rows and once
  // after monochrome, and must undo either.
  const Case steps[] = {{3, 50, false}, {0, 25, false}, {1, 25, true},
                        {0, 25, false}, {3, 50, false}, {7, 25, false}};
  for (const Case& step : steps) {
    c.number[kTextMode] = step.mode;
    ApplyDisplaySettings(c, f.ui);
    SCOPED_TRACE(step.mode);
    EXPECT_EQ(f.ui.screen.video.rows, step.rows);
    // The row count is held in two places, which must agree after each change.
    EXPECT_EQ(f.ui.screen.rows, step.rows);
    EXPECT_EQ(f.ui.screen.monochrome, step.monochrome);
  }
}

}  // namespace
}  // namespace zentar
