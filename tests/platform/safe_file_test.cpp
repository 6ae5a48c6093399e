// Replacing and appending to files safely: the new contents appear whole or not at all, the
// old file stays byte for byte on every failure, and no temporary is left behind.
#include "platform/safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "full_disk.h"
#include "temp_dir.h"

namespace zentar {
namespace {

namespace fs = std::filesystem;

std::string Listing() {
  std::string names;
  for (const auto& e : fs::directory_iterator(".")) names += e.path().filename().string() + " ";
  return names;
}

class SafeFileTest : public testing::InTempDir {
 protected:
  void TearDown() override {
    g_safe_file_faults = {};
    InTempDir::TearDown();
  }
};

TEST_F(SafeFileTest, ReplacesCreatesAndAppends) {
  EXPECT_EQ(ReplaceFile("NEU.TXT", "eins\r\n"), 0);
  EXPECT_EQ(Read("NEU.TXT"), "eins\r\n");
  EXPECT_EQ(AppendToFile("NEU.TXT", "zwei\r\n"), 0);
  EXPECT_EQ(Read("NEU.TXT"), "eins\r\nzwei\r\n");
  EXPECT_EQ(ReplaceFile("NEU.TXT", "drei"), 0);
  EXPECT_EQ(Read("NEU.TXT"), "drei");
  EXPECT_EQ(AppendToFile("ANDERS.TXT", "vier"), 0);  // appending to no file makes one
  EXPECT_EQ(Read("ANDERS.TXT"), "vier");
  EXPECT_EQ(ReplaceFile("LEER.TXT", ""), 0);
  EXPECT_TRUE(fs::exists("LEER.TXT"));
  EXPECT_EQ(fs::file_size("LEER.TXT"), 0u);
  EXPECT_EQ(Listing().find(".TXT."), std::string::npos) << Listing();
}

TEST_F(SafeFileTest, KeepsTheFilesModeAndReplacesWhatALinkNames) {
  Write("A.TXT", "alt");
  ASSERT_EQ(chmod("A.TXT", 0640), 0);
  EXPECT_EQ(ReplaceFile("A.TXT", "neu"), 0);
  struct stat st;
  ASSERT_EQ(stat("A.TXT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  fs::create_directory("ziel");
  Write("ziel/B.TXT", "alt");
  fs::create_symlink("ziel/B.TXT", "B.TXT");
  EXPECT_EQ(AppendToFile("B.TXT", "+neu"), 0);
  EXPECT_TRUE(fs::is_symlink("B.TXT"));
  EXPECT_EQ(Read("ziel/B.TXT"), "alt+neu");
}

TEST_F(SafeFileTest, RefusesWhatIsNoRegularFile) {
  fs::create_directory("DIR.TXT");
  EXPECT_EQ(ReplaceFile("DIR.TXT", "x"), EISDIR);
  EXPECT_EQ(ReplaceFile("/dev/null", "x"), EINVAL);
  EXPECT_EQ(ReplaceFile("FEHLT/X.TXT", "x"), ENOENT);
  EXPECT_TRUE(fs::is_directory("DIR.TXT"));
  EXPECT_EQ(Listing(), "DIR.TXT ");
}

// Every step that can fail: the old file stays as it was, the error comes back, nothing is
// left beside it; the next write without the fault works.
TEST_F(SafeFileTest, AnyFailureKeepsTheOldFile) {
  const std::string old_text(100000, 'a');  // more than one buffer: several writes
  struct Case {
    const char* what;
    long write_at;
    bool sync, rename, append;
  };
  const Case cases[] = {
      {"first write", 1, false, false, false},
      {"last write", 0, false, false, false},
      {"sync", -1, true, false, false},
      {"rename", -1, false, true, false},
      {"append: first write", 1, false, false, true},
      {"append: sync", -1, true, false, true},
      {"append: rename", -1, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("ALT.DAT", old_text);
    std::string text(70000, 'b');
    // how many writes this takes, counted without a fault
    g_safe_file_faults = {};
    ASSERT_EQ(ReplaceFile("PROBE.DAT", text), 0);
    long writes = g_safe_file_faults.writes;
    ASSERT_GE(writes, 2);
    g_safe_file_faults = {};
    g_safe_file_faults.name = "ALT.DAT";
    g_safe_file_faults.fail_write_at = c.write_at == 0 ? writes : c.write_at;
    if (c.append) g_safe_file_faults.fail_write_at = c.write_at;
    g_safe_file_faults.fail_sync = c.sync;
    g_safe_file_faults.fail_rename = c.rename;
    int error = c.append ? AppendToFile("ALT.DAT", text) : ReplaceFile("ALT.DAT", text);
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(Read("ALT.DAT"), old_text);
    EXPECT_EQ(Listing().find("ALT.DAT."), std::string::npos) << Listing();
    g_safe_file_faults = {};
    EXPECT_EQ(c.append ? AppendToFile("ALT.DAT", text) : ReplaceFile("ALT.DAT", text), 0);
    EXPECT_EQ(Read("ALT.DAT"), c.append ? old_text + text : text);
  }
}

TEST_F(SafeFileTest, AStreamWrittenPieceByPiece) {
  Write("LISTE.TXT", "alt\r\n");
  SafeFile f;
  ASSERT_EQ(BeginReplace(f, "LISTE.TXT", true), 0);
  for (int i = 0; i < 3; ++i) std::fprintf(f.file, "Zeile %d\r\n", i);
  EXPECT_EQ(Read("LISTE.TXT"), "alt\r\n");  // nothing seen before the commit
  EXPECT_EQ(CommitReplace(f), 0);
  EXPECT_EQ(Read("LISTE.TXT"), "alt\r\nZeile 0\r\nZeile 1\r\nZeile 2\r\n");

  // an abandoned one, or one that goes out of scope, leaves the file as it was
  {
    SafeFile g;
    ASSERT_EQ(BeginReplace(g, "LISTE.TXT"), 0);
    std::fputs("halb", g.file);
    SafeFile moved = std::move(g);
    EXPECT_FALSE(g.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
  }
  EXPECT_EQ(Read("LISTE.TXT"), "alt\r\nZeile 0\r\nZeile 1\r\nZeile 2\r\n");
  EXPECT_EQ(Listing(), "LISTE.TXT ");
}

TEST_F(SafeFileTest, TemporariesOfStoppedRunsGoThoseOfLiveWritersStay) {
  Write("06-05-08.KRS.~b0Z6xG", "halb");  // left by a run that was killed: nobody locks it
  for (const char* other : {"06-05-08.KRS.~b0Z6", "NOTIZ.TXT", "A.KRS.b0Z6xG", ".~b0Z6xG"})
    Write(other, "eigen");
  SafeFile live;
  ASSERT_EQ(BeginReplace(live, "LISTE.TXT"), 0);
  std::fputs("neu", live.file);
  EXPECT_TRUE(IsTemporaryName(fs::path(live.temp).filename().string())) << live.temp;
  EXPECT_EQ(RemoveStaleTemporaries("."), 1);
  EXPECT_FALSE(fs::exists("06-05-08.KRS.~b0Z6xG"));
  for (const char* other : {"06-05-08.KRS.~b0Z6", "NOTIZ.TXT", "A.KRS.b0Z6xG", ".~b0Z6xG"})
    EXPECT_EQ(Read(other), "eigen") << other;
  EXPECT_TRUE(fs::exists(live.temp));
  EXPECT_EQ(CommitReplace(live), 0);
  EXPECT_EQ(Read("LISTE.TXT"), "neu");
  EXPECT_EQ(RemoveStaleTemporaries("fehlt"), 0);
}

// The disk really full: a small tmpfs.
class SafeFileOnFullDisk : public testing::OnSmallDisk {};

TEST_F(SafeFileOnFullDisk, TheOldFileStaysWhole) {
  const std::string old_text = "KEY=1\r\nNAME=alt\r\n";
  Write("ZENTAR.CFG", old_text);
  FillDisk();
  EXPECT_EQ(ReplaceFile("ZENTAR.CFG", std::string(20000, 'x')), ENOSPC);
  EXPECT_EQ(AppendToFile("ZENTAR.CFG", std::string(20000, 'x')), ENOSPC);
  EXPECT_EQ(Read("ZENTAR.CFG"), old_text);
  EXPECT_EQ(Names(), "ZENTAR.CFG ");
  FreeDisk();
  EXPECT_EQ(AppendToFile("ZENTAR.CFG", "X=2\r\n"), 0);
  EXPECT_EQ(Read("ZENTAR.CFG"), old_text + "X=2\r\n");
}

}  // namespace
}  // namespace zentar
