/*
 * Formats stored prices as text and writes them to files: the whole series of one security, or the
 * closes of many securities on one day. Both writers build their lines with PriceFileLine, which
 * follows the field letters and sends prices through PriceText. They write into a SafeFile, and
 * what was written takes effect with CommitReplace, so a return after an error before that drops
 * it. The day file first collects its lines and picks for each security a symbol that the line
 * parser reads back.
 */
#include "prices/price_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calendar/texts.h"
#include "platform/dos_files.h"
#include "platform/safe_file.h"

namespace zentar {

namespace {

constexpr int kAlignedWidth = 8;  // numbers in aligned files (LINFRM 2)
constexpr std::string_view kLineEnd = "\r\n";

// Rounding to the nearest integer, halves to even.
long RoundEven(double x) {
  return std::lrint(x);
}

std::string PadLeft(std::string text, int width) {
  // The width is a minimum: a longer text is returned whole, so a column may shift but loses no
  // character.
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

std::string Decimal(double x, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, x);
  return buf;
}

// p/denominator in lowest terms (denominator a power of two).
void Reduce(long& p, long& denominator) {
  // 48/64 becomes 3/4. With p = 0 the loop would end at 0/2, so FractionText returns the whole
  // number before it calls this.
  while (p % 2 == 0 && denominator > 2) {
    p /= 2;
    denominator /= 2;
  }
}

// The fraction text of value v, or empty when the value does not fit eighths or 64ths.
std::string FractionText(long v, int factor, SecurityType type, int width) {
  // A bond is shown as 100 times value over factor, so factor / 100 stored units make one shown
  // unit. A factor that 100 does not divide has no fraction form.
  int unit = type == kTypeBond ? 100 : 1;
  if (factor % unit != 0) return {};
  int ratio = factor / unit;
  long whole = 0, p = 0, denominator = 0;
  if (ratio == 10) {
    whole = v / 10;
    long r = v % 10;
    // r is in tenths and an eighth is 1.25 of them. 2/8 is 2.5 tenths and may be stored as 2 or 3,
    // hence the test from both sides: 122 and 123 both give "12 1/4".
    p = RoundEven(static_cast<double>(r) / 1.25);
    if (RoundEven(p * 1.25 + 0.0001) != r && RoundEven(p * 1.25 - 0.0001) != r) return {};
    denominator = 8;
  } else if (ratio == 100 || ratio == 1000) {
    whole = v / ratio;
    // Ratio 1000 drops the last digit, so that r is in hundredths either way: 12375 gives whole 12
    // and r 37.
    long r = ratio == 100 ? v % 100 : v % 1000 / 10;
    p = RoundEven(static_cast<double>(r) / 1.5625);
    // Not all hundredths fit a 64th. 37 gives p = 24, which is 37.5 and rounds to 37 only from
    // below, so it becomes 3/8. 1 gives p = 1, which is 1.56 and rounds to 2, so the caller uses
    // decimals.
    if (RoundEven(p * 1.5625) != r && RoundEven(p * 1.5625 - 0.0001) != r) return {};
    denominator = 64;
  } else {
    return {};
  }
  if (p == 0) return PadLeft(std::to_string(whole), width);
  Reduce(p, denominator);
  // "123 11/16" takes nine characters, one more than kAlignedWidth; such a value is written with
  // two decimals, 123.69.
  if (whole >= 100 && p >= 10) return Decimal(static_cast<double>(v) * unit / factor, width, 2);
  return PadLeft(
      std::to_string(whole) + ' ' + std::to_string(p) + '/' + std::to_string(denominator), width);
}

char DelimiterChar(int delimiter) {
  switch (delimiter) {
    case 1:
      return '.';
    case 2:
      return '/';
    case 3:
      return '-';
    default:
      return 0;
  }
}

std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

bool Put(SafeFile& out, std::string_view text) {
  // An empty text counts as written, since fwrite returns 0 for it; an empty lead and the empty
  // last line rely on this.
  return std::fwrite(text.data(), 1, text.size(), out.file) == text.size();
}

bool PutLine(SafeFile& out, std::string_view text) {
  return Put(out, text) && Put(out, kLineEnd);
}

// Loads the series of security i for a while; releases them again at the end unless they
// were loaded before.
struct LoadedSeries {
  Database& db;
  int i;
  // Has to stand before ok: members are initialised in the order of declaration, and what counts
  // is the state before LoadPrices runs.
  bool was_loaded;
  bool ok;
  LoadedSeries(Database& d, int index)
      : db(d), i(index), was_loaded(d.Record(index).series_loaded), ok(LoadPrices(d, index)) {}
  ~LoadedSeries() {
    if (ok && !was_loaded) UnloadPrices(db, i);
  }
  LoadedSeries(const LoadedSeries&) = delete;
  LoadedSeries& operator=(const LoadedSeries&) = delete;
};

}  // namespace

// 1025 at factor 1000 is 102.5 for a bond and 1.025 otherwise. Values up to 99.4 take decimals,
// those up to 999.4 two places, larger ones large_decimals. With fractions at 2 the fraction text
// comes first, except for currencies, and an empty one falls through to decimals.
std::string PriceText(long value, int factor, SecurityType type, int width, int large_decimals,
                      int decimals, int fractions) {
  if (factor <= 0) factor = 1;
  if (fractions == 2 && type != kTypeCurrency) {
    std::string text = FractionText(value, factor, type, width);
    if (!text.empty()) return text;
  }
  double x = static_cast<double>(value) * (type == kTypeBond ? 100 : 1) / factor;
  int d = x > 999.4 ? large_decimals : x > 99.4 ? 2 : decimals;
  return Decimal(x, width, d);
}

// 5 March 1998 is "05.03.98" in order 1 with points, "03/05/98" in order 2 with slashes and
// "980305" in order 3 without delimiter. Four year digits apply only with the day first.
std::string PriceFileDateText(PackedDate date, int order, int delimiter, int year_digits) {
  CalendarDate c = UnpackDate(date);
  std::string day = TwoDigits(c.day), month = TwoDigits(c.month);
  std::string year = TwoDigits(c.year);
  if (order != 2 && order != 3 && year_digits == 4) year = std::to_string(c.year + 1900);
  std::string parts[3] = {day, month, year};
  if (order == 2) {
    parts[0] = month;
    parts[1] = day;
  } else if (order == 3) {
    parts[0] = year;
    parts[2] = day;
  }
  std::string text = parts[0];
  char sep = DelimiterChar(delimiter);
  for (int k = 1; k < 3; ++k) {
    if (sep) text += sep;
    text += parts[k];
  }
  return text;
}

int CloseDecimals(int factor) {
  return factor == 1 ? 0 : factor == 1000 ? 3 : 2;
}

std::string PriceFileLine(const SecurityRecord& r, const PriceLineData& data,
                          std::string_view fields, const PriceFileFormat& f, int year_digits) {
  bool aligned = f.line_form == 2;
  int width = aligned ? kAlignedWidth : 0;
  // Stands for a value that is not known: blanks that keep the column in an aligned file, no text
  // in the other forms.
  std::string empty(static_cast<std::size_t>(width), ' ');
  int factor = r.price_factor ? r.price_factor : 1;
  int decimals = CloseDecimals(factor);
  auto price = [&](uint16_t v) {
    return PriceText(v, factor, r.type, width, decimals, decimals, f.fractions);
  };
  std::string line;
  // A flag and not line.empty(), since the first field may be empty and still needs a separator
  // behind it.
  bool first = true;
  for (char letter : fields) {
    std::string field;
    const ExtendedPriceEntry* e = data.extended;
    switch (letter) {
      case 'D':
        field = PriceFileDateText(data.date, f.date_order, f.date_delimiter, year_digits);
        break;
      case 'C':
        field = price(data.close);
        break;
      case 'O':
        field = e ? price(e->open) : empty;
        break;
      case 'H':
        field = e ? price(e->high) : empty;
        break;
      case 'L':
        field = e ? price(e->low) : empty;
        break;
      case 'V':
        // the reader multiplies by UMSFAK when it is above 1
        field = e ? Decimal(f.volume_factor > 1 ? e->volume / static_cast<double>(f.volume_factor)
                                                : e->volume,
                            width, 0)
                  : empty;
        break;
      case 'S':
        field = data.symbol;
        if (aligned && field.size() < data.symbol_width) field.resize(data.symbol_width, ' ');
        break;
      case 'Z':
        field = PadLeft("0", width);
        break;
      case 'I':
        field = empty;
        break;
      default:
        // Continues the loop, so an unknown letter adds neither a field nor a separator.
        continue;
    }
    if (!first) line += f.line_form == 1 ? "," : "  ";
    first = false;
    line += field;
  }
  return line;
}

std::string SymbolOfSecurity(const Database& db, int i, bool by_wpkn) {
  const SecurityRecord& r = db.catalogue.Record(i);
  // wpkn counts from 1, and 0 means none. Without a usable one the name is returned, even when
  // by_wpkn is set.
  if (by_wpkn && r.wpkn && r.wpkn <= r.identifiers.size())
    return std::string(db.catalogue.identifiers.Text(r.identifiers[r.wpkn - 1u]));
  return r.name;
}

std::string PriceFileDirectory(const PriceFileFormat& f) {
  if (!f.input_path.empty()) return f.input_path;
  return ResolveDosPath(f.input.empty() ? "." : f.input);
}

std::string DayPriceFileName(PackedDate date, const PriceFileFormat& f, int year_digits) {
  // A set delimiter becomes "-", as in "05-03-98.KRS": "/" would part directories and "." would
  // look like an extension.
  return PriceFileDateText(date, f.date_order, f.date_delimiter == 0 ? 0 : 3, year_digits) +
         PriceFileExtension(f.mask);
}

// by_wpkn changes the symbol fields only; the first line stays the name. lines may be null, and it
// receives the count only after the commit.
bool WriteSecurityPriceFile(Database& db, int i, const std::string& path, const PriceFileFormat& f,
                            bool by_wpkn, int year_digits, bool append, std::string_view lead,
                            int* lines) {
  if (lines) *lines = 0;
  if (i < 1 || i > db.Count()) return false;
  LoadedSeries series(db, i);
  if (!series.ok) return false;
  const SecurityRecord& r = db.Record(i);
  SafeFile out;
  if (BeginReplace(out, path, append) != 0) return false;
  bool ok = Put(out, lead) && (!f.symbol_first || PutLine(out, r.name));
  std::string symbol = SymbolOfSecurity(db, i, by_wpkn);
  // Closes and extended values are walked together, which needs both ascending by date: e only
  // moves forward. A close without an entry for its day keeps a null pointer.
  std::size_t e = 0;
  for (const PriceEntry& c : r.closes) {
    if (!ok) break;
    while (e < r.extended.size() && r.extended[e].date < c.date) ++e;
    PriceLineData data{c.date, c.close, nullptr, symbol, symbol.size()};
    if (e < r.extended.size() && r.extended[e].date == c.date) data.extended = &r.extended[e];
    ok = PutLine(out, PriceFileLine(r, data, f.security_fields, f, year_digits));
  }
  if (!ok || !PutLine(out, "")) return false;  // the temporary goes with out
  if (CommitReplace(out) != 0) return false;
  if (lines) *lines = static_cast<int>(r.closes.size());
  return true;
}

namespace {

// Whether a reading of line with the configured layout finds symbol in it.
bool SymbolReadsBack(const std::string& line, const std::string& symbol, const PriceFileFormat& f) {
  std::string want = symbol;
  TrimText(want);
  want = IdentifierCapitals(want);
  std::string got;
  if (f.date_fields != "SC") {
    ParsedPriceLine p = ParsePriceLine(line, f.date_fields, f);
    if (p.error) return false;
    got = IdentifierCapitals(p.symbol);
  } else {
    // Unquoted, "DAX 30  5210.00" is cut at the 3 and gives "DAX", so the name fails; in quotes it
    // comes back whole.
    std::size_t end = 0;
    got = CutLineIdentifier(line, f.symbol_from, f.symbol_to, end);
    // a line that starts with "DGL." repeats the identifier of the line before
    if (got.rfind("DGL.", 0) == 0 || got.rfind("DERGL.", 0) == 0) return false;
  }
  return !got.empty() && got == want;
}

// The symbol of security i in a per-date line that a reading gives back: its name (or WPKN)
// as it is, else in quotes, else its WPKN; the name as it is when none of them reads back.
std::string ReadableSymbol(const Database& db, int i, bool by_wpkn, const PriceLineData& probe,
                           const PriceFileFormat& f, int year_digits) {
  const SecurityRecord& r = db.catalogue.Record(i);
  std::string symbol = SymbolOfSecurity(db, i, by_wpkn);
  // Tried in this order, and the first that reads back is taken. The quotes are of a kind the name
  // does not contain; a name with both kinds gets no quoted form.
  std::vector<std::string> candidates = {symbol};
  if (symbol.find('"') == std::string::npos)
    candidates.push_back('"' + symbol + '"');
  else if (symbol.find('\'') == std::string::npos)
    candidates.push_back('\'' + symbol + '\'');
  if (!by_wpkn) candidates.push_back(SymbolOfSecurity(db, i, true));
  for (const std::string& c : candidates) {
    PriceLineData data = probe;
    data.symbol = c;
    data.symbol_width = std::max(probe.symbol_width, c.size());
    std::string id = c;
    if (id.size() >= 2 && (id.front() == '"' || id.front() == '\''))
      id = id.substr(1, id.size() - 2);
    if (SymbolReadsBack(PriceFileLine(r, data, f.date_fields, f, year_digits), id, f)) return c;
  }
  return symbol;
}

}  // namespace

// Works in three passes: check the indexes, load each series and choose its line, then write. A
// bad index thus fails the call before the target is touched, while a security without a close on
// date is just left out.
bool WriteDayPriceFile(Database& db, PackedDate date, const std::vector<int>& securities,
                       const std::string& path, const PriceFileFormat& f, bool append, bool by_wpkn,
                       int year_digits, int* lines, std::string_view lead) {
  if (lines) *lines = 0;
  std::size_t plain_width = 0;
  for (int i : securities) {
    if (i < 1 || i > db.Count()) return false;
    plain_width = std::max(plain_width, SymbolOfSecurity(db, i, by_wpkn).size());
  }
  // the symbols first: a name that a reading would cut short goes in quotes (or as its WPKN),
  // and aligned files pad to the widest of them
  struct Line {
    int i;
    std::string symbol;
    uint16_t close;
    bool has_extended;
    // Copied, since its series may be released at the end of the pass and a pointer into it would
    // dangle.
    ExtendedPriceEntry extended;
  };
  std::vector<Line> chosen;
  std::size_t symbol_width = 0;
  for (int i : securities) {
    LoadedSeries series(db, i);
    if (!series.ok) continue;  // a series that cannot be read has no line
    const SecurityRecord& r = db.Record(i);
    // Needs the closes ascending by date. The result may be a later day, so the date is compared
    // again.
    auto c = std::lower_bound(r.closes.begin(), r.closes.end(), date,
                              [](const PriceEntry& p, PackedDate d) { return p.date < d; });
    if (c == r.closes.end() || c->date != date) continue;
    if (SymbolOfSecurity(db, i, by_wpkn).empty()) continue;  // a name that could not be loaded
    // Two characters more than the widest plain symbol leave room for quotes; the final width is
    // known only when all symbols are chosen.
    PriceLineData probe{date, c->close, nullptr, {}, plain_width + 2};
    std::size_t pos = 0;
    if (FindExtendedEntry(r, date, pos)) probe.extended = &r.extended[pos];
    chosen.push_back({i, ReadableSymbol(db, i, by_wpkn, probe, f, year_digits), c->close,
                      probe.extended != nullptr,
                      probe.extended ? *probe.extended : ExtendedPriceEntry{}});
    symbol_width = std::max(symbol_width, chosen.back().symbol.size());
  }
  // an appended day goes into a copy of the file that replaces it when complete
  SafeFile out;
  if (BeginReplace(out, path, append) != 0) return false;
  int written = 0;
  bool ok = Put(out, lead);
  for (const Line& l : chosen) {
    PriceLineData data{date, l.close, l.has_extended ? &l.extended : nullptr, l.symbol,
                       symbol_width};
    const SecurityRecord& r = db.Record(l.i);
    if (written == 0 && f.date_first)
      ok = PutLine(out,
                   "Datum " + PriceFileDateText(date, f.date_order, f.date_delimiter, year_digits));
    ok = ok && PutLine(out, PriceFileLine(r, data, f.date_fields, f, year_digits));
    if (!ok) break;
    ++written;
  }
  if (ok && written == 0) {
    // no line: no file (one written before stays when this was to be appended to it)
    AbandonReplace(out);
    // A file written earlier would otherwise keep prices this call does not find; that there is
    // none is no error.
    if (!append && unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    return true;
  }
  if (!ok || !PutLine(out, "")) return false;
  if (CommitReplace(out) != 0) return false;
  if (lines) *lines = written;
  return true;
}

}  // namespace zentar
