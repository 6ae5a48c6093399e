// A first control file guessed from one received copy of a page: what a user edits instead of
// starting from nothing.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zentar {

// One page as the capture sees it after conversion.
struct DraftPage {
  int page = 0;     // 100..899
  int subpage = 0;  // as the page header line names it: the subcode's four digits as a number
  std::array<std::string, 24> rows;  // rows 0..23 in code page 437, 40 characters each; the
                                     // first 8 columns of row 0 are not text
};

// The draft for the pages, one block each, in code page 437 with CR LF line ends:
// - comments first: the page and its header text, what was guessed and why;
// - DATUM=0 when the header row holds a date, else DATUM=1 with the first row holding a date
//   as a row line of empty pattern; KURS=1; SPALTE=0, or the column of the first value when a
//   placeholder ("-", "--") stands there in a row of one security (so that no later number is
//   taken for the missing price);
// - the page header line "PPP/SSSS", then one row line per security: a row holding a name
//   followed by a number. A name that is not the row's first text, and the second of two
//   securities on a row, get the column of the name ("04,23 E.ON"). A name whose identifier,
//   as the reading cuts it, does not end right before its price (a digit inside the name, as
//   in "Auto1" or "Gold ($/31,1g)") gets the whole name in quotes as its "%" replacement;
// - an empty line ending the block, then one comment per security with the identifier the
//   reading looks up and the number it takes, and warnings (two rows giving one identifier, a
//   price above 65535, a placeholder). No comment stands between the row lines: the capture
//   ends a page's rows at the first line that does not begin with a number.
// A page without any security still gets its block, with a comment saying so.
std::string DraftControlFile(const std::vector<DraftPage>& pages, std::string_view source);

}  // namespace zentar
