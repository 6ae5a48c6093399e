// DOS names on Linux: masks with 8.3 rules, names found without regard to case.
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace zentar {
namespace {

// Name and extension are matched apart, without regard to case. A mask without a dot takes only
// names without an extension, yet "*.*" takes those too. A "?" at the end of a part may stand for
// nothing, so "KURS?" fits KURS, but "?.x" does not fit an empty name.
TEST(DosFiles, MasksFollowEightDotThreeRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.KRS", "dax.krs", true},
      {"*.KRS", "dax.krs.bak", false},
      {"*.KRS", "KRS", false},
      {"*.*", "README", true},
      {"*.*", "a.b", true},
      {"*", "README", true},
      {"*", "a.txt", false},
      {"K?RS.*", "KURS.TXT", true},
      {"KURS?.*", "KURS.TXT", true},
      {"KURS?.*", "KURSAB.TXT", false},
      {"A*.VT", "ARD.vt", true},
      {"A*.VT", "ARD.VTX", false},
      {"ZENTAR.CFG", "zentar.cfg", true},
      {"?.x", ".x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchDosMask(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

using TempDir = testing::InTempDir;

TEST_F(TempDir, NamesAreFoundInTheirOwnCase) {
  std::filesystem::create_directory("Kurse");
  std::ofstream("Kurse/Dax.Krs") << "x";
  std::ofstream("zentar.cfg") << "x";
  EXPECT_EQ(ResolveDosPath("ZENTAR.CFG"), "zentar.cfg");
  EXPECT_EQ(ResolveDosPath("C:KURSE\\DAX.KRS"), "Kurse/Dax.Krs");
  EXPECT_EQ(ResolveDosPath("kurse/dax.krs"), "Kurse/Dax.Krs");
  // The backslash after the drive makes the path absolute, whereas "C:KURSE" above stays relative
  // to the current directory. The drive letter is dropped in both.
  EXPECT_EQ(ResolveDosPath("C:\\TMP"), "/tmp");
  EXPECT_EQ(ResolveDosPath("KURSE\\NEU.KRS"), "Kurse/NEU.KRS");  // new files keep our spelling
  EXPECT_EQ(ResolveDosPath("ZENTAR.DAT"), "ZENTAR.DAT");
  EXPECT_EQ(ResolveDosPath("..\\X"), "../X");
}

TEST_F(TempDir, FindFilesListsRegularFilesOnly) {
  std::ofstream("b.krs") << "x";
  std::ofstream("A.KRS") << "x";
  std::ofstream("c.txt") << "x";
  // The directory's name fits the mask, so only its type can keep it out of the list.
  std::filesystem::create_directory("d.krs");
  EXPECT_EQ(FindFiles(".", "*.KRS"), (std::vector<std::string>{"A.KRS", "b.krs"}));
  EXPECT_TRUE(FindFiles("does-not-exist", "*.*").empty());
}

TEST_F(TempDir, CommitToDiskWritesTheData) {
  std::FILE* f = std::fopen("x.dat", "wb");
  ASSERT_TRUE(f);
  std::fputs("hello", f);
  EXPECT_TRUE(CommitToDisk(f));
  // The size is read before fclose, so the bytes must have left the stdio buffer through
  // CommitToDisk and not through closing.
  EXPECT_EQ(std::filesystem::file_size("x.dat"), 5u);
  std::fclose(f);
  std::FILE* ro = std::fopen("x.dat", "rb");
  std::fputc('x', ro);  // a write on a read-only stream fails
  EXPECT_FALSE(CommitToDisk(ro));
  std::fclose(ro);
}

TEST_F(TempDir, TextLineReaderGivesTheLinesReadTextLineGives) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;  // the reader's piece
  // n times ch, then the tail
  auto filled = [](std::size_t n, char ch, std::string_view tail) {
    std::string s(n, ch);
    s.append(tail);
    return s;
  };
  const std::string cases[] = {
      "",
      "\n",
      "one",
      "one\r\ntwo\r\n\r\nlast without end",
      std::string("nul\0inside\n\r\rcr\r\n", 17),
      filled(kPiece - 1, 'a', "\r\nb\n"),       // CR LF across the seam
      filled(kPiece - 1, 'a', "\nnext\n"),      // LF the last byte of a piece
      filled(kPiece, 'a', "\nnext"),            // LF the first byte of the next piece
      filled(3 * kPiece + 17, 'x', "\nyyyyy"),  // a line over three pieces
  };
  for (std::size_t max : {std::string::npos, std::size_t{0}, std::size_t{3}, kPiece + 2}) {
    for (const std::string& text : cases) {
      Write("t.txt", text);
      std::FILE* a = std::fopen("t.txt", "rb");
      std::FILE* b = std::fopen("t.txt", "rb");
      ASSERT_TRUE(a && b);
      TextLineReader reader(b);
      std::string want, got;
      int lines = 0;
      for (bool more = true; more; ++lines) {
        more = ReadTextLine(a, want, max);
        ASSERT_EQ(reader.Next(got, max), more) << "line " << lines << " max " << max;
        if (more) {
          ASSERT_EQ(got, want) << "line " << lines << " max " << max;
        }
      }
      EXPECT_GE(lines, 1);
      std::fclose(a);
      std::fclose(b);
    }
  }
}

}  // namespace
}  // namespace zentar
