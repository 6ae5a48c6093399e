/*
 * Checks the row lines of a control file against a captured 40-column page and builds the text
 * lines that result. CheckRowLine splits a line into row, column and pattern, lets MatchRow
 * compare, and searches the other rows if the named one fails. The point where MatchRow stopped
 * tells MatchedLine where the row text continues. The caller keeps the page, which a match can
 * alter, and the rows_matched bits from one attempt to the next.
 */
#include "teletext/page_rows.h"

#include <algorithm>

namespace zentar {

namespace {

uint8_t* RowBytes(uint8_t* page, int row) {
  return page + (row == 25 ? 1000 : row * kPageColumns);
}

uint8_t Capital(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

std::optional<int> TwoDigits(std::string_view text, std::size_t pos) {
  // One digit is enough at the end of the text ("7" gives 7), but "7 A" gives nothing, because the
  // blank is taken as the second character and is no digit.
  if (pos >= text.size()) return std::nullopt;
  std::string_view d = text.substr(pos, 2);
  int v = 0;
  for (char c : d) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string_view Trimmed(std::string_view s) {
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The page-file line of a matched row: the replacement after "%" (padded to reach the page
// column where the comparison stopped), then the row from the cut column with the leader dots
// there blanked.
std::string MatchedLine(const uint8_t* row_bytes, const std::string& pattern, const RowMatch& m) {
  std::string replacement;
  // Without a replacement, column 0 of the row is dropped. Page column c lands at index c - 1 in
  // each case: with page_col 10, "DAX" is padded to 9 characters and the row follows from column
  // 10; a 12-character replacement is followed by column 13.
  int cut = 1;
  auto t = static_cast<std::size_t>(m.pattern_pos);
  if (t + 1 < pattern.size() && pattern[t] == '%') {
    replacement = pattern.substr(t + 1);
    int length = static_cast<int>(replacement.size());
    if (m.page_col <= 1) {
      cut = length + 1;
    } else if (length < m.page_col - 1) {
      replacement.resize(static_cast<std::size_t>(m.page_col - 1), ' ');
      cut = m.page_col;
    } else {
      cut = length + 1;
    }
  }
  std::string row(reinterpret_cast<const char*>(row_bytes), kPageColumns);
  for (int c = cut; c < kPageColumns && row[static_cast<std::size_t>(c)] == '.'; ++c)
    row[static_cast<std::size_t>(c)] = ' ';
  // substr throws for a start beyond the 40 characters, so a replacement that long stands alone.
  return replacement + (cut < kPageColumns ? row.substr(static_cast<std::size_t>(cut)) : "");
}

}  // namespace

RowMatch MatchRow(uint8_t* page, int row, int column, std::string_view pattern) {
  uint8_t* r = RowBytes(page, row);
  RowMatch m;
  int p = column - 1;
  if (column == 1)
    while (p < 35 && r[p] == ' ') ++p;
  std::size_t t = 0;
  while (t < pattern.size() && pattern[t] == ' ') ++t;
  bool equal = true;
  while (equal && t < pattern.size() && p < kPageColumns && pattern[t] != '%') {
    equal = Capital(static_cast<uint8_t>(pattern[t])) == Capital(r[p]);
    if (equal) {
      ++t;
      ++p;
    }
  }
  // Reaching the pattern's end, a "%" or the row's end without a difference is a match, so an
  // empty pattern matches too. The row "  Dax 5" and the pattern "DAX%X" stop at page_col 5 and
  // pattern_pos 3.
  m.matched = equal;
  m.page_col = p;
  m.pattern_pos = static_cast<int>(t);
  if (equal && column > 1) std::fill(r, r + std::min(column - 1, kPageColumns), ' ');
  return m;
}

RowCheck CheckRowLine(uint8_t* page, std::string_view line_in, uint32_t& rows_matched) {
  RowCheck c;
  std::string_view line = Trimmed(line_in);
  std::optional<int> row = TwoDigits(line, 0);
  if (line.empty() || !row) {
    c.end = true;
    return c;
  }
  int column = 1;
  std::string_view rest;
  // "05,12 DAX" means row 5 from column 12; in "05 DAX" the column is 1. One separator character
  // is skipped before the pattern.
  if (line.size() >= 3 && line[2] == ',') {
    column = TwoDigits(line, 3).value_or(1);
    rest = line.size() > 6 ? line.substr(6) : std::string_view();
  } else {
    rest = line.size() > 3 ? line.substr(3) : std::string_view();
  }
  // a line names rows 0..24 and columns 1..40 once the control file was read; anything else
  // is taken into range rather than read outside the page
  c.wanted_row = std::clamp(*row, 0, 25);
  column = std::clamp(column, 1, kPageColumns);
  c.row = c.wanted_row;
  c.pattern = std::string(rest);
  RowMatch m = MatchRow(page, c.row, column, c.pattern);
  if (!m.matched && c.row != 0) {
    // the row may have moved: from the row before it down to 25, then from 1
    int r = std::max(c.wanted_row - 1, 1);
    // The 25 tries visit rows 1 to 25 once each: for row 12 they run from 11 to 25, then from 1 to
    // 10. Row 0 takes no part.
    for (int tries = 0; tries < 25 && !m.matched; ++tries) {
      m = MatchRow(page, r, column, c.pattern);
      if (m.matched) c.row = r;
      r = r == 25 ? 1 : r + 1;
    }
  }
  c.matched = m.matched;
  uint32_t bit = 1u << c.row;
  if (m.matched) {
    rows_matched |= bit;
    c.file_line = MatchedLine(RowBytes(page, c.row), c.pattern, m);
  } else if (!(rows_matched & bit)) {
    // A row that matched at an earlier attempt does not get here, and file_line stays empty.
    c.file_line = PageRowText(page, c.row).substr(1) + "  ###";
  }
  return c;
}

std::string PageRowText(const uint8_t* page, int row) {
  const uint8_t* r = page + (row == 25 ? 1000 : row * kPageColumns);
  return std::string(reinterpret_cast<const char*>(r), kPageColumns);
}

}  // namespace zentar
