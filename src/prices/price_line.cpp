/*
 * Turns the text of price files into numbers, dates and identifiers, and the configuration into
 * the layout used for it. ParsePriceLine walks a line and its field letters side by side, cuts one
 * field per letter and hands number fields to ParsePriceNumber. CutLineIdentifier is the other way
 * in, for lines whose identifier is found by columns or by character classes. Failures come back
 * as false or as the letter of the failing field, without a message. Dates depend on the global
 * date order, which has to be set before a line is parsed.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>

#include "calendar/texts.h"
#include "config/config.h"
#include "prices/price_files.h"

namespace zentar {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Sign, digits, at most 6 characters.
bool ParseShortInteger(std::string text, long& value) {
  TrimText(text);
  if (text.empty() || text.size() > 6) return false;
  std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return false;
  for (std::size_t k = i; k < text.size(); ++k)
    if (!IsDigit(text[k])) return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

// Decimal syntax: sign, digits with a point, an exponent; at least one digit.
bool ParseDecimal(std::string_view t, double& value) {
  std::size_t i = 0, n = t.size();
  if (i < n && (t[i] == '-' || t[i] == '+')) ++i;
  // Counted over both sides of the point, so "5." and ".5" pass while "." and "-" fail.
  std::size_t digits = 0;
  while (i < n && IsDigit(t[i])) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < n && (t[i] == '-' || t[i] == '+')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && IsDigit(t[i])) ++i, ++exp_digits;
    // "1E" and "1E1000" are refused here; "1E400" passes the syntax and is left to the test for
    // finite values in ParsePriceLine.
    if (exp_digits == 0 || exp_digits > 3) return false;
  }
  if (i != n) return false;
  // The syntax is checked by now, so strtod, used where PlainDecimal gives up, gets no "inf",
  // "nan" or hexadecimal number, which it would accept.
  if (!PlainDecimal(t, value)) value = std::strtod(std::string(t).c_str(), nullptr);
  return true;
}

// Separators skipped in front of an identifier, and the characters that end one: tables of
// the 256 bytes, as every character of a line is looked up.
struct ByteSet {
  bool in[256] = {};
  constexpr ByteSet(std::string_view chars, std::initializer_list<uint8_t> bytes, bool digits) {
    for (char ch : chars) in[static_cast<uint8_t>(ch)] = true;
    for (uint8_t b : bytes) in[b] = true;
    for (int d = '0'; digits && d <= '9'; ++d) in[d] = true;
  }
};
// Marks such as ".", "-" and "*" are skipped in front of an identifier but do not end one, so
// "BRAUN-AG" stays whole.
constexpr ByteSet kLeadingSeparators(" ,.-;:_+*#~^%/()=<>|",
                                     {0xB3, 0xBA, 0xFE, 0xFA, 0xF9, 0xDB, 0xB0, 0xB1, 0xB2, 0x7F},
                                     false);
// Digits end an identifier, as a price may follow it, but they are no leading separators: an
// identifier can begin with one.
constexpr ByteSet kIdentifierEnds(",;:#~^%/()=|", {0xB3, 0xBA}, true);

bool LeadingSeparator(uint8_t ch) {
  return kLeadingSeparators.in[ch];
}
bool IdentifierEnd(uint8_t ch) {
  return kIdentifierEnds.in[ch];
}

bool IsQuote(char ch) {
  return ch == '"' || ch == '\'';
}

}  // namespace

namespace {

std::string_view TrimBlanks(std::string_view v) {
  std::size_t b = v.find_first_not_of(' ');
  // Without this test a text of blanks would call substr with npos, which throws.
  if (b == std::string_view::npos) return {};
  return v.substr(b, v.find_last_not_of(' ') + 1 - b);
}

// The capital of each byte: a-z and the umlauts ä ö ü of code page 437; the others stay.
struct CapitalTable {
  uint8_t of[256] = {};
  constexpr CapitalTable() {
    for (int b = 0; b < 256; ++b) of[b] = static_cast<uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b) of[b] = static_cast<uint8_t>(b - 'a' + 'A');
    of[0x84] = 0x8E;  // ä
    of[0x94] = 0x99;  // ö
    of[0x81] = 0x9A;  // ü
  }
};
constexpr CapitalTable kCapitals;

void CapitalsInPlace(std::string& s) {
  for (char& ch : s) ch = static_cast<char>(kCapitals.of[static_cast<uint8_t>(ch)]);
}

// id becomes text in capitals, in one pass over the bytes.
void AssignCapitals(std::string& id, std::string_view text) {
  id.resize(text.size());
  for (std::size_t k = 0; k < text.size(); ++k)
    id[k] = static_cast<char>(kCapitals.of[static_cast<uint8_t>(text[k])]);
}

bool TrailingMark(char ch) {
  return ch == '.' || ch == '-' || ch == '*';
}

}  // namespace

std::string IdentifierCapitals(std::string s) {
  CapitalsInPlace(s);
  return s;
}

void CutLineIdentifier(std::string_view line, int bezsp1, int bezsp2, std::size_t& end,
                       std::string& id) {
  // the identifier is narrowed as a view of the line and copied once at the end
  std::string_view v;
  // Columns 3 to 10 give from = 2 and to = 10, eight characters. A bezsp2 below bezsp1 reads the
  // single column bezsp1; a line that is too short gives an empty identifier.
  if (bezsp1 && bezsp2) {
    std::size_t from = static_cast<std::size_t>(bezsp1 - 1);
    std::size_t to = static_cast<std::size_t>(std::max(bezsp2, bezsp1));
    if (from < line.size()) v = line.substr(from, to - from);
    end = std::min(to, line.size());
  } else {
    std::size_t start = bezsp1 ? static_cast<std::size_t>(bezsp1 - 1) : 0;
    while (start < line.size() && LeadingSeparator(static_cast<uint8_t>(line[start]))) ++start;
    std::size_t close = start < line.size() && IsQuote(line[start])
                            ? line.find(line[start], start + 1)
                            : std::string_view::npos;
    // Quotes without a partner or with nothing between them are no name; the text is then cut like
    // an unquoted one.
    if (close != std::string_view::npos && close > start + 1) {
      // a name in quotes is taken as it stands, digits and separators included
      end = close + 1;
      AssignCapitals(id, TrimBlanks(line.substr(start + 1, close - start - 1)));
      return;
    }
    // The first word is passed over whole, so its digits stay: in "DAX30 AG 123.5" the search
    // starts behind the first blank and stops at the 1, which gives "DAX30 AG". Without any blank
    // it starts at the identifier itself, and "DAX30" gives "DAX".
    std::size_t blank = start;  // the first blank from start on
    while (blank < line.size() && line[blank] != ' ') ++blank;
    end = blank == line.size() ? start : blank + 1;
    while (end < line.size() && !IdentifierEnd(static_cast<uint8_t>(line[end]))) ++end;
    end = std::min(end, line.size());
    if (start < end) v = line.substr(start, end - start);
  }
  // "SIEMENS.... 123" becomes "SIEMENS"; end is not moved back with the cut.
  for (std::size_t k = 0; k + 1 < v.size(); ++k)  // a name ends before ".."
    if (v[k] == '.' && v[k + 1] == '.') {
      v = v.substr(0, k);
      break;
    }
  v = TrimBlanks(v);
  if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  // A single mark right behind a letter stays, as in "A.G."; marks go when doubled or behind a
  // blank. One pass can uncover the next: "ABC - *" becomes "ABC -", then "ABC". The loop ends
  // when a pass no longer shortens v.
  for (std::size_t before = std::string_view::npos; before != v.size();) {
    before = v.size();
    std::size_t n = v.size();
    if (n >= 2 && TrailingMark(v[n - 1]) && (v[n - 2] == v[n - 1] || v[n - 2] == ' ')) {
      while (!v.empty() && TrailingMark(v.back())) v.remove_suffix(1);
    }
    v = TrimBlanks(v);
  }
  AssignCapitals(id, v);
}

std::string CutLineIdentifier(const std::string& line, int bezsp1, int bezsp2, std::size_t& end) {
  std::string id;
  CutLineIdentifier(line, bezsp1, bezsp2, end, id);
  return id;
}

// "12 3/8" gives 12 + 3/8 = 12.375. The first space parts the two, so "3/8" alone fails and has to
// be "0 3/8". value is set only on success.
bool ParseFraction(std::string_view text, double& value) {
  std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return false;
  std::string_view rest = text.substr(space + 1);
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  long a, b, c;
  if (!ParseShortInteger(std::string(text.substr(0, space)), a) ||
      !ParseShortInteger(std::string(rest.substr(0, slash)), b) ||
      !ParseShortInteger(std::string(rest.substr(slash + 1)), c) || c == 0)
    return false;
  value = static_cast<double>(a) + static_cast<double>(b) / static_cast<double>(c);
  return true;
}

bool ParsePriceNumber(std::string_view text, bool fractions, double& value) {
  if (ParseDecimal(text, value)) return true;
  return fractions && ParseFraction(text, value);
}

// Stops at the first field that fails. Values read before it stay in the result, so callers test
// error first. f.date_order has no effect here; the price reader puts a DateOrderScope around its
// calls instead.
ParsedPriceLine ParsePriceLine(std::string_view line, std::string_view fields,
                               const PriceFileFormat& f) {
  ParsedPriceLine r;
  // The blanks in front of a field are skipped, so a gap of any length counts as one separator,
  // while ",," holds an empty field.
  const char sep = f.line_form == 1 ? ',' : ' ';
  std::size_t pos = 0;
  for (std::size_t k = 0; k < fields.size() && r.error == 0; ++k) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::size_t end = pos;  // the separator after the field, or the line's end
    while (end < line.size() && line[end] != sep) ++end;
    std::size_t start = pos;
    while (start < end && (line[start] == ' ' || line[start] == '\t')) ++start;
    if (start < line.size() && IsQuote(line[start])) {
      // a field in quotes runs to its closing quote, separators included
      std::size_t close = line.find(line[start], start + 1);
      if (close != std::string_view::npos) {
        end = line.find(sep, close + 1);
        if (end == std::string_view::npos) end = line.size();
      }
    }
    std::string field(line.substr(start, end - start));
    // At the end of the line pos stays there and the remaining letters see empty fields: numbers
    // become 0, a symbol fails.
    pos = end < line.size() ? end + 1 : end;
    TrimText(field);
    UpperText(field);
    StripQuotes(field);

    const char letter = fields[k];
    double number = 0;
    switch (letter) {
      case 'C':
      case 'O':
      case 'H':
      case 'L':
      case 'V': {
        // An empty field is a value that is not known, as the writer leaves it.
        float v = 0;
        if (!field.empty()) {
          bool ok = ParsePriceNumber(field, f.fractions != 0, number);
          // PriceFileLine divides by the factor under the same condition; the two have to change
          // together.
          if (letter == 'V' && f.volume_factor > 1) number *= f.volume_factor;
          v = static_cast<float>(number);
          // Tested as a float: 1E39 is finite as a double but beyond the float range, and fails
          // the field.
          if (!ok || !std::isfinite(v)) {
            r.error = letter;
            break;
          }
        }
        if (letter == 'C') r.close = v;
        if (letter == 'O') r.open = v;
        if (letter == 'H') r.high = v;
        if (letter == 'L') r.low = v;
        if (letter == 'V') r.volume = v;
        break;
      }
      case 'D':
        r.date = PackedDateFromText(field);
        if (r.date == 0) r.error = 'D';
        break;
      case 'S':
        if (field.size() > 80) field.resize(80);
        if (field.empty()) r.error = 'S';
        r.symbol = field;
        break;
      case 'Z':
        if (!field.empty() && field[0] != '0') r.error = 'Z';
        break;
      default:
        break;
    }
  }
  return r;
}

PriceFileFormat PriceFileFormatFromConfig(const Config& c) {
  PriceFileFormat f;
  f.symbol_first = c.Byte(kFilsym) != 0;
  f.date_first = c.Byte(kFildat) != 0;
  f.security_fields = c.text[kKrssq1];
  f.date_fields = c.text[kKrssq2];
  f.line_form = c.Byte(kLinfrm);
  f.date_order = c.Byte(kDatart);
  f.date_delimiter = c.Byte(kDatdel);
  f.volume_factor = c.Real(kUmsfak) == 0 ? 1.0f : c.Real(kUmsfak);
  f.fractions = c.Byte(kFrac);
  f.overwrite = c.Byte(kWarng);
  f.input = c.text[kInput].empty() ? "." : c.text[kInput];
  f.input_path = c.input_path;
  f.mask = c.text[kKrsext];
  f.allow = c.text[kAllow];
  f.symbol_from = c.Byte(kBezsp1);
  f.symbol_to = c.Byte(kBezsp2);
  return f;
}

// The dot counts only in the last part of a path and with plain text behind it: "DIR.A/FILE", "*."
// and "*.K?S" give the default. The result can therefore be put behind a file name as it is.
std::string PriceFileExtension(std::string_view mask) {
  std::size_t dot = mask.find_last_of('.');
  std::size_t slash = mask.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
    return ".KRS";
  std::string_view ext = mask.substr(dot);
  if (ext.size() < 2 || ext.find_first_of("*?") != std::string_view::npos) return ".KRS";
  return std::string(ext);
}

}  // namespace zentar
