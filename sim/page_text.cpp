/*
 * Converts between text as a person writes it and the 7-bit codes of the German character set. On
 * the way to codes, PageFromText splits a page into lines, RowFromText fills 40 columns, and
 * CodeFromChar maps each character that NextChar decodes. TextFromRow goes back, looking codes up
 * in the same kGerman table and writing through AppendUtf8. Substitutes and folded accents are
 * one-way: é becomes e and comes back as e.
 */
#include "sim/page_text.h"

namespace zentar::sim {

namespace {

struct Mapping {
  char32_t c;
  uint8_t code;
};

// The characters option 4 has on codes that ASCII uses otherwise.
constexpr Mapping kGerman[] = {
    {U'Ä', 0x5B}, {U'Ö', 0x5C}, {U'Ü', 0x5D}, {U'ä', 0x7B}, {U'ö', 0x7C},
    {U'ü', 0x7D}, {U'ß', 0x7E}, {U'§', 0x40}, {U'°', 0x60}, {U'█', 0x7F},
};
// Substitutes for the ASCII characters option 4 gave up, and a few others.
constexpr Mapping kSubstitutes[] = {
    {U'[', '('},  {U'{', '('}, {U']', ')'}, {U'}', ')'}, {U'\\', '/'},     {U'|', '!'},
    {U'`', '\''}, {U'~', '-'}, {U'@', '?'}, {U'€', 'E'}, {U'\u00A0', ' '}, {U'\t', ' '},
};

// Accented letters of Latin-1 and the letters they fold to.
constexpr std::u32string_view kAccented = U"ÀÁÂÃÅàáâãåÇçÈÉÊËèéêëÌÍÎÏìíîïÑñÒÓÔÕØòóôõøÙÚÛùúûÝýÿÆæ";
// Paired with kAccented by position; the assertion compares just the lengths, not the order.
constexpr std::string_view kFolded = "AAAAAaaaaaCcEEEEeeeeIIIIiiiiNnOOOOOoooooUUUuuuYyyAa";
static_assert(kAccented.size() == kFolded.size());

// The next character of UTF-8 text; a byte that does not start a valid sequence is returned
// as U+FFFD and consumed alone.
char32_t NextChar(std::string_view s, size_t& i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t first = b(i);
  int len = first < 0x80         ? 1
            : (first >> 5) == 6  ? 2
            : (first >> 4) == 14 ? 3
            : (first >> 3) == 30 ? 4
                                 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return first < 0x80 ? first : U'\uFFFD';
  }
  // Keeps the payload bits of the lead byte: for € (E2 82 AC) the mask is 0x0F and leaves 2, and
  // two continuation bytes of six bits each make 0x20AC.
  char32_t c = len == 1 ? first : first & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    // Only the lead byte is given up, so the bytes after it are read again and an ASCII letter
    // among them survives.
    if ((b(i + k) & 0xC0) != 0x80) {
      ++i;
      return U'\uFFFD';
    }
    c = c << 6 | (b(i + k) & 0x3F);
  }
  i += len;
  return c;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The order of the lookups matters: [ has to meet kSubstitutes before the ASCII range, because its
// own code 0x5B would be shown as Ä.
uint8_t CodeFromChar(char32_t c) {
  for (const Mapping& m : kGerman)
    if (m.c == c) return m.code;
  for (const Mapping& m : kSubstitutes)
    if (m.c == c) return m.code;
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  if (c < 0x20 || c == 0x7F) return ' ';
  if (auto k = kAccented.find(c); k != std::u32string_view::npos) return kFolded[k];
  return '?';
}

RowCodes RowFromText(std::string_view utf8) {
  RowCodes row;
  row.fill(' ');
  size_t i = 0;
  for (int col = 0; col < kColumns && i < utf8.size(); ++col)
    row[col] = CodeFromChar(NextChar(utf8, i));
  return row;
}

std::vector<RowCodes> PageFromText(std::string_view utf8) {
  std::vector<RowCodes> rows;
  while (!utf8.empty() && rows.size() < kPageRows + 1) {
    size_t end = utf8.find('\n');
    std::string_view line = utf8.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    rows.push_back(RowFromText(line));
    // A line end that closes the text leaves nothing behind it, so it adds no row.
    utf8 = end == std::string_view::npos ? std::string_view() : utf8.substr(end + 1);
  }
  RowCodes blank;
  blank.fill(' ');
  while (rows.size() < kPageRows) rows.push_back(blank);
  return rows;
}

std::string TextFromRow(const RowCodes& codes) {
  std::string out;
  // Carried from column to column and off at the start of each row; while it is on, 0x40 to 0x5F
  // still show as characters.
  bool mosaic = false;
  for (uint8_t raw : codes) {
    const uint8_t c = raw & 0x7F;
    char32_t shown = U' ';
    if (c < 0x20) {
      if (c <= 0x07) mosaic = false;
      if (c >= 0x10 && c <= 0x17) mosaic = true;
    } else if (mosaic && (c < 0x40 || c >= 0x60)) {
      shown = U' ';  // a mosaic cell
    } else if (c == 0x7F) {
      shown = U'█';
    } else {
      shown = c;
      for (const Mapping& m : kGerman)
        if (m.code == c) {
          shown = m.c;
          break;
        }
    }
    AppendUtf8(out, shown);
  }
  return out;
}

}  // namespace zentar::sim
