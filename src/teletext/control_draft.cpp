#include "teletext/control_draft.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/cp437.h"
#include "prices/price_files.h"
#include "teletext/page_rows.h"

namespace zentar {

namespace {

constexpr int kRows = 24;
constexpr double kLargestStored = 65535;  // a stored price is 16 bits at a factor of at least 1

bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

// Letters of names: ASCII and the accented letters of code page 437.
bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xA5) || c == 0xE1;
}

enum class Kind { kWord, kPrice, kDate, kPlaceholder, kLeader, kOther };

struct Token {
  int first = 0, last = 0;  // page columns
  std::string text;
  Kind kind = Kind::kOther;
};

// Two digits or fewer, a full stop, again, and the year (two or four digits) or nothing.
bool IsDateText(const std::string& t) {
  std::size_t p = 0;
  auto digits = [&](std::size_t lo, std::size_t hi) {
    std::size_t n = 0;
    while (p < t.size() && IsDigit(t[p])) ++p, ++n;
    return n >= lo && n <= hi;
  };
  if (!digits(1, 2) || p >= t.size() || t[p++] != '.') return false;
  if (!digits(1, 2) || p >= t.size() || t[p++] != '.') return false;
  std::size_t year_from = p;
  if (!digits(0, 4) || p != t.size()) return false;
  std::size_t year = p - year_from;
  return year == 0 || year == 2 || year == 4;
}

Kind Classify(const std::string& t) {
  bool letter = false, digit = false, only_dots = true, placeholder = true, dash = false;
  bool number = true;
  for (char ch : t) {
    auto c = static_cast<uint8_t>(ch);
    letter = letter || IsLetter(c);
    digit = digit || IsDigit(c);
    only_dots = only_dots && c == '.';
    dash = dash || c == '-';
    placeholder = placeholder && (c == '-' || c == '.' || c == ',');
    number = number && (IsDigit(c) || c == '.' || c == ',');
  }
  if (only_dots) return Kind::kLeader;
  if (letter) return Kind::kWord;
  if (IsDateText(t)) return Kind::kDate;
  if (number && IsDigit((t.front())) && IsDigit((t.back()))) return Kind::kPrice;
  if (placeholder && dash) return Kind::kPlaceholder;
  return Kind::kOther;
}

// The runs of non-blank characters of a row from column 1 on (column 0 holds a colour code).
std::vector<Token> Tokens(const std::string& row) {
  std::vector<Token> tokens;
  for (int c = 1; c < static_cast<int>(row.size());) {
    if (row[static_cast<std::size_t>(c)] == ' ') {
      ++c;
      continue;
    }
    Token t;
    t.first = c;
    while (c < static_cast<int>(row.size()) && row[static_cast<std::size_t>(c)] != ' ') ++c;
    t.last = c - 1;
    t.text = row.substr(static_cast<std::size_t>(t.first), static_cast<std::size_t>(c - t.first));
    t.kind = Classify(t.text);
    tokens.push_back(t);
  }
  return tokens;
}

// A name followed by its first value, as the row shows it.
struct Security {
  int row = 0;
  int name_first = 0;        // page column where the name begins
  std::string name;          // as on the page, without leader dots
  bool first_on_row = true;  // nothing stands before the name
  int value_first = 0;       // columns of the first value: the price or a placeholder
  int value_last = 0;        //
  std::string placeholder;   // the placeholder standing where the price should be
  int price_first = 0;       // the first number after the name (behind a placeholder)
  std::string price;         //
  std::string line;          // the row line written
  std::string identifier;    // what the reading looks up
  bool quoted = false;       // the name had to be given as "%" replacement
  bool checked = false;      // the reading takes this security's number
};

bool NameCharacter(const Token& t) {
  if (t.kind == Kind::kWord) return true;
  if (t.kind != Kind::kOther) return false;
  return std::none_of(t.text.begin(), t.text.end(), [](char ch) { return IsDigit(ch); });
}

std::vector<Security> SecuritiesOfRow(const std::string& row, int row_number) {
  std::vector<Security> found;
  std::vector<Token> t = Tokens(row);
  for (std::size_t i = 0; i < t.size();) {
    auto c = static_cast<uint8_t>(t[i].text.front());
    if (t[i].kind != Kind::kWord || !(IsLetter(c) || IsDigit(c))) {
      ++i;
      continue;
    }
    // the name: words close together (at most two blanks apart), and a number between two
    // words of it ("Beta 2 Werke", "Gold (1 oz)")
    std::size_t j = i;
    for (;;) {
      if (j + 1 < t.size() && NameCharacter(t[j + 1]) && t[j + 1].first - t[j].last <= 3) {
        ++j;
      } else if (j + 2 < t.size() && t[j + 2].kind == Kind::kWord &&
                 t[j + 1].first - t[j].last == 2 && t[j + 2].first - t[j + 1].last == 2) {
        j += 2;
      } else {
        break;
      }
    }
    std::size_t k = j + 1;
    while (k < t.size() && t[k].kind == Kind::kLeader) ++k;
    Security s;
    if (k < t.size() && t[k].kind == Kind::kPlaceholder) {
      s.placeholder = t[k].text;
      s.value_first = t[k].first;
      s.value_last = t[k].last;
      while (k < t.size() && (t[k].kind == Kind::kPlaceholder || t[k].kind == Kind::kLeader)) ++k;
    }
    if (k >= t.size() || t[k].kind != Kind::kPrice) {
      i = j + 1;
      continue;
    }
    // a page number closing the row ("Devisen > 714", an advertisement's "... 580") is no price
    if (k + 1 == t.size() && t[k].text.size() == 3 && t[k].text >= "100" && t[k].text <= "899") {
      i = k + 1;
      continue;
    }
    s.row = row_number;
    s.name_first = t[i].first;
    s.name = row.substr(static_cast<std::size_t>(t[i].first),
                        static_cast<std::size_t>(t[j].last - t[i].first + 1));
    while (!s.name.empty() && s.name.back() == '.') s.name.pop_back();
    s.first_on_row = i == 0;
    s.price_first = t[k].first;
    s.price = t[k].text;
    if (s.placeholder.empty()) {
      s.value_first = t[k].first;
      s.value_last = t[k].last;
    }
    found.push_back(s);
    i = k + 1;
  }
  return found;
}

std::string TwoDigits(int n) {
  char t[16];
  std::snprintf(t, sizeof t, "%02d", n);
  return t;
}

// The row line of a security, plain or with the quoted name as replacement.
std::string RowLine(const Security& s, bool quoted) {
  std::string line = TwoDigits(s.row);
  if (!s.first_on_row) line += "," + TwoDigits(s.name_first + 1);
  line += " " + s.name;
  if (quoted) {
    const char quote = s.name.find('"') == std::string::npos ? '"' : '\'';
    line += "%" + std::string(1, quote) + IdentifierCapitals(s.name) + quote;
  }
  return line;
}

using PageBytes = std::array<uint8_t, kPageBytes>;

// The row line run on the page as the capture runs it: the identifier the reading cuts from
// the page-file line, and whether the first number after it is the security's price.
bool TryRowLine(PageBytes& page, Security& s, bool quoted) {
  PageBytes trial = page;
  uint32_t matched = 0;
  std::string line = RowLine(s, quoted);
  RowCheck r = CheckRowLine(trial.data(), line, matched);
  if (!r.matched || r.row != s.row || !r.file_line) return false;
  std::size_t end = 0;
  std::string id = CutLineIdentifier(*r.file_line, 0, 0, end);
  std::size_t digit = end;
  while (digit < r.file_line->size() && !IsDigit((*r.file_line)[digit])) ++digit;
  // the page-file line starts at page column 1
  if (id.empty() || static_cast<int>(digit) + 1 != s.price_first) return false;
  page = trial;
  s.line = line;
  s.identifier = id;
  s.quoted = quoted;
  s.checked = true;
  return true;
}

double PriceValue(std::string text) {
  // a "." or "," followed by three digits and another separator groups thousands
  for (std::size_t p = 0; p + 4 < text.size(); ++p)
    if ((text[p] == '.' || text[p] == ',') && IsDigit(text[p + 1]) && IsDigit(text[p + 2]) &&
        IsDigit(text[p + 3]) && text[p + 4] == ',')
      text.erase(p--, 1);
  std::replace(text.begin(), text.end(), ',', '.');
  return std::strtod(text.c_str(), nullptr);
}

bool HasDate(const std::string& row, int from) {
  std::vector<Token> t = Tokens(row);
  return std::any_of(t.begin(), t.end(),
                     [&](const Token& k) { return k.first >= from && k.kind == Kind::kDate; });
}

bool IsTimeText(const std::string& t) {
  return (t.size() == 5 || t.size() == 8) && t[2] == ':' &&
         std::all_of(t.begin(), t.end(), [](char c) { return c == ':' || IsDigit(c); });
}

// What a row of column headings holds: words without digits, dates and times.
bool HeadingToken(const Token& k) {
  if (k.kind == Kind::kWord)
    return std::none_of(k.text.begin(), k.text.end(), [](char c) { return IsDigit(c); });
  return k.kind == Kind::kDate || IsTimeText(k.text);
}

// The header text (columns 8 on) without its blanks at both ends.
std::string HeaderText(const std::string& row0) {
  std::string h = row0.size() > 8 ? row0.substr(8) : "";
  h.erase(0, h.find_first_not_of(' '));
  h.erase(h.find_last_not_of(' ') + 1);
  return h;
}

// The securities the rows of a page show, the row of a date without a pattern and the last
// row with words above the first security.
struct PageRows {
  std::vector<Security> securities;
  int date_row = -1;
  int heading_row = -1;
};

PageRows ReadRows(const std::array<std::string, kRows>& rows) {
  PageRows p;
  for (int r = 1; r < kRows; ++r) {
    const std::string& row = rows[static_cast<std::size_t>(r)];
    std::vector<Security> found = SecuritiesOfRow(row, r);
    if (p.date_row < 0 && found.empty() && HasDate(row, 1)) p.date_row = r;
    if (p.securities.empty() && found.empty()) {
      std::vector<Token> t = Tokens(row);
      if (std::any_of(t.begin(), t.end(), [](const Token& k) { return k.kind == Kind::kWord; }) &&
          std::all_of(t.begin(), t.end(), HeadingToken))
        p.heading_row = r;
    }
    p.securities.insert(p.securities.end(), found.begin(), found.end());
  }
  return p;
}

// Column headings: the words of the heading row right of the first name (headings); the one
// above the first value (taken) names what KURS=1 takes. Without that one, none.
void ColumnHeadings(const std::array<std::string, kRows>& rows, const PageRows& p,
                    std::string& headings, std::string& taken) {
  if (p.heading_row <= 0 || p.securities.empty()) return;
  const Security& first = p.securities.front();
  const int name_end = first.name_first + static_cast<int>(first.name.size());
  for (const Token& k : Tokens(rows[static_cast<std::size_t>(p.heading_row)])) {
    if (k.kind != Kind::kWord || k.first <= name_end) continue;
    headings += (headings.empty() ? "" : " ") + k.text;
    if (taken.empty() && k.last >= first.value_first - 2 && k.first <= first.value_last + 2)
      taken = k.text;
  }
  if (taken.empty()) headings.clear();
}

// A placeholder where the price should be: the column of the first values, so that the
// reading takes no later number (the day before, say) in its place; 0 for none.
int PlaceholderColumn(const std::vector<Security>& securities, bool two_on_a_row) {
  bool placeholder = std::any_of(securities.begin(), securities.end(),
                                 [](const Security& s) { return !s.placeholder.empty(); });
  if (!placeholder || two_on_a_row) return 0;
  int lo = 0, hi = kPageColumns;
  for (const Security& s : securities) {
    lo = std::max(lo, s.value_first);
    hi = std::min(hi, s.value_last);
  }
  return lo <= hi ? hi : 0;
}

void Line(std::string& out, const std::string& text) {
  out += text + "\r\n";
}

// The comments on a security's row line: its identifier and price, and what may go wrong.
void SecurityNotes(std::string& out, const std::vector<Security>& securities, int spalte) {
  if (securities.empty()) Line(out, "* Keine Zeile mit einem Namen und einer Zahl gefunden");
  std::map<std::string, int> first_row;
  for (const Security& s : securities) {
    std::string where = "* Zeile " + TwoDigits(s.row) +
                        (s.first_on_row ? "" : ", Spalte " + std::to_string(s.name_first + 1)) +
                        ": ";
    if (!s.checked) {
      Line(out, where + s.name + " - Name und Kurs nicht sicher zu trennen, keine Zeilenangabe");
      continue;
    }
    std::string text = where + "Bezeichner " + s.identifier;
    if (s.identifier.back() == '.' || s.identifier.back() == ':')
      text += " (oder " + s.identifier.substr(0, s.identifier.size() - 1) + ")";
    if (!s.placeholder.empty() && spalte)
      text += ", kein Kurs (\"" + s.placeholder + "\")";
    else if (!s.placeholder.empty())
      text += ", statt des Kurses \"" + s.placeholder + "\": gelesen wird " + s.price;
    else
      text += ", Kurs " + s.price;
    if (s.quoted)
      text += std::string(" (Ziffer im Namen: ganzer Name mit % in Anführungszeichen)"_cp);
    Line(out, text);
    if ((s.placeholder.empty() || !spalte) && PriceValue(s.price) > kLargestStored)
      Line(out, "*   " + s.price +
                    std::string(" ist größer als 65535 und kann nicht gespeichert werden"_cp));
    auto [it, fresh] = first_row.emplace(s.identifier, s.row);
    if (!fresh)
      Line(out, "*   derselbe Bezeichner wie in Zeile " + TwoDigits(it->second) +
                    std::string(": einen der Namen mit % ändern"_cp));
  }
}

std::string Block(const DraftPage& d, std::string_view source) {
  std::array<std::string, kRows> rows = d.rows;
  for (std::string& r : rows) r.resize(kPageColumns, ' ');
  PageBytes page;
  page.fill(' ');
  for (int r = 0; r < kRows; ++r)
    std::copy(rows[static_cast<std::size_t>(r)].begin(), rows[static_cast<std::size_t>(r)].end(),
              page.begin() + r * kPageColumns);

  PageRows p = ReadRows(rows);
  std::vector<Security>& securities = p.securities;
  std::string headings, taken;
  ColumnHeadings(rows, p, headings, taken);
  const bool header_date = HasDate(rows[0], 8);
  const bool two_on_a_row = std::any_of(securities.begin(), securities.end(),
                                        [](const Security& s) { return !s.first_on_row; });
  const int spalte = PlaceholderColumn(securities, two_on_a_row);

  // The row lines, in the order the capture runs them (a column match blanks the row's start).
  for (Security& s : securities)
    if (!TryRowLine(page, s, false)) TryRowLine(page, s, true);

  char number[32];
  std::snprintf(number, sizeof number, "%03d/%04d", d.page, d.subpage);
  std::string out;
  auto line = [&out](const std::string& text) { Line(out, text); };
  line("* Entwurf: Seite " + std::string(number) + " aus " + std::string(source) +
       ", von zentar-vtshow geraten");
  line("* Kopfzeile: " + HeaderText(rows[0]));
  if (header_date)
    line("* Datum: aus der Kopfzeile (DATUM=0)");
  else if (p.date_row > 0)
    line("* Datum: aus Zeile " + TwoDigits(p.date_row) + " (DATUM=1, Zeile ohne Muster)");
  else
    line("* Datum: keines gefunden - DATUM= oder AKTDAT= selbst setzen");
  line("* Kurs: die erste Zahl hinter dem Namen (KURS=1)" +
       (taken.empty() ? std::string() : ", Spalte \"" + taken + "\"; Spalten: " + headings));
  if (spalte)
    line("* Statt eines Kurses steht \"-\": nur eine Zahl in Spalte " + std::to_string(spalte) +
         " gilt als Kurs (SPALTE=" + std::to_string(spalte) + ")");
  if (two_on_a_row) line("* Zwei Werte in einer Zeile: der rechte mit Spalte (ZZ,SS Name)");
  line(std::string(
      "* Jeder Bezeichner unten muss einem Wertpapier gehören (Archiv); Namen anpassen"_cp));
  line("* mit Muster%NAME. Zwischen den Zeilenangaben keine Kommentare: sie beenden die Seite.");
  line("DATUM=" + std::string(header_date ? "0" : "1"));
  line("KURS=1");
  line("SPALTE=" + std::to_string(spalte));
  line(number);
  if (!header_date && p.date_row > 0) line(TwoDigits(p.date_row));
  for (const Security& s : securities)
    if (s.checked) line(s.line);
  line("");
  SecurityNotes(out, securities, spalte);
  return out;
}

}  // namespace

std::string DraftControlFile(const std::vector<DraftPage>& pages, std::string_view source) {
  std::string out;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i) out += "\r\n";
    out += Block(pages[i], source);
  }
  return out;
}

}  // namespace zentar
