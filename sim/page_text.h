// Page text and teletext codes in the German character set (national option 4): a page as a
// person writes it (40 columns × 24 rows of UTF-8 text) and the 7-bit codes a broadcaster sends.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentar::sim {

constexpr int kColumns = 40;
constexpr int kPageRows = 24;  // rows 0..23; row 0 is the header
using RowCodes = std::array<uint8_t, kColumns>;

// The code of one character in option 4. Ä Ö Ü ä ö ü ß § ° and █ have their own codes; the
// ASCII characters whose codes option 4 gives to those letters, and every other character the
// set lacks, get a substitute:
//   [ {  -> (      ] }  -> )      \  -> /      |  -> !      `  -> '      ~  -> -      @  -> ?
//   accented Latin letters -> the letter without its accent (é -> e, Ç -> C, ñ -> n ...)
//   € -> E,  no-break space, tab and control characters -> space,  anything else -> ?
uint8_t CodeFromChar(char32_t c);

// One line of UTF-8 text as 40 codes: cut after 40 characters, padded with spaces. Bytes that are
// not UTF-8 count as one character each and become "?".
RowCodes RowFromText(std::string_view utf8);

// A page text: up to 24 lines (a 25th is row 24, further lines are ignored), each as above;
// missing lines are blank. Line ends LF or CR LF.
std::vector<RowCodes> PageFromText(std::string_view utf8);

// The reverse, for printing: 40 codes as 40 UTF-8 characters, as a decoder shows them in
// option 4. Control codes (spacing attributes) show as spaces; after a mosaic colour code
// (0x10..0x17) the mosaic characters show as spaces up to the next alphanumeric colour code.
// Appends the UTF-8 form of a character (up to U+FFFF).
void AppendUtf8(std::string& out, char32_t c);

std::string TextFromRow(const RowCodes& codes);

}  // namespace zentar::sim
