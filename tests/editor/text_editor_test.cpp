// The information texts: entries found and replaced in WPINFO.TXT's bytes, the editor's keys,
// and storing through a temporary file that never leaves a half file behind.
#include "editor/text_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/info_file.h"
#include "full_disk.h"
#include "platform/cp437.h"
#include "platform/safe_file.h"
#include "temp_dir.h"
#include "test_support.h"

namespace zentar {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// The files in the current directory: no temporary may be left behind.
std::string Names() {
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names += e.path().filename().string() + " ";
  return names;
}

std::string ReadAll(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(InfoFile, EntriesAreFoundAndReplacedLeavingEveryOtherByte) {
  const std::string line76(76, 'x'), line77(77, 'y');
  struct Case {
    std::string file;
    std::string name;
    Lines read;         // the entry's lines as the editor gets them
    Lines edited;       // what the editor gives back
    std::string after;  // the file then
  } cases[] = {
      // the first of two entries for the same name; the second stays
      {"vorab\r\n@ALPHA\r\nalt\r\n@BETA\r\nb\r\n@ALPHA\r\nzwei\r\n",
       "ALPHA",
       {"alt"},
       {"neu", "x"},
       "vorab\r\n@ALPHA\r\nneu\r\nx\r\n@BETA\r\nb\r\n@ALPHA\r\nzwei\r\n"},
      // an empty text takes the entry out, header and all
      {"@ALPHA\r\nalt\r\n@BETA\r\nb\r\n", "ALPHA", {"alt"}, {}, "@BETA\r\nb\r\n"},
      // 76 characters stay, 77 are cut to 75 and "&"
      {"@A\n" + line76 + "\n" + line77 + "\n",
       "A",
       {line76, std::string(75, 'y') + "&"},
       {"k"},
       "@A\nk\n"},
      // line ends of CR alone: found, and the new lines end the same way
      {"@A\rsatz\r@B\rb\r", "B", {"b"}, {"c", "d"}, "@A\rsatz\r@B\rc\rd\r"},
      // bytes of every kind outside the entry stay as they were
      {"\x00\xff\x1a\r\n@Q\r\n\x01zwei\r\n@R\r\n\xfe"s,
       "R",
       {"\xfe"},
       {"r"},
       "\x00\xff\x1a\r\n@Q\r\n\x01zwei\r\n@R\r\nr\r\n"s},
      // no entry: appended, after a line end where the file had none
      {"@A\r\na", "NEU", {}, {"text"}, "@A\r\na\r\n@NEU\r\ntext\r\n"},
      {"", "NEU", {}, {"text"}, "@NEU\r\ntext\r\n"},
  };
  for (const Case& c : cases) {
    InfoEntry e = FindInfoEntry(c.file, c.name);
    EXPECT_EQ(e.lines, c.read) << c.name;
    EXPECT_EQ(ReplaceInfoEntry(c.file, e, c.name, c.edited), c.after) << c.name;
  }
  EXPECT_TRUE(FindInfoEntry("@A\n" + line77 + "\n", "A").cut_lines);
  EXPECT_FALSE(FindInfoEntry("@A\n" + line76 + "\n", "A").cut_lines);
  std::string many = "@A\n";
  for (std::size_t k = 0; k <= kMaxEditorLines; ++k) many += "z\n";
  InfoEntry e = FindInfoEntry(many, "A");
  EXPECT_TRUE(e.too_many_lines);
  EXPECT_EQ(e.lines.size(), kMaxEditorLines);
}

class Editor : public testing::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    f.display.keep_history = true;
  }
  void Key(uint8_t ext) { f.keys.Add(InputEvent::Ext(ext)); }
  void Char(uint8_t ch) { f.keys.Add(InputEvent::Char(ch)); }
  void Text(const char* t) { f.keys.AddText(t); }
  bool Run(Lines& lines, bool read_only = false) {
    bool save = TextEditor(f.ui, lines, 2, 10, 79, 25, read_only);
    EXPECT_EQ(f.keys.Remaining(), 0u);
    return save;
  }
  testing::UiFixture f;
};

TEST_F(Editor, TypingEnterAndLeaving) {
  Lines lines;
  Text("Hallo");
  Char(13);  // the last line: a new one
  Text("Welt");
  Key(key::kUp);
  Key(key::kIns);  // insert mode: Enter splits the line at the cursor
  Key(key::kHome);
  Key(key::kRight);
  Key(key::kRight);
  Char(13);
  Key(key::kF10);
  Text("j");
  EXPECT_TRUE(Run(lines));
  EXPECT_EQ(lines, (Lines{"Ha", "llo", "Welt"}));
  EXPECT_TRUE(f.WasShown(" Beenden mit F10 "));
  EXPECT_TRUE(f.WasShown(std::string("Änderungen speichern?"_cp)));
}

TEST_F(Editor, JoiningDeletingAndMoving) {
  Lines lines = {"eins", "zwei", std::string(40, 'a'), std::string(40, 'b')};
  Key(key::kEnd);
  Key(key::kDel);  // "eins" + "zwei"
  Key(key::kDown);
  Key(key::kEnd);
  Key(key::kDel);  // 40 + 40 is refused
  Key(key::kDown);
  Key(key::kHome);
  Char(8);  // refused as well
  Key(key::kCtrlHome);
  Char(25);  // ^Y: the first line goes
  Key(key::kCtrlEnd);
  Key(key::kHome);
  Text("X");      // overwrites on the last line
  Key(key::kF1);  // the legend: "^Home  Textanfang"
  Key(key::kDown);
  Char(13);
  Key(key::kHome);  // the column stays from line to line
  Text("Y");
  Key(key::kF10);
  Char(27);  // back to the editor
  Char(26);  // ^Z
  Char(13);  // Ja
  EXPECT_TRUE(Run(lines));
  EXPECT_EQ(lines, (Lines{"Y" + std::string(39, 'a'), "X" + std::string(39, 'b')}));
  EXPECT_TRUE(f.WasShown("^Y     Zeile l\x94schen"));
}

TEST_F(Editor, PagesAndTheOnlyLine) {
  Lines lines;
  for (int k = 0; k < 40; ++k) lines.push_back("z" + std::to_string(k));
  Key(key::kPgDn);  // a page is 14 lines: 13 on
  Key(key::kPgDn);
  Text("A");
  Key(key::kPgUp);
  Text("B");
  Key(key::kShiftF3);
  Text("C");
  Key(key::kCtrlPgUp);
  Text("D");
  Key(key::kF10);
  Text("n");  // Nein: nothing is saved
  EXPECT_FALSE(Run(lines));
  // the cursor keeps its column from line to line (past the end: blanks)
  EXPECT_EQ(lines[26], "A26");
  EXPECT_EQ(lines[13], "zB3");
  EXPECT_EQ(lines[39], "z3C");
  EXPECT_EQ(lines[0], "z0 D");

  Lines one = {"nur"};
  Char(25);  // ^Y on the only line empties it
  Key(key::kF10);
  Text("j");
  EXPECT_TRUE(Run(one));
  EXPECT_TRUE(one.empty());
}

TEST_F(Editor, ReadOnlySaysSoAndSavesNothing) {
  Lines lines = {"text"};
  Char(13);  // the warning
  Text("neu");
  Key(key::kF10);
  EXPECT_FALSE(Run(lines, true));
  EXPECT_TRUE(f.WasShown(std::string("Achtung: Änderungen können nicht gespeichert werden!"_cp)));
  EXPECT_FALSE(f.WasShown(std::string("Änderungen speichern?"_cp)));
}

TEST_F(Editor, StoredThroughATemporaryFile) {
  Write("WPINFO.TXT", "@ALPHA\r\nalt\r\n@BETA\r\nb\r\n");
  Key(key::kEnd);
  Text(" und neu");
  Key(key::kF10);
  Text("j");
  EditInfoText(f.ui, "ALPHA", false);
  EXPECT_EQ(ReadAll("WPINFO.TXT"), "@ALPHA\r\nalt und neu\r\n@BETA\r\nb\r\n");
  EXPECT_EQ(Names(), "WPINFO.TXT ");

  // the temporary file cannot be made: said, and WPINFO.TXT stays whole
  g_safe_file_faults.fail_create = true;
  Text("weg");
  Key(key::kF10);
  Text("j");
  Char(13);  // "Fehler bei Dateierzeugung"
  EditInfoText(f.ui, "BETA", false);
  g_safe_file_faults = {};
  EXPECT_TRUE(f.WasShown("Fehler bei Dateierzeugung"));
  EXPECT_EQ(ReadAll("WPINFO.TXT"), "@ALPHA\r\nalt und neu\r\n@BETA\r\nb\r\n");

  // a write that fails part way: "Dateifehler", and WPINFO.TXT stays whole
  g_safe_file_faults = {};
  g_safe_file_faults.fail_write_at = 1;
  Text("weg");
  Key(key::kF10);
  Text("j");
  Char(13);  // "Dateifehler"
  EditInfoText(f.ui, "BETA", false);
  g_safe_file_faults = {};
  EXPECT_TRUE(f.WasShown("Dateifehler"));
  EXPECT_EQ(ReadAll("WPINFO.TXT"), "@ALPHA\r\nalt und neu\r\n@BETA\r\nb\r\n");
  EXPECT_EQ(Names(), "WPINFO.TXT ");

  // no file yet: a text makes one; an empty one makes none
  std::filesystem::remove("WPINFO.TXT");
  Key(key::kF10);
  EditInfoText(f.ui, "GAMMA", false);
  EXPECT_FALSE(std::filesystem::exists("WPINFO.TXT"));
  Text("erste Zeile");
  Key(key::kF10);
  Text("j");
  EditInfoText(f.ui, "GAMMA", false);
  EXPECT_EQ(ReadAll("WPINFO.TXT"), "@GAMMA\r\nerste Zeile\r\n");
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(Editor, TextsBeyondTheLimitsAreSaidAndNeverCut) {
  std::string many = "@A\r\n";
  for (std::size_t k = 0; k <= kMaxEditorLines; ++k) many += "z\r\n";
  many += "@B\r\n" + std::string(200, 'q') + "\r\n";
  Write("WPINFO.TXT", many);
  Char(13);  // "Nicht genügend Speicher"
  Char(13);  // the editor cannot save it
  Text("x");
  Key(key::kF10);
  EditInfoText(f.ui, "A", false);
  EXPECT_TRUE(f.WasShown(std::string("Nicht genügend Speicher"_cp)));
  EXPECT_EQ(ReadAll("WPINFO.TXT"), many);
  // a long line is cut in the editor, after a message; the other entries keep every byte
  Char(13);  // "Zu lange Zeile(n) gelesen, gekürzt"
  Key(key::kF10);
  EditInfoText(f.ui, "B", false);
  EXPECT_TRUE(f.WasShown(std::string("Zu lange Zeile(n) gelesen, gekürzt"_cp)));
  EXPECT_EQ(ReadAll("WPINFO.TXT"), many);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

// The disk is full when an edited text is stored: "Dateifehler", and WPINFO.TXT byte for byte
// as it was, with no temporary beside it; with room again the text is stored.
class EditorOnFullDisk : public testing::OnSmallDisk {
 protected:
  void SetUp() override {
    OnSmallDisk::SetUp();
    f.display.keep_history = true;
  }
  testing::UiFixture f;
};

TEST_F(EditorOnFullDisk, WpinfoStaysWhole) {
  std::string old_text = "Notizen\r\n";
  for (int k = 0; k < 40; ++k)
    old_text += "@WERT" + std::to_string(k) + "\r\n" + std::string(70, 'a' + k % 26) + "\r\n";
  Write("WPINFO.TXT", old_text);
  FillDisk();
  for (int attempt = 0; attempt < 2; ++attempt) {
    f.keys.Add(InputEvent::Ext(key::kEnd));
    f.keys.AddText("neu");
    f.keys.Add(InputEvent::Ext(key::kF10));
    f.keys.AddText("j");
    if (attempt == 0) f.keys.Add(InputEvent::Char(13));  // "Dateifehler"
    EditInfoText(f.ui, "WERT7", false);
    if (attempt == 0) {
      EXPECT_TRUE(f.WasShown("Dateifehler"));
      EXPECT_EQ(Read("WPINFO.TXT"), old_text);
      EXPECT_EQ(Names(), "WPINFO.TXT ");
      FreeDisk();
    }
  }
  std::string text = Read("WPINFO.TXT");
  EXPECT_NE(text.find("@WERT7\r\n" + std::string(70, 'h') + "neu\r\n@WERT8"), std::string::npos);
  EXPECT_EQ(text.size(), old_text.size() + 3);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

}  // namespace
}  // namespace zentar
