// Control files: pages, subpages and their settings in the page table, the status lines, and
// the message with its caret for every kind of error.
#include "teletext/control_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zentar {
namespace {

struct Parsed {
  bool ok = false;
  PageTable table;
  StatusSlots slots;
  std::vector<std::string> messages;
};

Parsed Parse(const std::string& text) {
  Parsed p;
  std::FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  // The stream is handed over as fwrite left it, positioned behind the text, so the parser has to
  // go back to the start itself.
  p.ok = ParseControlFile(f, "BOERSE.VT", p.table, p.slots, [&p](std::string_view m, int category) {
    EXPECT_EQ(category, 5);
    p.messages.emplace_back(m);
  });
  std::fclose(f);
  return p;
}

TEST(ControlFile, PagesSubpagesAndTheirSettings) {
  Parsed p = Parse(
      "* example\n"
      "DATUM=0\n"
      "KURS=2\n"
      "SPALTE=33,27\n"
      "245\n"
      "01 Kassa\n"
      "04,05 Alpha%ALPHA AG\n"
      "\n"
      "LOGINFO=1\n"
      "246/0001\n"
      "02 Devisen\n"
      "XLINE=3\n"
      "- a comment does not end the block\n"
      "00 ARD\n"
      "\n"
      "246/0002\n"
      "02 Devisen\r\n"
      "\n"
      "1000\n");  // only the first three characters count: page 100
  ASSERT_TRUE(p.ok) << (p.messages.empty() ? "" : p.messages[0]);
  ASSERT_EQ(p.table.size(), 4u);
  const PageEntry& a = p.table[0];
  EXPECT_EQ(a.page, 245);
  EXPECT_EQ(a.subpage, 0);
  EXPECT_EQ(a.first_row_line, 6);
  EXPECT_EQ(a.format.datum, 0);
  EXPECT_EQ(a.format.kurs, 2);
  EXPECT_EQ(a.format.spalte, 33);
  EXPECT_EQ(a.format.sp_alt, 27);
  EXPECT_EQ(a.format.xline, 1);
  // LOGINFO=1 stands after the blank line that ended this block, so it takes effect from page 246
  // on.
  EXPECT_FALSE(a.log_info);
  EXPECT_EQ(a.screen_row, 1);
  const PageEntry& b = p.table[1];
  EXPECT_EQ(b.page, 246);
  EXPECT_EQ(b.subpage, 1);
  EXPECT_TRUE(b.log_info);
  EXPECT_EQ(b.format.kurs, 2);   // settings carry over from page to page
  EXPECT_EQ(b.format.xline, 1);  // XLINE came after its header line
  EXPECT_TRUE(b.first_of_page);
  const PageEntry& c = p.table[2];
  EXPECT_EQ(c.subpage, 2);
  EXPECT_EQ(c.format.xline, 3);
  EXPECT_FALSE(c.first_of_page);  // shares the status line of its page
  EXPECT_EQ(c.screen_row, b.screen_row);
  EXPECT_EQ(b.screen_row, 2);
  EXPECT_EQ(p.table[3].page, 100);
  EXPECT_EQ(p.table[3].screen_row, 3);
}

TEST(ControlFile, DuplicatesAndStatusSlotsWrapIntoTheNextGroup) {
  std::string text;
  // Nine pages, 300 to 308, fill entries 0 to 8; the blank line after each number closes its
  // block. The three 245 entries follow at 9 to 11.
  for (int page = 300; page < 309; ++page) text += std::to_string(page) + "\n\n";
  text += "245\n\n245/0003\n\n245/0003\n";
  Parsed p = Parse(text);
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.table.size(), 12u);
  EXPECT_EQ(p.table[6].screen_row, 7);
  EXPECT_EQ(p.table[6].screen_group, 0);
  EXPECT_EQ(p.table[7].screen_row, 1);  // past row 7: the next column group
  EXPECT_EQ(p.table[7].screen_group, 1);
  const PageEntry& first = p.table[9];
  const PageEntry& second = p.table[10];
  EXPECT_TRUE(first.first_of_page);
  EXPECT_FALSE(second.first_of_page);
  EXPECT_FALSE(first.duplicate_follows);  // other subpage
  // The flag sits on the earlier of two neighbours with the same page and subpage, so the last
  // 245/0003 has none.
  EXPECT_TRUE(second.duplicate_follows);
  EXPECT_FALSE(p.table[11].duplicate_follows);
}

TEST(ControlFile, OnlyCommentsAndSettingsGiveAnEmptyTable) {
  Parsed p = Parse("* nur Einstellungen\nDATUM=2\nSPALTE=5\n-\n");
  EXPECT_TRUE(p.ok);
  EXPECT_TRUE(p.table.empty());
  EXPECT_TRUE(p.messages.empty());
}

TEST(ControlFile, ErrorsPointAtTheirColumnAndEndTheParse) {
  // The blanks before the caret are the offset of the faulty value: "DATUM=" has six characters,
  // so six blanks come first.
  struct Case {
    const char* text;
    int line;
    const char* caret;  // the last line of the message
    // A page line adds its entry even when its number is refused, so 900 leaves one entry and the
    // 99 after page 245 leaves two.
    std::size_t entries;
  } const cases[] = {
      {"XLINE=0\n", 1, "      ^ Zahl (1-255) erwartet", 0},
      {"DATUM=A\n", 1, "      ^ Zahl (0-9) erwartet", 0},
      {"DATUM=\n", 1, "      ^ Zahl (0-9) erwartet", 0},
      {"SPALTE=5,27\n", 1, "       ^ Zahl (0-40) erwartet", 0},  // "5," is no number
      {"SPALTE=33,41\n", 1, "       ^ Zahl (0-40) erwartet", 0},
      {"SPALTE=41\n", 1, "       ^ Zahl (0-40) erwartet", 0},
      {"245\n01 Kassa\n\n99\n", 4, "^ VT-Seitennummer erwartet (100-899)", 2},
      {"900\n", 1, "^ VT-Seitennummer erwartet (100-899)", 1},
      {"24a\n", 1, "^ VT-Seitennummer erwartet (100-899)", 1},
      {"245/xy\n", 1, "    ^ Unterseitennummer erwartet", 1},
      {"245\n5 Kassa\n", 2, "^ Zeilennummer erwartet (1-24)", 1},
      {"245\n25 Kassa\n", 2, "^ Zeilennummer erwartet (1-24)", 1},
      {"245\n04,00 Alpha\n", 2, "   ^ Spaltennummer erwartet (1-40)", 1},
      {"245\n04,41 Alpha\n", 2, "   ^ Spaltennummer erwartet (1-40)", 1},
      {"245\n01 a\n02 b\n\n03 c\n", 5, "^ VT-Seitennummer erwartet (100-899)", 2},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_FALSE(p.ok) << c.text;
    ASSERT_EQ(p.messages.size(), 1u) << c.text;
    const std::string& m = p.messages[0];
    std::string head = "Fehler beim Einlesen der Datei \"BOERSE.VT\" in Zeile " +
                       std::to_string(c.line) + ": \r\n";
    EXPECT_EQ(m.rfind(head, 0), 0u) << m;
    // The message ends in a line end of its own; starting the search at size - 3 skips that pair
    // and finds the one before the caret line.
    EXPECT_EQ(m.substr(m.rfind("\r\n", m.size() - 3) + 2), std::string(c.caret) + "\r\n") << m;
    EXPECT_EQ(p.table.size(), c.entries) << c.text;
  }
  // the line itself stands between the heading and the caret
  Parsed p = Parse("KURS=X\n");
  EXPECT_EQ(p.messages[0],
            "Fehler beim Einlesen der Datei \"BOERSE.VT\" in Zeile 1: \r\nKURS=X\r\n"
            "     ^ Zahl (0-9) erwartet\r\n");
}

TEST(ControlFile, LongLinesBinaryGarbageAndNoFinalLineEnd) {
  EXPECT_TRUE(Parse("245\n01 " + std::string(10000, 'x') + "\n").ok);
  Parsed cut = Parse(std::string(10000, '7'));  // cut to 255 characters, page 777
  EXPECT_TRUE(cut.ok);
  ASSERT_EQ(cut.table.size(), 1u);
  EXPECT_EQ(cut.table[0].page, 777);
  // The length 6 is given because the text holds a NUL byte; without it the string would end after
  // two characters.
  Parsed garbage = Parse(std::string("\x01\xff\0\x80zz", 6) + "\n");
  EXPECT_FALSE(garbage.ok);
  EXPECT_EQ(Parse("245\n01 Kassa").table.size(), 1u);  // no line end after the last line
}

TEST(ControlFile, PagesBeyondLine65535KeepTheirRowLines) {
  // 10,000 pages of seven lines: the row lines of the last ones lie far beyond 16 bits
  std::string text;
  // Page 100 + k % 800 and subpage 1000 + k / 800 do not repeat as a pair: k = 799 gives 899/1000,
  // k = 800 gives 100/1001.
  for (int k = 0; k < 10000; ++k)
    text.append(std::to_string(100 + k % 800))
        .append("/")
        .append(std::to_string(1000 + k / 800))
        .append("\n* row lines\n01 Kurse\n02 Aktien\n03 DAX\n04 Ende\n\n");
  Parsed p = Parse(text);
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.table.size(), 10000u);
  EXPECT_EQ(p.table.back().first_row_line, 9999u * 7 + 2);
}

}  // namespace
}  // namespace zentar
