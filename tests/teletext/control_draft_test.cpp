// Draft control files guessed from a page: the row lines a user would write for it (columns,
// "%" names, a pinned price column), the comments saying what the reading will look up, and a
// text the control-file parser accepts.
#include "teletext/control_draft.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "teletext/control_file.h"

namespace zentar {
namespace {

DraftPage Page(int page, int subpage, const std::vector<std::pair<int, std::string>>& rows) {
  DraftPage d;
  d.page = page;
  d.subpage = subpage;
  for (std::string& r : d.rows) r.assign(40, ' ');
  for (const auto& [row, text] : rows) {
    std::string t = Utf8ToCp437(text);
    t.resize(40, ' ');
    d.rows[static_cast<std::size_t>(row)] = t;
  }
  return d;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(Cp437ToUtf8(text.substr(from, at - from)));
  EXPECT_EQ(from, text.size()) << "every line ends with CR LF";
  return lines;
}

// The lines that are not comments, in order.
std::vector<std::string> Settings(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (!l.empty() && l[0] != '*') out.push_back(l);
  return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

PageTable Parse(const std::string& text) {
  PageTable table;
  StatusSlots slots;
  std::FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::string error;
  EXPECT_TRUE(ParseControlFile(f, "ENTWURF.VT", table, slots, [&error](std::string_view m, int) {
    error = std::string(m);
  })) << error;
  std::fclose(f);
  return table;
}

// A page of one security per row with leader dots and three price columns: the date from the
// header, a name whose digit would end its identifier before the price gets its quoted "%"
// name (a digit inside the first word does not), the placeholder pins the price column, and
// the page number closing the last row is no price.
TEST(ControlDraft, OneSecurityPerRow) {
  DraftPage d = Page(715, 2,
                     {{0, "        ZENTXT Mi 14.12.26 18:00:00"},
                      {2, "            Kurse am Abend"},
                      {4, " 14.12.26  18:00    Geld   Brief  Vortag"},
                      {6, " Alpha AG.......   12.50   12.60   12.40"},
                      {7, " Beta 2 Werke...   --      --      13.10"},
                      {8, " Gamma (1 oz)...  234.50  235.00  230.00"},
                      {9, " Delta1 Süd SE..    8.10    8.20    8.00"},
                      {10, " Öl & Gas.......   99999   99999   99998"},
                      {23, " 700 < Übersicht              mehr > 716"}});
  std::string text = DraftControlFile({d}, "AUFNAHME.T42");
  std::vector<std::string> lines = Lines(text);
  EXPECT_EQ(Settings(lines),
            (std::vector<std::string>{"DATUM=0", "KURS=1", "SPALTE=20", "715/0002", "06 Alpha AG",
                                      "07 Beta 2 Werke%\"BETA 2 WERKE\"",
                                      "08 Gamma (1 oz)%\"GAMMA (1 OZ)\"", "09 Delta1 Süd SE",
                                      "10 Öl & Gas"}));
  EXPECT_TRUE(Has(lines, "Spalte \"Geld\"; Spalten: Geld Brief Vortag")) << text;
  EXPECT_TRUE(Has(lines, "* Zeile 06: Bezeichner ALPHA AG, Kurs 12.50")) << text;
  EXPECT_TRUE(Has(lines, "* Zeile 07: Bezeichner BETA 2 WERKE, kein Kurs (\"--\")")) << text;
  EXPECT_TRUE(Has(lines, "* Zeile 08: Bezeichner GAMMA (1 OZ), Kurs 234.50")) << text;
  EXPECT_TRUE(Has(lines, "* Zeile 09: Bezeichner DELTA1 SÜD SE, Kurs 8.10")) << text;
  EXPECT_TRUE(Has(lines, "99999 ist größer als 65535")) << text;
  // the row lines come before any comment of the block: a comment would end them
  std::size_t block = text.find("715/0002\r\n");
  ASSERT_NE(block, std::string::npos);
  EXPECT_EQ(text.find("\r\n*", block), text.find("\r\n\r\n*", block) + 2);

  PageTable table = Parse(text);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].page, 715);
  EXPECT_EQ(table[0].subpage, 2);
  EXPECT_EQ(table[0].format.datum, 0);
  EXPECT_EQ(table[0].format.spalte, 20);
}

// Two securities on a row and a page whose header holds no date: the right one gets its
// column, the date comes from the row that shows it (an empty pattern), two rows giving one
// identifier are pointed out; a second subpage gets a block of its own with the settings
// written again.
TEST(ControlDraft, TwoSecuritiesPerRowAndSeveralSubpages) {
  DraftPage a = Page(212, 1,
                     {{0, "        ZENTXT Kurse"},
                      {2, " 14.12.26 Abendkurse"},
                      {4, " Alpha  12,50 +1,0%   Beta    7,25 -0,5%"},
                      {5, " Alpha  13,00 +0,1%   Gamma 100,50 +2,0%"}});
  DraftPage b = Page(212, 3, {{0, "        ZENTXT Mo 14.12. 18:00"}, {6, " Delta........   1,5"}});
  std::string text = DraftControlFile({a, b}, "AUFNAHME.TS");
  std::vector<std::string> lines = Lines(text);
  EXPECT_EQ(Settings(lines),
            (std::vector<std::string>{"DATUM=1", "KURS=1", "SPALTE=0", "212/0001", "02", "04 Alpha",
                                      "04,23 Beta", "05 Alpha", "05,23 Gamma", "DATUM=0", "KURS=1",
                                      "SPALTE=0", "212/0003", "06 Delta"}));
  EXPECT_TRUE(Has(lines, "* Datum: aus Zeile 02")) << text;
  EXPECT_TRUE(Has(lines, "* Zeile 04, Spalte 23: Bezeichner BETA, Kurs 7,25")) << text;
  EXPECT_TRUE(Has(lines, "derselbe Bezeichner wie in Zeile 04")) << text;
  PageTable table = Parse(text);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].format.datum, 1);
  EXPECT_EQ(table[1].subpage, 3);
  EXPECT_EQ(table[1].format.datum, 0);
}

TEST(ControlDraft, APageWithoutPricesSaysSo) {
  std::string text = DraftControlFile(
      {Page(100, 0, {{0, "        ZENTXT Mo 14.12.26"}, {3, " Nachrichten vom Tage"}})}, "A.T42");
  std::vector<std::string> lines = Lines(text);
  EXPECT_EQ(Settings(lines),
            (std::vector<std::string>{"DATUM=0", "KURS=1", "SPALTE=0", "100/0000"}));
  EXPECT_TRUE(Has(lines, "Keine Zeile mit einem Namen und einer Zahl")) << text;
}

}  // namespace
}  // namespace zentar
