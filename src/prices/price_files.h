// Price files: the layout settings, the line parser by field letters (shared with the
// teletext page parser), numbers with fractions, and the reader of per-security files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "calendar/calendar.h"
#include "calendar/texts.h"
#include "db/database.h"

namespace zentar {

struct Ui;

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

// Where the reader sends messages (a message box, or the reading log in a batch run).
using PriceReporter = std::function<void(std::string_view text, int help_topic)>;

struct PriceReadHooks {
  PriceReporter report;
  // The overwrite question; empty in a batch run (the new close is taken).
  std::function<bool(std::string_view question)> ask;
  // True when the user chose to end the function.
  std::function<bool()> aborted;
  // A status line ("Einlesen der Datei ..."); may be empty.
  std::function<void(std::string_view text)> status;
};

// Hooks on the screen: questions with AskYesNo, the abort flag of the message boxes, status
// lines in a message box. Messages go to report.
PriceReadHooks UiPriceReadHooks(Ui& ui, PriceReporter report);

struct PriceFileResult {
  int security = 0;  // table index, 0: not found
  int prices = 0;    // lines that gave a price
  bool aborted = false;
};

// Reads one per-security file (lines with KRSSQ1). Dates are read in the DATART order.
PriceFileResult ReadSecurityPriceFile(Database& db, const PriceFileFormat& f,
                                      const std::string& path, const PriceReadHooks& hooks);
// Reads every file of the INPUT directory that matches mask, in name order; returns the
// number of files processed. The series are written back together at the end, in one grouped
// commit (sooner when the series read take more than kLoadedSeriesLimit).
int ReadSecurityPriceFiles(Database& db, const PriceFileFormat& f, std::string_view mask,
                           const PriceReadHooks& hooks);
// The interactive reading: "Dateiname (oder -maske):" asks for a name or mask, the matching
// files of the INPUT directory are read, and the prompt comes again until Esc.
void ReadPriceFilesInteractively(Database& db, Ui& ui, const PriceFileFormat& f,
                                 PriceReporter report);
// Reads line_count lines of an open file for security i: mode 1 with KRSSQ1, mode 0 as a
// date and a price (master-data import; no extended values).
int ReadPricesForSecurity(Database& db, int i, const PriceFileFormat& f, std::FILE* file,
                          int line_count, int mode, const PriceReadHooks& hooks);

}  // namespace zentar
