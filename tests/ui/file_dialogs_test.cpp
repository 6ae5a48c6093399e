// File-name fields, the output-file prompt with printer and overwrite/append, committing to
// disk, and the file list dialog's copy, rename and delete.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "temp_dir.h"
#include "test_support.h"
#include "ui/dialogs.h"

namespace zentar {
namespace {

using testing::InTempDir;
using testing::UiFixture;
namespace fs = std::filesystem;

TEST(FileName, ForbiddenCharacters) {
  for (const char* bad : {"a b", "a\"b", "a*b", "a+b", "a,b", "a:b", "a;b", "a<b", "a=b", "a>b",
                          "a?b", "a[b", "a]b", "a|b", "a\tb"})
    EXPECT_FALSE(ValidFileName(bad, 12)) << bad;
  // The second argument is the width of the field. This name has 9 characters, so it fits into 12
  // and fails below at 8.
  EXPECT_TRUE(ValidFileName("KURSE.KRS", 12));
  EXPECT_TRUE(ValidFileName("..\\X.TXT", 12));  // only what the user typed: allowed
  EXPECT_TRUE(ValidFileName("/tmp/kurse/300301.KRS", 30));
  EXPECT_FALSE(ValidFileName("KURSE.KRS", 8));
  // Far shorter than 8 characters, so it is the separator that is refused: a path passes at widths
  // 12 and 30 above but not at 8.
  EXPECT_FALSE(ValidFileName("A\\B", 8));
  EXPECT_FALSE(ValidFileName("A/B", 8));
}

TEST(FileName, InvalidNameBeepsAndIsEditedAgain) {
  UiFixture f;
  std::string name;
  // The first Enter is refused with a beep and the field stays open on "A*B". Home and the right
  // arrow then put the cursor on the star, and "-" replaces it; were it inserted, the name would
  // still hold the star and be refused again.
  f.keys.AddText("A*B\r");
  f.keys.Add(InputEvent::Ext(key::kHome));
  f.keys.Add(InputEvent::Ext(key::kRight));
  f.keys.AddText("-\r");
  KeyPress k = FileNameField(f.ui, 10, 10, 12, name);
  EXPECT_EQ(k.ch, '\r');
  EXPECT_EQ(name, "A-B");
  EXPECT_EQ(f.display.bells, 1);
}

class OutputPrompt : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // The printer is a path in the temporary directory, so no test prints on a real device. dir_
    // is set by the base class, which therefore has to be set up first. The file itself does not
    // exist until a test writes it.
    SetPrinterDevices({dir_ + "/printer-device"});
  }
  void TearDown() override {
    // The device list outlives the test, so it is set again here; otherwise later tests would look
    // for a printer in a directory that has been removed.
    SetPrinterDevices({"/dev/usb/lp0", "/dev/lp0", "/dev/usb/lp1", "/dev/lp1"});
    InTempDir::TearDown();
  }
};

TEST_F(OutputPrompt, PrnIsThePrinterOnlyWhereAllowed) {
  UiFixture f;
  Write("printer-device", "");
  OutputFile out;
  std::string name, ext;
  f.keys.AddText("prn\r");
  ASSERT_TRUE(OutputFilePrompt(f.ui, out, "", name, ext, true, true));
  EXPECT_TRUE(out.printer);
  EXPECT_EQ(name, "prn");  // kept as typed
  std::fputs("x", out.file);
  out.Close();
  EXPECT_EQ(Read("printer-device"), "x");
  EXPECT_FALSE(fs::exists("PRN"));

  f.keys.AddText("prn\r");
  // With the printer not allowed, the same input names an ordinary file in the current directory.
  ASSERT_TRUE(OutputFilePrompt(f.ui, out, "", name, ext, false, true));
  EXPECT_FALSE(out.printer);
  out.Close();
  EXPECT_EQ(name, "prn");
  EXPECT_TRUE(fs::exists("prn"));
}

TEST_F(OutputPrompt, NamesKeepTheirCaseAndBlanksBecomeUnderscores) {
  struct Case {
    std::string prefix, keys, name;
  };
  // Blanks at both ends are dropped and each inner one becomes an underscore: "  ärger  b.txt "
  // has two in the middle and gives "ärger__b.txt". The extension .DPT is added to the offered
  // prefix, while a typed name keeps its own.
  const Case cases[] = {
      {"TAGE", "\x01liste.txt  \r", "liste.txt"},  // \x01: Home, typed over what was offered
      // the offer as it is: its blank taken
      {std::string("Depot Ä1"_cp), "\r", std::string("Depot_Ä1.DPT"_cp)},
      {"", "\x01my list.txt\r", "my_list.txt"},
      {"", "\x01" + std::string("  ärger  b.txt \r"_cp), std::string("ärger__b.txt"_cp)},
  };
  for (const Case& c : cases) {
    UiFixture f;
    for (char ch : c.keys) {
      // Home is an extended key and has no character code, hence the marker. The cast below keeps
      // umlauts, which lie above 127, from turning negative where char is signed.
      if (ch == '\x01')
        f.keys.Add(InputEvent::Ext(key::kHome));
      else
        f.keys.Add(InputEvent::Char(static_cast<uint8_t>(ch)));
    }
    OutputFile out;
    std::string name, ext = ".DPT";
    ASSERT_TRUE(OutputFilePrompt(f.ui, out, c.prefix, name, ext, true, true)) << c.name;
    std::fputs("x", out.file);
    out.Close();
    EXPECT_EQ(name, c.name);
    // Read opens the name byte for byte, so this also shows that umlauts reach the file system in
    // the same code as in the name.
    EXPECT_EQ(Read(c.name), "x") << c.name;
    EXPECT_EQ(f.display.bells, 0) << c.name;
    EXPECT_EQ(f.keys.Remaining(), 0u) << c.name;
  }
}

// A name offered in another directory (the price files' one, by its full path) is taken with
// Enter and written there.
TEST_F(OutputPrompt, ANameOfferedInADirectoryIsTakenAsItIs) {
  UiFixture f;
  fs::create_directory("kurse");
  OutputFile out;
  std::string name, ext = ".KRS";
  const std::string prefix = dir_ + "/kurse/300301";
  f.keys.AddText("\r");
  ASSERT_TRUE(OutputFilePrompt(f.ui, out, prefix, name, ext, false, true));
  EXPECT_EQ(name, prefix + ".KRS");
  EXPECT_EQ(out.path, prefix + ".KRS");
  std::fputs("x", out.file);
  out.Close();
  EXPECT_EQ(Read("kurse/300301.KRS"), "x");
  EXPECT_EQ(f.display.bells, 0);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(OutputPrompt, NoPrinterDeviceFails) {
  UiFixture f;
  OutputFile out;
  // With the last argument false the name handed in is used without a prompt. The printer is
  // allowed, but its device file was not created in this test, so opening it fails.
  std::string name = "PRN", ext;
  EXPECT_FALSE(OutputFilePrompt(f.ui, out, "", name, ext, true, false));
}

TEST_F(OutputPrompt, ExistingFileIsOverwrittenOrAppendedTo) {
  UiFixture f;
  Write("KURSE.TXT", "alt");
  OutputFile out;
  std::string name, ext = ".TXT";
  f.keys.AddText("\r");  // prefix + extension as offered
  f.keys.AddText("xa");  // x is ignored; A appends
  ASSERT_TRUE(OutputFilePrompt(f.ui, out, "KURSE", name, ext, true, true));
  EXPECT_EQ(name, "KURSE.TXT");
  EXPECT_EQ(ext, ".TXT");
  std::fputs("neu", out.file);
  out.Close();
  // The old text had no line end, and appending put one between it and the new text.
  EXPECT_EQ(Read("KURSE.TXT"), "alt\r\nneu");

  // The name is still KURSE.TXT from the first call and is not asked for again, so this key
  // already answers the question about the existing file.
  f.keys.Add(InputEvent::Char(0x81));  // ü counts as Ü: overwrite
  ASSERT_TRUE(OutputFilePrompt(f.ui, out, "", name, ext, false, false));
  std::fputs("3", out.file);
  out.Close();
  EXPECT_EQ(Read("KURSE.TXT"), "3");

  f.keys.Add(InputEvent::Char(27));
  EXPECT_FALSE(OutputFilePrompt(f.ui, out, "", name, ext, false, false));
  // Esc must leave no open file behind in an OutputFile that was used before, and must leave the
  // old content alone.
  EXPECT_EQ(out.file, nullptr);
  EXPECT_EQ(Read("KURSE.TXT"), "3");
}

TEST_F(OutputPrompt, UncreatableFileIsReported) {
  UiFixture f;
  OutputFile out;
  // The directory NODIR does not exist, so creating the file fails.
  std::string name = "NODIR\\X.TXT", ext;
  f.keys.Add(InputEvent::Char(13));  // the error box
  EXPECT_FALSE(OutputFilePrompt(f.ui, out, "", name, ext, false, false));
  EXPECT_EQ(f.display.bells, 1);
}

TEST(CommitFile, FailedCommitAsksAndNEndsTheProgram) {
  UiFixture f;
  // On Linux this device opens normally but fails every write with "no space left". The fputs
  // below only fills the stream's buffer, so the error first shows when CommitFile writes it out.
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_TRUE(full);
  std::fputs("data", full);
  f.keys.AddText("j");  // try again: fails again
  f.keys.AddText("n");
  // The program is ended by an exception, which lets the test catch it; a plain return from
  // CommitFile would reach FAIL.
  try {
    CommitFile(f.ui, full);
    FAIL() << "the program should end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  std::fclose(full);
  EXPECT_TRUE(f.Find("Plattenfehler bei File-Refresh (Disk write error)"));
  EXPECT_TRUE(f.Find("Nochmal versuchen? (Try again?) N"));
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(InTempDir, CommitFileReturnsWhenTheDataIsOnDisk) {
  UiFixture f;
  std::FILE* file = std::fopen("x", "wb");
  std::fputs("data", file);
  CommitFile(f.ui, file);  // no keys needed
  // Read before fclose on purpose: closing would write out the buffer itself and hide a CommitFile
  // that did nothing.
  EXPECT_EQ(Read("x"), "data");
  std::fclose(file);
}

class FileList : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // The names differ in case to show that the mask "*.VT" ignores it; other.txt must never be
    // listed.
    fs::create_directory("vt");
    Write("vt/ard.vt", "ard");
    Write("vt/NTV.VT", "ntv");
    Write("vt/other.txt", "");
  }
  UiFixture f;
  int current = 1;
  std::vector<std::string> names;
};

TEST_F(FileList, ListsMatchingFilesSortedAndReturnsTheChoice) {
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Char(13));
  KeyPress k = FileListDialog(f.ui, 0, 0, "VT", "*.VT", {}, current, names);
  EXPECT_EQ(k.ch, 13);
  // Capitals sort before small letters, so NTV.VT precedes ard.vt. The directory part is spelled
  // as the caller gave it, and ResolveDosPath below finds the real "vt" from it.
  EXPECT_EQ(names, (std::vector<std::string>{"VT/NTV.VT", "VT/ard.vt"}));
  EXPECT_EQ(current, 2);
  EXPECT_EQ(fs::current_path(), fs::path(dir_));  // the directory is back
  EXPECT_EQ(ResolveDosPath(names[1]), "vt/ard.vt");
}

// The list goes from NTV.VT, ard.vt to KOPIE.VT, NTV.VT, ard.vt after the copy, and to NEU.VT,
// NTV.VT, ard.vt after the renaming. The selection stays on the first entry until End, so each key
// depends on the order the step before it left.
TEST_F(FileList, CopyRenameAndDelete) {
  f.keys.Add(InputEvent::Ext(key::kF5));  // copy NTV.VT
  f.keys.AddText("KOPIE.VT\r");
  f.keys.Add(InputEvent::Ext(key::kF6));  // list again: KOPIE.VT first; rename it
  f.keys.AddText("NEU.VT\r");
  f.keys.Add(InputEvent::Ext(key::kEnd));
  f.keys.Add(InputEvent::Ext(key::kF8));  // delete ard.vt (the last entry)
  f.keys.AddText("j");
  f.keys.Add(InputEvent::Char(27));
  current = 1;
  FileListDialog(f.ui, 0, 0, "vt", "*.VT", {}, current, names);
  EXPECT_EQ(Read("vt/NEU.VT"), "ntv");
  EXPECT_FALSE(fs::exists("vt/KOPIE.VT"));
  EXPECT_FALSE(fs::exists("vt/ard.vt"));
  EXPECT_TRUE(fs::exists("vt/NTV.VT"));
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(FileList, CtrlNEndsOnlyWhenTheCallerAsksForIt) {
  f.keys.Add(InputEvent::Ctrl('N'));  // ignored
  f.keys.Add(InputEvent::Char(27));
  EXPECT_EQ(FileListDialog(f.ui, 0, 0, "vt", "*.VT", {}, current, names).ch, 27);
  f.keys.Add(InputEvent::Ctrl('N'));
  // Ctrl+N arrives as character 14, which is "\x0e" in the caller's list of exit keys. Without
  // that list, the call above runs on to Esc.
  EXPECT_EQ(FileListDialog(f.ui, 0, 0, "vt", "*.VT", ExitKeys{"\x0e", ""}, current, names).ch, 14);
}

TEST_F(FileList, NothingMatchingEndsAtOnce) {
  // No key is scripted: the dialog returns an empty key press, which a caller can tell from Esc
  // (27). current drops from 1 to 0, so it must not be used to pick from the empty list.
  KeyPress k = FileListDialog(f.ui, 0, 0, "", "vt\\*.XYZ", {}, current, names);
  EXPECT_EQ(k.ch, 0);
  EXPECT_EQ(k.ext, 0);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(current, 0);
}

}  // namespace
}  // namespace zentar
