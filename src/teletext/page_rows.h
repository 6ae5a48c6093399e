// The rows of a captured page checked against the row lines of its control-file block, and
// the lines of the page file made of the rows that matched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentar {

constexpr int kPageBytes = 1040;
constexpr int kPageColumns = 40;

// Where a comparison got to: the page column and the pattern position (both 0-based).
struct RowMatch {
  bool matched = false;
  int page_col = 0;
  int pattern_pos = 0;
};

// Compares the page row (0..24 the page's rows, 25 its second extra row) from column on
// (1-based) with the pattern, letters folded to capitals, up to a "%" or the row's end. On a
// match from a column above 1 the columns before it are blanked.
RowMatch MatchRow(uint8_t* page, int row, int column, std::string_view pattern);

// One row line checked against the converted page.
struct RowCheck {
  bool end = false;    // not a row line: the block's row lines have ended
  int wanted_row = 0;  // the row the line names
  int row = 0;         // the row that matched (another one when the search found it)
  bool matched = false;
  std::string pattern;
  std::optional<std::string> file_line;  // the line for the page file, when one is written
};

// Handles the row line: the row named, else the search over the other rows; on a match the
// row goes into rows_matched and the page-file line is the row with the replacement text in
// front ("Name%REPLACEMENT") and leader dots blanked; a row that never matched gives the row
// with "  ###".
RowCheck CheckRowLine(uint8_t* page, std::string_view line, uint32_t& rows_matched);

// The text of a page row, 40 characters.
std::string PageRowText(const uint8_t* page, int row);

}  // namespace zentar
