// Row lines against a converted page: the comparison, the search for a row that moved, and
// the page-file lines with the replacement text, blanked leader dots and "###".
#include "teletext/page_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace zentar {
namespace {

struct Page {
  std::array<uint8_t, kPageBytes> bytes;
  Page() { bytes.fill(' '); }
  void Row(int row, const std::string& text) {
    std::memcpy(bytes.data() + row * kPageColumns, text.data(),
                std::min<std::size_t>(text.size(), 40));
  }
  uint8_t* data() { return bytes.data(); }
};

TEST(PageRows, MatchRowFoldsLettersStopsAtPercentAndBlanksBeforeItsColumn) {
  Page p;
  p.Row(3, " Kassa-Kurse  Dax");
  EXPECT_TRUE(MatchRow(p.data(), 3, 1, "  KASSA").matched);  // blanks skipped on both sides
  EXPECT_TRUE(MatchRow(p.data(), 3, 1, "kassa%anything").matched);
  EXPECT_FALSE(MatchRow(p.data(), 3, 1, "Kasse").matched);
  EXPECT_TRUE(MatchRow(p.data(), 4, 1, "").matched);  // an empty pattern always matches
  RowMatch m = MatchRow(p.data(), 3, 15, "Dax");
  EXPECT_TRUE(m.matched);
  EXPECT_EQ(m.page_col, 17);
  EXPECT_EQ(PageRowText(p.data(), 3), std::string(14, ' ').append("Dax").append(23, ' '));
  p.Row(5, std::string(38, ' ').append("AB"));
  EXPECT_TRUE(MatchRow(p.data(), 5, 39, "ABCDEF").matched);  // as far as the row goes
}

TEST(PageRows, RowLinesMakeThePageFileLines) {
  Page p;
  p.Row(0, " 715 ARDtext Di 20.01.26 17:41:55");
  p.Row(4, " Siemens........ 1234,50");
  p.Row(6, " Alpha...........   56,10");
  p.Row(7, " Verkehrt");
  struct Case {
    const char* line;
    int row;
    bool matched;
    const char* file_line;  // nullptr: nothing written
  } const cases[] = {
      {"04 Siemens%SIEMENS AG", 4, true, "SIEMENS AG      1234,50"},
      {"04 Siemens", 4, true, "Siemens........ 1234,50"},  // dots only behind a cut
      // found in row 6 when searched from row 4 on; the replacement is padded to its column
      {"05 Alpha%AL", 6, true, "AL                 56,10"},
      {"07 Richtig", 7, false, "Verkehrt                                 ###"},
      {"00 715", 0, true, "715 ARDtext Di 20.01.26 17:41:55"},
  };
  for (const Case& c : cases) {
    Page q = p;
    uint32_t matched = 0;
    RowCheck r = CheckRowLine(q.data(), c.line, matched);
    EXPECT_FALSE(r.end) << c.line;
    EXPECT_EQ(r.row, c.row) << c.line;
    EXPECT_EQ(r.matched, c.matched) << c.line;
    ASSERT_TRUE(r.file_line.has_value()) << c.line;
    std::string want = c.file_line;
    want.resize(c.matched ? r.file_line->size() : want.size(), ' ');
    EXPECT_EQ(*r.file_line, want) << c.line;
    EXPECT_EQ((matched >> c.row) & 1u, c.matched ? 1u : 0u) << c.line;
  }
  // a row that matched at an earlier attempt writes nothing when it fails now
  uint32_t matched = 1u << 7;
  EXPECT_FALSE(CheckRowLine(p.data(), "07 Richtig", matched).file_line.has_value());
  // the row lines of a block end at a line that does not begin with a number
  for (const char* end : {"", "   ", "Kassa", "5 Kassa"}) {
    uint32_t none = 0;
    EXPECT_TRUE(CheckRowLine(p.data(), end, none).end) << end;
  }
}

}  // namespace
}  // namespace zentar
