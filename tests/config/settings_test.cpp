// The parameter dialog of price files: its fields on the screen, editing each kind of field,
// the stored layouts (the only thing that writes ZENTAR.CFG here), the price-file directory
// check, the output part for writing and the look into a price file.
#include "config/settings_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/config.h"
#include "platform/cp437.h"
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
  for (const char* label : {"Kursdifferenzen", "Warnungen", "Lernmodus", "Ignorieren ab",
                            "Verzeichnis", "Kursmaske"})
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
  f.keys.AddText("../x.krs");  // no path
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
// "Einstellung speichern"; entries without their dialog yet say so; Left leaves.
TEST_F(SettingsMenuTest, TeletextSettingsAndSaving) {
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
  Key(key::kHome);
  Char(13);  // "Verzeichnisse & Dateien": not yet
  EXPECT_FALSE(std::filesystem::exists("ZENTAR.CFG"));
  Key(key::kEnd);
  Key(key::kUp);  // "Einstellung speichern"
  Char(13);
  Key(key::kLeft);
  EXPECT_EQ(SettingsMenu(f.ui, {}), key::kLeft);
  EXPECT_TRUE(f.WasShown("Fehlerhafte IO-Adresse"));
  EXPECT_TRUE(f.WasShown(std::string("noch nicht verfügbar"_cp)));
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
