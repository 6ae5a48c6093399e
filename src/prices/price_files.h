// Price files: the layout settings and the line parser by field letters (shared with the
// teletext page parser), numbers with fractions. The reader of per-security files is
// prices/price_reader.h, the writers prices/price_writer.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/calendar.h"
#include "calendar/texts.h"
#include "db/database.h"

namespace zentar {

// The layout of price files, taken from the settings.
struct PriceFileFormat {
  bool symbol_first = true;            // FILSYM: per-security files name the security first
  bool date_first = true;              // FILDAT: per-date files start with the date
  std::string security_fields = "DC";  // KRSSQ1
  std::string date_fields = "SC";      // KRSSQ2
  int line_form = 2;                   // LINFRM: 0 gaps, 1 commas, 2 aligned
  int date_order = 1;                  // DATART: 1 TT-MM-JJ, 2 MM-TT-JJ, 3 JJ-MM-TT
  int date_delimiter = 1;              // DATDEL: 0 none, 1 ".", 2 "/", 3 "-"
  float volume_factor = 1.0f;          // UMSFAK (0 counts as 1)
  int fractions = 0;                   // FRAC
  int overwrite = 0;                   // WARNG: 0 overwrite, 1 ask, 2 keep
  std::string input = ".";             // INPUT
  std::string input_path;              // INPUT as checked when the settings were read; "": not
  std::string mask = "*.KRS";          // KRSEXT
  std::string allow;                   // ALLOW
  int symbol_from = 0, symbol_to = 0;  // BEZSP1, BEZSP2: the columns identifiers are read from
};

struct Config;
PriceFileFormat PriceFileFormatFromConfig(const Config& c);
// The price-file extension of the mask KRSEXT (".KRS" for "*.KRS"; ".KRS" when it has none).
std::string PriceFileExtension(std::string_view mask);

// The date order of price files for the time of a reading.
class DateOrderScope {
 public:
  explicit DateOrderScope(int order) : saved_(g_text_settings.date_order) {
    if (order >= 1 && order <= 3) g_text_settings.date_order = order;
  }
  ~DateOrderScope() { g_text_settings.date_order = saved_; }
  DateOrderScope(const DateOrderScope&) = delete;
  DateOrderScope& operator=(const DateOrderScope&) = delete;

 private:
  int saved_;
};

// Capitals as identifiers are compared in: a-z and the umlauts ä ö ü of code page 437.
std::string IdentifierCapitals(std::string text);

// The identifier of a line of price text (teletext page files, per-date files), in capitals:
// with bezsp1 and bezsp2 set, the columns bezsp1..bezsp2 (1-based); otherwise from the first
// character that is no separator (from bezsp1 on when set) past the first blank up to a digit
// or one of ",;:#~^%/()=|", cut at "..", without trailing dots, dashes and stars. A name in
// quotes there ("FTSE 100") runs to its closing quote, digits included. end receives the
// column behind the identifier (0-based).
std::string CutLineIdentifier(const std::string& line, int bezsp1, int bezsp2, std::size_t& end);
// The same into id, whose room is used again (a reader calls it for every line).
void CutLineIdentifier(std::string_view line, int bezsp1, int bezsp2, std::size_t& end,
                       std::string& id);

// One line of a price file as read; absent numbers are 0, an absent date 0.
struct ParsedPriceLine {
  float open = 0, high = 0, low = 0, close = 0, volume = 0;
  PackedDate date = 0;
  std::string symbol;
  char error = 0;  // the letter of the field that failed, 0: none
};

// Parses line with the field letters (D date, C O H L V numbers, S symbol, Z check field,
// anything else skipped). Dates follow g_text_settings.date_order. A field in quotes runs to
// its closing quote, separators included, and is read without them.
ParsedPriceLine ParsePriceLine(std::string_view line, std::string_view fields,
                               const PriceFileFormat& f);
// "a b/c": whole number, space, numerator, slash, denominator (not 0).
bool ParseFraction(std::string_view text, double& value);
// A decimal number with a point, or with fractions allowed the fraction form.
bool ParsePriceNumber(std::string_view text, bool fractions, double& value);

}  // namespace zentar
