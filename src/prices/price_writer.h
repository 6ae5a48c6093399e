// Writing price files: the price text, the date text of files, one line by field letters, and
// the per-security and per-date files. A file is written under a temporary name next to its
// final one and renamed when complete, so the final name never holds half a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "db/database.h"
#include "prices/price_files.h"

namespace zentar {

// The text of a stored price value with the security's factor and type: right-aligned in
// width (0: no padding); above 999.4 with large_decimals, above 99.4 with 2, otherwise with
// decimals. With fractions 2 (FRAC) and no currency, eighths or 64ths as "123 3/4" where
// the value fits them.
std::string PriceText(long value, int factor, SecurityType type, int width, int large_decimals,
                      int decimals, int fractions);

// A date as written into price files: order DATART (1 day-month-year, 2 month-day-year,
// 3 year-month-day), separated by DATDEL (0 none, 1 ".", 2 "/", 3 "-"); the year has
// year_digits (2 or 4) for the first order, 2 for the others.
std::string PriceFileDateText(PackedDate date, int order, int delimiter, int year_digits);

// The decimals of a close with the factor: 0 for 1, 3 for 1000, 2 otherwise.
int CloseDecimals(int factor);

// What one line of a written file shows.
struct PriceLineData {
  PackedDate date = 0;
  uint16_t close = 0;
  const ExtendedPriceEntry* extended = nullptr;  // the entry of the same date, if any
  std::string_view symbol;
  std::size_t symbol_width = 0;  // aligned files pad the symbol to it
};

// One line by the field letters (D C O H L V S Z I; others are left out), separated by ","
// with LINFRM 1 and two spaces otherwise; aligned files (LINFRM 2) write numbers 8 wide.
// year_digits as for PriceFileDateText.
std::string PriceFileLine(const SecurityRecord& r, const PriceLineData& data,
                          std::string_view fields, const PriceFileFormat& f, int year_digits);

// The name a security has in written files: its WPKN identifier (by_wpkn and present) or
// its name.
std::string SymbolOfSecurity(const Database& db, int i, bool by_wpkn);

// The directory price files are written to: INPUT as checked when the configuration was read
// (the format's input_path), else the format's INPUT itself.
std::string PriceFileDirectory(const PriceFileFormat& f);

// The file name of a day's per-date file: the date text with "-" between its parts (none with
// DATDEL 0) and the extension of KRSEXT.
std::string DayPriceFileName(PackedDate date, const PriceFileFormat& f, int year_digits);

// Writes the per-security file of security i (table index): with FILSYM the name first,
// then one KRSSQ1 line per close with the extended values of its date, then an empty line.
// With append the series goes after what the file holds; lead is written before the series
// (the empty line of a file the user chose to add to). False, with the file as it was and
// nothing left beside it, when the file could not be written. lines (if given) receives the
// number of price lines.
bool WriteSecurityPriceFile(Database& db, int i, const std::string& path, const PriceFileFormat& f,
                            bool by_wpkn, int year_digits = 2, bool append = false,
                            std::string_view lead = {}, int* lines = nullptr);

// Writes the per-date file of date for the securities (table indices): with FILDAT
// "Datum " and the date first, one KRSSQ2 line per security with a close that day, then an
// empty line. A symbol that a reading with the configured layout would not find whole in its
// line (a name with digits such as "FTSE 100", one that starts with a separator) is written
// in quotes, or as its WPKN where quotes do not help. With append the lines are added to an
// existing file (through a copy that replaces it when complete: a failure leaves the file as it
// was). A file that gets no line is not made (an existing one stays as it was). lines (if given)
// receives the number of security lines; lead is written before them. False when the file could not
// be written.
bool WriteDayPriceFile(Database& db, PackedDate date, const std::vector<int>& securities,
                       const std::string& path, const PriceFileFormat& f, bool append,
                       bool by_wpkn = false, int year_digits = 2, int* lines = nullptr,
                       std::string_view lead = {});

}  // namespace zentar
