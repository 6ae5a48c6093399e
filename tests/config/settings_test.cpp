// The parameter dialog of price files: its fields on the screen, editing each kind of field,
// the stored layouts (the only thing that writes ZENTAR.CFG here), the price-file directory
// check, the output part for writing and the look into a price file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "calendar/texts.h"
#include "config/config.h"
#include "config/config_writer.h"
#include "config/settings_menu.h"
#include "full_disk.h"
#include "platform/cp437.h"
#include "platform/program_exit.h"
#include "platform/safe_file.h"
#include "temp_dir.h"
#include "test_support.h"

namespace zentar {
namespace {

class ParameterDialog : public testing::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    ResetConfig(ConfigSettings);
    CheckInputDirectory(ConfigSettings, [](std::string_view) {});
    f.display.keep_history = true;
  }
  void Key(uint8_t ext) { f.keys.Add(InputEvent::Ext(ext)); }
  void Char(uint8_t ch) { f.keys.Add(InputEvent::Char(ch)); }
  // Home, then the cursor keys to a field.
  void Go(std::initializer_list<uint8_t> moves) {
    Key(key::kHome);
    for (uint8_t m : moves) Key(m);
  }
  double Value(NumberKey k) const { return ConfigSettings.number[k]; }
  testing::UiFixture f;
};

TEST_F(ParameterDialog, ShowsItsFieldsAndEndsWithF10OrOkButNotEsc) {
  Key(key::kF10);
  EXPECT_TRUE(PriceParameterDialog(f.ui, false));
  ASSERT_FALSE(f.Shown().empty());
  std::size_t at = f.Shown().back().find("Datum Nr.");
  ASSERT_NE(at, std::string::npos) << "the dialog was not drawn";
  EXPECT_EQ(at % 80 + 1, 3u);  // the fields' origin is column 3, row 8
  EXPECT_EQ(at / 80 + 1, 9u);
  for (const char* label :
       {"Kursdifferenzen", "Warnungen", "Lernmodus", "Ignorieren ab", "Verzeichnis", "Kursmaske"})
    EXPECT_TRUE(f.WasShown(label)) << label;

  Char(27);
  EXPECT_FALSE(PriceParameterDialog(f.ui, false));
  Key(key::kEnd);  // the last field, "OK"
  Char(13);
  EXPECT_TRUE(PriceParameterDialog(f.ui, false));
}

TEST_F(ParameterDialog, EachKindOfFieldEdits) {
  Go({});  // "Datum Nr.": a number up to 255
  Char(13);
  for (int i = 0; i < 3; ++i) Key(key::kDel);
  f.keys.AddText("7");
  Char(13);
  Go({key::kRight, key::kRight});  // "Modus" steps inaktiv, manuell, auto
  Char(13);
  Char(13);
  Go({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kRight});  // "Leerzeichen"
  Char(13);
  Go({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown});  // "Kursmarkierung"
  Char(13);
  f.keys.AddText("*");
  Char(13);
  Go({key::kRight, key::kRight, key::kDown});  // "Lerntyp": a list
  Char(13);
  Key(key::kEnd);  // "Währung"
  Char(13);
  Key(key::kF10);
  double spaces = Value(kSpaces);
  ASSERT_TRUE(PriceParameterDialog(f.ui, false));
  EXPECT_EQ(Value(kDatum), 7);
  EXPECT_EQ(Value(kLernen), 2);
  EXPECT_EQ(Value(kSpaces), spaces != 0 ? 0 : 1);
  EXPECT_EQ(Value(kKrsmrk), '*');
  EXPECT_EQ(Value(kLrntyp), 4);
  EXPECT_TRUE(f.WasShown("auto   "));
  EXPECT_FALSE(std::filesystem::exists("ZENTAR.CFG")) << "editing alone writes nothing";

  // a blank for the price mark stores 0; Esc in a field keeps the old value
  Go({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown});
  Char(13);
  Key(key::kDel);
  f.keys.AddText(" ");
  Char(13);
  Go({});
  Char(13);
  f.keys.AddText("9");
  Char(27);
  Key(key::kF10);
  ASSERT_TRUE(PriceParameterDialog(f.ui, false));
  EXPECT_EQ(Value(kKrsmrk), 0);
  EXPECT_EQ(Value(kDatum), 7);
}

TEST_F(ParameterDialog, AnInvalidDirectoryIsReportedAndEditedAgain) {
  std::filesystem::create_directory("kurse");
  Key(key::kEnd);
  Key(key::kUp);  // "Kursmaske"
  Key(key::kUp);  // "Verzeichnis"
  Char(13);
  for (int i = 0; i < 20; ++i) Key(key::kDel);
  f.keys.AddText("fehlt");
  Char(13);
  Char(13);  // the message
  for (int i = 0; i < 5; ++i) Key(key::kDel);
  f.keys.AddText("kurse");
  Char(13);
  Key(key::kF10);
  ASSERT_TRUE(PriceParameterDialog(f.ui, false));
  EXPECT_TRUE(f.WasShown(std::string("Ungültiges Verzeichnis"_cp)));
  EXPECT_EQ(ConfigSettings.text[kInput], "kurse");
  EXPECT_EQ(std::filesystem::path(ConfigSettings.input_path).filename(), "kurse");
}

TEST_F(ParameterDialog, LayoutsAreStoredInTheFileAndLoadedBack) {
  ConfigSettings.number[kDatum] = 3;
  ConfigSettings.text[kKrssq1] = "DCV";
  // Ctrl+L on an empty slot
  Char(12);
  Char(13);
  Char(13);  // "Eintrag ist noch nicht belegt"
  Char(27);
  // Ctrl+S on slot 2: a name, stored and written
  Char(19);
  Key(key::kHome);
  Key(key::kDown);
  Char(13);
  f.keys.AddText("Meine Bank");
  Char(13);
  Key(key::kF10);
  ASSERT_TRUE(PriceParameterDialog(f.ui, false));
  EXPECT_TRUE(f.WasShown("Eintrag ist noch nicht belegt"));
  EXPECT_TRUE(f.WasShown("-frei-"));
  ASSERT_TRUE(std::filesystem::exists("ZENTAR.CFG"));
  Config read;
  ResetConfig(read);
  ReadConfig(read, [](std::string_view) {});
  EXPECT_TRUE(read.layouts[1].used);
  EXPECT_EQ(read.layouts[1].name, "Meine Bank");
  EXPECT_EQ(read.layouts[1].params[0], 3);  // DATUM
  EXPECT_EQ(read.layouts[1].texts[3], "DCV");

  // changed, then loaded back from the slot
  ConfigSettings.number[kDatum] = 9;
  ConfigSettings.text[kKrssq1] = "C";
  Char(12);
  Key(key::kHome);
  Key(key::kDown);
  Char(13);
  // storing over an occupied slot asks first; "Nein" keeps it
  Char(19);
  Char(13);
  f.keys.AddText("N");
  Char(27);
  Key(key::kF10);
  ASSERT_TRUE(PriceParameterDialog(f.ui, false));
  EXPECT_EQ(Value(kDatum), 3);
  EXPECT_EQ(ConfigSettings.text[kKrssq1], "DCV");
  EXPECT_TRUE(f.WasShown(std::string("Alten Eintrag überschreiben?"_cp)));
}

TEST_F(ParameterDialog, PgDnOpensTheOutputSettingsOnlyForWriting) {
  Key(key::kPgDn);
  Key(key::kF10);
  EXPECT_TRUE(PriceParameterDialog(f.ui, false));
  EXPECT_FALSE(f.WasShown("Datumsformat"));

  Key(key::kPgDn);
  Key(key::kHome);
  Key(key::kDown);
  Key(key::kDown);  // "Datumsformat"
  Char(13);
  Key(key::kEnd);  // JJ-MM-TT
  Char(13);
  Key(key::kDown);  // "Formatierung in Datei"
  Char(13);
  Key(key::kHome);  // LÜCKE
  Char(13);
  Key(key::kEnd);
  Char(13);  // "OK" ends both
  EXPECT_TRUE(PriceParameterDialog(f.ui, true));
  EXPECT_TRUE(f.WasShown("Datumsformat"));
  EXPECT_EQ(Value(kDatart), 3);
  EXPECT_EQ(Value(kLinfrm), 0);
}

TEST_F(ParameterDialog, CtrlEShowsTheBeginningOfAPriceFile) {
  Write("IBM.KRS", "IBM\n01.02.99 84.5\n02.02.99 85.25\n");
  Char(5);
  for (int i = 0; i < 5; ++i) Key(key::kDel);  // the preset mask
  f.keys.AddText("../x.krs");                  // no path
  Char(13);
  Char(13);
  Char(5);
  for (int i = 0; i < 5; ++i) Key(key::kDel);
  f.keys.AddText("nix.krs");
  Char(13);
  Char(13);
  Char(5);
  Char(13);  // the default mask *.KRS finds IBM.KRS
  Char(' ');
  Char(27);
  EXPECT_FALSE(PriceParameterDialog(f.ui, false));
  EXPECT_TRUE(f.WasShown("Pfadangabe nicht erlaubt"));
  EXPECT_TRUE(f.WasShown("Datei nicht gefunden"));
  EXPECT_TRUE(f.WasShown("02.02.99 85.25"));
}

}  // namespace
}  // namespace zentar

namespace zentar {
namespace {

class SettingsMenuTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    ResetConfig(ConfigSettings);
    f.display.keep_history = true;
  }
  void Key(uint8_t ext) { f.keys.Add(InputEvent::Ext(ext)); }
  void Char(uint8_t ch) { f.keys.Add(InputEvent::Char(ch)); }
  testing::UiFixture f;
};

// The pull-down opens the teletext dialog: a wrong I/O address is refused and edited again,
// "Erster Suchkreis" above "Letzter Suchkreis" comes down to it; nothing is written until
// "Einstellung speichern"; Left leaves.
TEST_F(SettingsMenuTest, TeletextSettingsAndSaving) {
  Key(key::kHome);
  for (int e = 1; e < 5; ++e) Key(key::kDown);
  Char(13);  // "Videotext-Steuerung"
  Char(13);  // IO-Adresse
  f.keys.AddText("XYZ");
  Char(13);
  Char(13);  // "Fehlerhafte IO-Adresse"
  for (int i = 0; i < 3; ++i) Key(key::kDel);
  f.keys.AddText("2F8");
  Char(13);
  Key(key::kEnd);  // "Letzter Suchkreis"
  Char(13);
  Key(key::kDel);
  f.keys.AddText("1");
  Char(13);
  Key(key::kUp);  // "Erster Suchkreis"
  Char(13);
  Key(key::kDel);
  f.keys.AddText("3");
  Char(13);
  Char(27);  // leave the dialog
  EXPECT_FALSE(std::filesystem::exists("ZENTAR.CFG"));
  Key(key::kEnd);
  Key(key::kUp);  // "Einstellung speichern"
  Char(13);
  Key(key::kLeft);
  EXPECT_EQ(SettingsMenu(f.ui, {}), key::kLeft);
  EXPECT_TRUE(f.WasShown("Fehlerhafte IO-Adresse"));
  EXPECT_TRUE(f.WasShown("ZENTAR.CFG geschrieben"));
  EXPECT_EQ(ConfigSettings.text[kVtio], "2F8");
  EXPECT_EQ(ConfigSettings.vtio_port, 0x2F8);
  EXPECT_EQ(ConfigSettings.Byte(kVtmax), 1);
  EXPECT_EQ(ConfigSettings.Byte(kVtmin), 1);
  Config read;
  ResetConfig(read);
  ReadConfig(read, [](std::string_view) {});
  EXPECT_EQ(read.text[kVtio], "2F8");
  EXPECT_EQ(read.Byte(kVtmin), 1);
}

}  // namespace
}  // namespace zentar

namespace zentar {
namespace {

class SettingsDialogs : public SettingsMenuTest {
 protected:
  // Home, then the keys, then Enter on the field reached.
  void Open(std::initializer_list<uint8_t> moves) {
    Key(key::kHome);
    for (uint8_t m : moves) Key(m);
    Char(13);
  }
  void Type(const std::string& text, int clear = 12) {
    for (int i = 0; i < clear; ++i) Key(key::kDel);
    f.keys.AddText(text.c_str());
    Char(13);
  }
  double Value(NumberKey k) const { return ConfigSettings.number[k]; }
};

// "Chart-Darstellung": numbers above their maximum are ignored, yes/no fields toggle, dates
// become dates, the real keeps its decimal; the moving-average window edits days and colours.
TEST_F(SettingsDialogs, ChartSettings) {
  const uint8_t down = key::kDown;
  double log_chart = Value(kLogcha);
  Open({down, down, down, down, down, down});  // "Momentum (Tage)"
  Type("30");
  Open({down, down, down, down, down, down});
  Type("10000");
  Open({key::kRight});  // "bis zum"
  Type("1.12.99");
  Open({down, down, key::kRight});                    // "logarithmisch"
  Open({down, down, down, down, down, key::kRight});  // "Min-Zoomfaktor"
  Type("2,5");
  Open({down, down, down, down, down, down, key::kRight, down, down});  // "P&F Box-Umkehr"
  Type("100");
  Key(key::kEnd);   // "Beschriftung"
  Key(key::kLeft);  // "Gleit. Durchschnitte"
  Char(13);
  Key(key::kHome);
  Char(13);
  Type("38", 4);
  Key(key::kRight);  // its colour: one further with PgUp
  Key(key::kPgUp);
  Char(13);
  Key(key::kHome);  // the window remembers its field: left on the first, as found
  Char(27);
  Char(27);
  RunSettingsEntry(f.ui, 3);
  EXPECT_EQ(Value(kMoment), 30);
  EXPECT_EQ(ConfigSettings.date[kMaxdat], PackedDateFromText("1.12.99"));
  EXPECT_EQ(Value(kLogcha), log_chart != 0 ? 0 : 1);
  EXPECT_DOUBLE_EQ(Value(kMinfak), 2.5);
  EXPECT_EQ(Value(kPfbox), 3);  // above 99: kept
  EXPECT_EQ(Value(kGld1), 38);
  EXPECT_EQ(Value(kGldc1), 4);  // Cyan (3) and one on
  EXPECT_TRUE(f.WasShown("Tage  Farbe"));
  EXPECT_FALSE(std::filesystem::exists("ZENTAR.CFG"));
}

// Colours wrap around 0..255 both ways; the text mode changes the screen and the bar and the
// key legend are put back in the new mode.
TEST_F(SettingsDialogs, ColoursWrapAndTheTextModeChangesTheScreen) {
  ConfigSettings.number[kForegr] = 255;
  ConfigSettings.number[kBackgr] = 0;
  WriteTextAttr(f.ui.screen, 1, 1, "  Kurse     Depot", 0x30);
  f.ui.screen.rows = f.ui.screen.video.rows - 1;
  Open({key::kDown});  // "Vordergrund"
  Key(key::kUp);
  Char(13);
  Key(key::kRight);  // "Hintergrund": PgDn opens it and steps at once
  Key(key::kPgDn);
  Char(27);
  Open({key::kRight});  // "Text-Modus"
  Key(key::kEnd);       // "3 VGA 50x16"
  Char(13);
  Char(27);
  RunSettingsEntry(f.ui, 2);
  EXPECT_EQ(Value(kForegr), 0);
  EXPECT_EQ(Value(kBackgr), 255);
  EXPECT_EQ(Value(kTextMode), 3);
  EXPECT_EQ(f.ui.screen.video.rows, 50);
  EXPECT_EQ(f.ui.screen.rows, 49);
  EXPECT_EQ(f.Row(1, 1, 17), "  Kurse     Depot");
  EXPECT_NE(f.Row(50).find("= Hotkey"), std::string::npos);
}

// The first row of "Display-Modi & Farben": the longest graphics mode ends before the label of
// the text mode.
TEST_F(SettingsDialogs, TheGraphicsModeLeavesRoomForTheNextLabel) {
  ConfigSettings.number[kGrafik] = 0;
  f.display.keep_history = true;
  Char(27);
  RunSettingsEntry(f.ui, 2);
  EXPECT_TRUE(f.WasShown("0 Self-Detect Text-Modus")) << f.Shown().back();
}

// "Verzeichnisse & Dateien": the database's names change only together, differ and are not
// empty; a database that does not load brings the old one back.
TEST_F(SettingsDialogs, DatabaseNamesChangeTogetherOrNotAtAll) {
  std::vector<std::string> loads;
  bool load_ok = false;
  SettingsHooks hooks;
  hooks.load_database = [&] {
    loads.push_back(ConfigSettings.text[kDaten] + "/" + ConfigSettings.text[kIndex]);
    bool ok = load_ok || loads.size() > 1;
    return ok;
  };
  Open({key::kDown});  // "Name der Zentar-Datenbank" only
  Type("NEU.DAT", 44);
  Char(27);
  Char(13);  // "... nur gemeinsam ändern"; the dialog again
  Open({key::kDown, key::kDown});
  Type("NEU.DAT", 44);
  Char(27);
  Char(13);  // "... unterschiedliche Namen"
  Open({key::kDown, key::kDown});
  Type("NEU.IDX", 44);
  Char(27);
  Char(13);  // the load fails: "Datenbank konnte nicht geladen werden", then the old one
  RunSettingsEntry(f.ui, 1, hooks);
  EXPECT_TRUE(
      f.WasShown(std::string("Sie können Datenbank und Indexdatei nur gemeinsam ändern"_cp)));
  EXPECT_TRUE(
      f.WasShown(std::string("Datenbank und Indexdatei müssen unterschiedliche Namen haben"_cp)));
  EXPECT_TRUE(f.WasShown("Datenbank konnte nicht geladen werden"));
  EXPECT_TRUE(f.WasShown("Lade alte Datenbank"));
  EXPECT_EQ(loads, (std::vector<std::string>{"NEU.DAT/NEU.IDX", "ZENTAR.DAT/ZENTAR.IDX"}));
  EXPECT_EQ(ConfigSettings.text[kDaten], "ZENTAR.DAT");

  load_ok = true;
  loads.clear();
  Open({key::kDown});
  Type("B.DAT", 44);
  Open({key::kDown, key::kDown});
  Type("B.IDX", 44);
  Open({key::kDown, key::kDown, key::kDown});  // the log
  Type("LESEN.LOG", 44);
  Char(27);
  bool told = false;
  hooks.settings_changed = [&] { told = true; };
  RunSettingsEntry(f.ui, 1, hooks);
  EXPECT_EQ(loads, (std::vector<std::string>{"B.DAT/B.IDX"}));
  EXPECT_EQ(ConfigSettings.text[kIndex], "B.IDX");
  EXPECT_EQ(ConfigSettings.text[kLog], "LESEN.LOG");
  EXPECT_TRUE(told);
}

// The price-file directory in "Verzeichnisse & Dateien" and in "Kurse einlesen": a refused
// directory is edited again, and Esc then puts back the one before, with its full path.
TEST_F(SettingsDialogs, EscAfterARefusedDirectoryKeepsTheOldOne) {
  std::filesystem::create_directory("Kurse");
  struct Case {
    int entry;
    std::initializer_list<uint8_t> moves;  // from Home to the directory field
    uint8_t leave;                         // ends the dialog afterwards
  } const cases[] = {
      {1, {}, 27},
      {4, {key::kEnd, key::kUp, key::kUp}, key::kF10},
  };
  for (const Case& c : cases) {
    ConfigSettings.text[kInput] = "Kurse";
    ASSERT_TRUE(CheckInputDirectory(ConfigSettings, [](std::string_view) {}));
    f.display.history.clear();
    Open(c.moves);
    Type("/gibt/es/nicht", 44);
    Char(13);  // the message
    f.keys.AddText("x");
    Char(27);  // the field
    if (c.leave == 27)
      Char(27);
    else
      Key(c.leave);
    RunSettingsEntry(f.ui, c.entry, SettingsHooks{});
    EXPECT_TRUE(f.WasShown(std::string("Ungültiges Verzeichnis"_cp))) << c.entry;
    EXPECT_EQ(ConfigSettings.text[kInput], "Kurse") << c.entry;
    EXPECT_EQ(ConfigSettings.input_path, dir_ + "/Kurse") << c.entry;
    EXPECT_EQ(f.keys.Remaining(), 0u) << c.entry;
  }
}

// "Depotsaldo & Anleihen" and "Drucker-Einstellungen": lists, reals with " %", dates, cycles
// and byte sequences (a wrong one is said and the old one stays).
TEST_F(SettingsDialogs, DepotAndPrinterSettings) {
  Open({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown});  // "Saldierungsart"
  Key(key::kDown);
  Key(key::kDown);  // "Best"
  Char(13);
  Open({key::kRight, key::kDown, key::kDown});  // "Anleihengebühr"
  Type("0,5");
  Open({key::kRight, key::kDown, key::kDown, key::kDown, key::kDown,
        key::kDown});  // "Bilanzieren ab"
  Type("1.7.98");
  Char(27);
  RunSettingsEntry(f.ui, 6);
  EXPECT_EQ(Value(kDepIo), 2);
  EXPECT_DOUBLE_EQ(Value(kAnlgeb), 0.5);
  EXPECT_EQ(ConfigSettings.date[kBilanz], PackedDateFromText("1.7.98"));
  EXPECT_TRUE(f.WasShown("Abrechnen nach"));
  EXPECT_TRUE(f.WasShown("  0.500 %"));

  Open({});                        // "Druckertyp": Epson 9 pin, HP Deskjet
  Open({key::kDown, key::kDown});  // [640]
  Type("27,64");
  Open({key::kDown, key::kDown, key::kDown});  // [720]
  Type("27,300");
  Char(13);                                                                        // the message
  Open({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown});  // "in"
  Type("1,2,3,4,5,6,7,8,9,10,11");
  Char(13);
  Char(27);
  ConfigSettings.printer[kPrn720] = {27, 42};
  RunSettingsEntry(f.ui, 7);
  EXPECT_EQ(Value(kPrntyp), 1);
  EXPECT_EQ(ConfigSettings.printer[kPrn640], (std::vector<uint8_t>{27, 64}));
  EXPECT_EQ(ConfigSettings.printer[kPrn720], (std::vector<uint8_t>{27, 42}));
  EXPECT_TRUE(ConfigSettings.printer[kPrnabg].empty());
  EXPECT_TRUE(f.WasShown(std::string("Ungültiges Byte in Druckersteuerung"_cp)));
  EXPECT_TRUE(f.WasShown("Drucker-Sequenz zu lang"));
  EXPECT_TRUE(f.WasShown("HP Deskjet"));
}

// The pull-down and its dialogs open where they were left, as long as the Ui lives; another
// Ui opens them on their first entry.
TEST_F(SettingsDialogs, ThePullDownAndItsDialogsOpenWhereTheyWereLeft) {
  Open({key::kDown, key::kDown});  // "Chart-Darstellung"
  Key(key::kHome);
  for (int i = 0; i < 6; ++i) Key(key::kDown);  // "Momentum (Tage)"
  Char(27);
  Char(27);
  EXPECT_EQ(SettingsMenu(f.ui, {}), key::kEsc);
  Char(13);  // "Chart-Darstellung" again
  Char(13);  // "Momentum (Tage)" again
  Type("44");
  Char(27);
  Char(27);
  EXPECT_EQ(SettingsMenu(f.ui, {}), key::kEsc);
  EXPECT_EQ(Value(kMoment), 44);

  testing::UiFixture other;
  other.display.keep_history = true;
  other.keys.Add(InputEvent::Char(13));  // "Verzeichnisse & Dateien"
  other.keys.Add(InputEvent::Char(27));
  other.keys.Add(InputEvent::Char(27));
  EXPECT_EQ(SettingsMenu(other.ui, {}), key::kEsc);
  EXPECT_TRUE(other.WasShown("Name der Zentar-Datenbank"));
  EXPECT_FALSE(other.WasShown("Momentum (Tage)"));
}

// The lists of a dialog opened from the pull-down (and the key legends of the parameter
// dialog) open framed at their field, with their title, over the dialog and the pull-down;
// taking the value that was set gives back the screen as it was before, cell for cell.
TEST_F(SettingsDialogs, ListsOverThePullDownPutBackWhatWasUnderThem) {
  struct Case {
    const char* what;
    int entry;                   // of the pull-down
    std::vector<uint8_t> moves;  // to the field, after Home
    std::string marker;          // only on the screen while the list is open
    int left, top;               // the list's frame; 0: centred
    std::string title;
  };
  const uint8_t down = key::kDown;
  const std::vector<Case> cases = {
      {"Grafik-Modus", 2, {}, "640x480x 16", 30, 8, ""},
      {"Text-Modus", 2, {key::kRight}, "Monochrom 25x 2", 55, 8, ""},
      {"Saldierungsart", 6, {down, down, down, down, down}, "Worst", 31, 18, "Abrechnen nach"},
      {"legend of Kurse einlesen", 4, {}, "Konfiguration laden", 0, 0, "Hilfe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::UiFixture u;
    u.display.keep_history = true;
    auto key = [&u](uint8_t ext) { u.keys.Add(InputEvent::Ext(ext)); };
    auto chr = [&u](uint8_t ch) { u.keys.Add(InputEvent::Char(ch)); };
    key(key::kHome);
    for (int e = 1; e < c.entry; ++e) key(key::kDown);
    chr(13);
    if (c.entry == 4) {
      key(key::kF1);
    } else {
      key(key::kHome);
      for (uint8_t m : c.moves) key(m);
      chr(13);
    }
    chr(13);  // the entry the list starts on: the value set, or "CR   Auswahl"
    chr(27);
    chr(27);
    SettingsMenu(u.ui, {});

    const auto shown = u.Shown();
    std::size_t first = shown.size(), last = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i].find(c.marker) != std::string::npos) {
        first = std::min(first, i);
        last = i;
      }
    ASSERT_LT(first, shown.size()) << "the list was never shown";
    ASSERT_GT(first, 0u);
    ASSERT_LT(last + 1, shown.size());
    const std::string& open = shown[first];
    auto at = [&open](int col, int row) {
      return static_cast<uint8_t>(open[static_cast<std::size_t>((row - 1) * 80 + col - 1)]);
    };
    int left = c.left, top = c.top;
    if (left == 0) {  // centred: the frame is found from its title
      std::size_t p = open.find(" " + c.title + " ");
      ASSERT_NE(p, std::string::npos) << open;
      top = static_cast<int>(p / 80) + 1;
      left = static_cast<int>(p % 80) + 1;
      while (left > 1 && at(left, top) != 0xDA) --left;
    }
    EXPECT_EQ(at(left, top), 0xDA) << "no frame at the field";
    if (!c.title.empty()) {
      EXPECT_NE(open.substr(static_cast<std::size_t>((top - 1) * 80 + left - 1), 40).find(c.title),
                std::string::npos);
    }
    EXPECT_NE(open.find("Verzeichnisse & Dateien"), std::string::npos) << "the pull-down went";
    EXPECT_EQ(u.display.history[last + 1].cells, u.display.history[first - 1].cells)
        << "before:\n"
        << shown[first - 1] << "\nafter:\n"
        << shown[last + 1];
  }
}

// "Einstellung laden" reads the file again; "Einstellung speichern" writes the values in
// memory back in place, with the user's comments.
TEST_F(SettingsDialogs, LoadingAndSavingTheFile) {
  Write("ZENTAR.CFG", "* meine Einstellungen\r\nMOMENT=20\r\n- Ende\r\nRSI=9\r\n");
  Key(key::kHome);
  for (int i = 1; i < 8; ++i) Key(key::kDown);
  Char(13);  // "Einstellung laden"
  Char(27);
  EXPECT_EQ(SettingsMenu(f.ui, {}), key::kEsc);
  EXPECT_TRUE(f.WasShown("ZENTAR.CFG gelesen"));
  EXPECT_EQ(Value(kMoment), 20);
  EXPECT_EQ(Value(kRsi), 9);
  ConfigSettings.number[kMoment] = 25;
  RunSettingsEntry(f.ui, 9);
  std::ifstream in("ZENTAR.CFG", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("* meine Einstellungen\r\nMOMENT=25\r\n- Ende\r\nRSI=9\r\n", 0), 0u) << text;
}

// Keys from a script; before the key with the number `at` (1-based) is handed out, `action`
// runs (the disk gets room while the question waits).
class KeysWithAction : public KeySource {
 public:
  KeysWithAction(ScriptedKeys& keys, int at, std::function<void()> action)
      : keys_(keys), at_(at), action_(std::move(action)) {}
  bool Next(InputEvent& event, int timeout_ms) override {
    if (action_ && keys_.consumed + 1 == at_ && keys_.Remaining() > 0 && timeout_ms != 0) {
      action_();
      action_ = nullptr;
    }
    return keys_.Next(event, timeout_ms);
  }

 private:
  ScriptedKeys& keys_;
  int at_;
  std::function<void()> action_;
};

// "Einstellung speichern" on a disk that is full: the disk error and its question each time,
// ZENTAR.CFG byte for byte as it was after every failed try and no temporary left; a try with
// room again writes the whole file, and a stored layout is refused the same way.
class SettingsOnFullDisk : public testing::OnSmallDisk {
 protected:
  void SetUp() override {
    OnSmallDisk::SetUp();
    if (IsSkipped()) return;
    old_text = "* meine Einstellungen\r\nMOMENT=20\r\n- Ende\r\nRSI=9\r\n";
    for (int i = 0; i < 60; ++i) old_text += "* Zeile " + std::to_string(i) + " der Notizen\r\n";
    Write("ZENTAR.CFG", old_text);
    ResetConfig(ConfigSettings);
    ReadConfig(ConfigSettings, [](std::string_view) {});
    f.display.keep_history = true;
  }
  void TearDown() override {
    g_safe_file_faults = {};
    OnSmallDisk::TearDown();
  }
  std::string old_text;
  testing::UiFixture f;
};

TEST_F(SettingsOnFullDisk, SavingKeepsTheOldFileWholeAndTriesAgainFromTheStart) {
  ConfigSettings.number[kMoment] = 25;
  FillDisk();
  // "j" with the disk still full, then "j" once the disk has room
  f.keys.AddText("jj");
  KeysWithAction keys(f.keys, 2, [&] {
    EXPECT_EQ(Read("ZENTAR.CFG"), old_text);
    EXPECT_EQ(Names(), "ZENTAR.CFG ");
    FreeDisk();
  });
  f.ui.input = &keys;
  RunSettingsEntry(f.ui, 9);
  EXPECT_TRUE(f.WasShown("Plattenfehler bei File-Refresh (Disk write error)"));
  EXPECT_TRUE(f.WasShown("Nochmal versuchen? (Try again?) J"));
  EXPECT_TRUE(f.WasShown("ZENTAR.CFG geschrieben"));
  EXPECT_EQ(f.keys.Remaining(), 0u);
  std::string text = Read("ZENTAR.CFG");
  EXPECT_EQ(text.rfind("* meine Einstellungen\r\nMOMENT=25\r\n- Ende\r\nRSI=9\r\n", 0), 0u);
  EXPECT_NE(text.find("* Zeile 59 der Notizen\r\nDATEN=ZENTAR.DAT\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nUMSFAK=  1.0000\r\n"), std::string::npos);
  EXPECT_EQ(Names(), "ZENTAR.CFG ");
}

TEST_F(SettingsOnFullDisk, NoEndsTheProgramWithTheOldFileWhole) {
  ConfigSettings.number[kMoment] = 25;
  FillDisk();
  f.keys.AddText("n");
  try {
    RunSettingsEntry(f.ui, 9);
    FAIL() << "N ends the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_TRUE(f.WasShown("Plattenfehler bei File-Refresh (Disk write error)"));
  EXPECT_FALSE(f.WasShown("ZENTAR.CFG geschrieben"));
  EXPECT_EQ(Read("ZENTAR.CFG"), old_text);
  EXPECT_EQ(Names(), "ZENTAR.CFG ");
}

// A file that cannot be made at all (a directory stands in its place): said with its error,
// nothing asked; the keys that were to be appended keep no line number.
TEST_F(SettingsMenuTest, AConfigurationThatCannotBeWrittenIsSaid) {
  std::filesystem::create_directory("ZENTAR.CFG");
  Char(13);  // the message waits
  RunSettingsEntry(f.ui, 9);
  EXPECT_TRUE(f.WasShown("ZENTAR.CFG konnte nicht geschrieben werden (Fehler 21)"));
  EXPECT_FALSE(f.WasShown("ZENTAR.CFG geschrieben"));
  EXPECT_EQ(ConfigSettings.text_line[kDaten], 0);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

// The first try fails at its first write: "n" ends the program with the file as it was and
// no line numbers for keys it does not have; after "j" the second try writes the whole file.
TEST_F(SettingsMenuTest, ATryAfterAFailedWriteWritesTheWholeFile) {
  struct ResetFaults {
    ~ResetFaults() { g_safe_file_faults = {}; }
  } reset;
  Write("ZENTAR.CFG", "MOMENT=20\r\n");
  ReadConfig(ConfigSettings, [](std::string_view) {});
  ASSERT_EQ(ConfigSettings.text_line[kDaten], 0);
  g_safe_file_faults = {};
  g_safe_file_faults.name = "ZENTAR.CFG";
  g_safe_file_faults.fail_write_at = 1;
  f.keys.AddText("n");
  EXPECT_THROW(WriteConfig(ConfigSettings, f.ui), ProgramExit);
  EXPECT_EQ(Read("ZENTAR.CFG"), "MOMENT=20\r\n");
  EXPECT_EQ(ConfigSettings.text_line[kDaten], 0);

  g_safe_file_faults.writes = 0;
  f.keys.AddText("j");
  EXPECT_EQ(WriteConfig(ConfigSettings, f.ui), 0);
  EXPECT_EQ(g_safe_file_faults.writes, 2);
  EXPECT_EQ(Read("ZENTAR.CFG").rfind("MOMENT=20\r\nDATEN=ZENTAR.DAT\r\nINDEX=ZENTAR.IDX\r\n", 0),
            0u);
  EXPECT_EQ(ConfigSettings.text_line[kDaten], 2);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

}  // namespace
}  // namespace zentar
