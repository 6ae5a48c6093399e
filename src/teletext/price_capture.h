// Price capture from text: teletext page files, per-date price files and the file of a manual
// entry are read line by line into the closes of the securities they name, with the
// plausibility checks of every stored price. The same reading runs with a user (questions,
// the "Warnung" menu, learning identifiers) and without one (a batch run: messages only).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "db/database.h"
#include "prices/price_files.h"
#include "teletext/page_table.h"

namespace zentar {

// One switch per kind of warning; all on when a function of the prices menu starts.
// 1 date, 2 format and missing price, 3 invalid price, 4 unknown identifier, 5 price
// difference, 6 not a trading day.
struct WarningSwitches {
  std::array<bool, 6> on{true, true, true, true, true, true};
  bool On(int category) const { return category >= 1 && category <= 6 && on[category - 1]; }
};

// What the user chose in the "Warnung" menu.
enum class WarningChoice { kContinue, kAbort, kLearnt };

// What a reading asks of the user. Every member is empty in a batch run: the reading then
// never waits, takes the default the rules give, and says everything in messages.
struct PriceCaptureHooks {
  // ReportCaptureMessage: the text and its category 1..5.
  std::function<void(std::string_view text, int category)> report;
  std::function<void()> beep;
  // The "Warnung" menu of a category; with category 4 it may learn identifier for a security
  // (then kLearnt and security holds it).
  std::function<WarningChoice(int category, bool replay, std::string_view identifier,
                              int& security)>
      warning_menu;
  std::function<bool(std::string_view question, bool default_yes)> ask;
  // The two digits of a year edited in place; false after Esc.
  std::function<bool(std::string& year)> edit_year;
  // "Richtiges Datum:"; false after Esc.
  std::function<bool(PackedDate& date)> edit_date;
  // "Kurs: " with the text to edit (". 0123456789", up to 10); false after Esc.
  std::function<bool(std::string& price)> edit_price;
  // Looks at the keyboard without waiting: true when Esc was typed.
  std::function<bool()> escape_typed;
  // The file name prompt "Dateiname (*,? ok): " with the mask to edit, below the directory
  // the files are read from; false after Esc.
  std::function<bool(std::string& mask, std::string_view directory)> ask_file_name;
  // An error shown in a box (interactive "Keine Dateien gefunden").
  std::function<void(std::string_view text)> error;
  // Where a reading of several files stands: the file being read and how many follow.
  std::function<void(std::string_view file, int left)> progress;
};

// Where the prices stand in a text: DATUM .. AKTDAT, SPACES, FRAC and FILDAT. A teletext page
// file brings its own (SetFormatFromPageFile).
struct PriceLayout {
  int datum = 1, kurs = 1, datanz = 0, aktdat = 0, datzl = 0, bezsp1 = 0, bezsp2 = 0, spalte = 0,
      sp_alt = 0, krsmrk = 0, xline = 1, spaces = 1;
  bool vortag = false;
  bool frac = false;    // numbers may be fractions ("12 1/2")
  bool fildat = false;  // a per-date file names its date inside, not in its name
};

// What a reading works with, taken from the settings where its run starts
// (PriceTextSettingsFromConfig); the reading itself reads no configuration.
struct PriceTextSettings {
  PriceLayout layout;
  // The line parser's format (KRSSQ2 other than "SC"), with KRSEXT (mask), DATART, WARNG
  // (overwrite: 0 overwrite, 1 ask, 2 keep) and ALLOW.
  PriceFileFormat format;
  std::string input_path;  // the price files' directory (empty: the current one)
  // Warnings: an unknown identifier (WARNA), the price difference to warn at and to ignore
  // the price at (WARNB, WARNC, percent), a format problem (WARND), a date without a year
  // (WARNE), a file without a date (WARNF).
  int warna = 0, warnb = 0, warnc = 0, warnd = 0, warne = 0, warnf = 0;
  // Learning identifiers: LERNEN (0: no), LRNTYP, SMART (only plausible names).
  int lernen = 0, lrntyp = 0;
  bool smart = false;
  PackedDate hilow = 0;                    // new highs and lows since this date; 0: none
  std::vector<std::string> program_files;  // DATEN, INDEX and LOG, never read as price files
};

struct Config;
PriceTextSettings PriceTextSettingsFromConfig(const Config& c);  // capture_settings.cpp
// The layout of a page file put in place of the configured one for its reading (DATUM 0 is
// read as 1: the header row is then the file's first line).
void SetFormatFromPageFile(PriceLayout& layout, const PageFormat& f);

// One reading: the database, the user (or none), the switches, and what the reading found.
struct PriceCapture {
  Database* db = nullptr;
  PriceTextSettings settings;
  PriceCaptureHooks hooks;
  WarningSwitches* switches = nullptr;
  bool teletext = false;
  bool aborted = false;
  bool date_failed = false;  // DateFailed: a file's price date could not be determined
  int files_found = 0;       // files the readings' masks matched (program files left out)
  int files_read = 0;        // files opened by the readings so far
  int refused = 0;           // prices found but not stored: series full or damaged, too large
  int stored = 0;            // prices stored
  long series_loads = 0;     // series read for storing (the memory bound is checked every 256)
  // Per reading.
  int pairs = 1;                // (date, price) pairs a line gives
  int files_left = 1;           // files still to read, the current one included
  bool line_format = false;     // KRSSQ2 is not "SC": lines go through the line parser
  std::string last_identifier;  // for "DGL." lines
  std::string year_text;        // two digits of the current year
  bool user_year = false;       // the user entered the year in this reading

  bool Interactive() const { return static_cast<bool>(hooks.warning_menu); }
  void Report(std::string_view text, int category) const {
    if (hooks.report) hooks.report(text, category);
  }
};

// A price found on a line: where it came from, for the messages.
struct FoundPrice {
  int security = 0;  // table index
  PackedDate date = 0;
  double price = 0;         // display units (a bond's in percent)
  std::string number_text;  // the number as it stood
  std::string identifier;   // as found in the line
  std::string_view line;    // the line it stood in (the caller keeps it while storing)
  // With a line format other than "SC": the line's open, high, low and volume.
  bool extended = false;
  double open = 0, high = 0, low = 0, volume = 0;
};

// Stores a found price after the plausibility checks (or drops it with its message).
void StorePrice(PriceCapture& c, const FoundPrice& f);
// The price difference to the neighbours of position pos (0-based; at an insertion the entry
// behind is the one that moves up). value in display units, corrected when the user edits it.
// True: take it.
bool CheckPriceDifference(PriceCapture& c, int security, int pos, bool inserting, double& value,
                          std::string_view line);
// New high or low since HILOW for the entry at pos when it is the series' last.
void ReportNewHighLow(PriceCapture& c, int security, int pos, std::string_view line);

// The "Kurs: " question after the "Warnung" menu of the category; 0 when none was given.
double AskPrice(PriceCapture& c, int category, std::string text);

// Reads price text: a teletext page file (teletext) or per-date price files of INPUT matching
// name (empty: the user is asked); a name with a directory ("C:\KURSE\*.TXT") is looked for
// there instead of INPUT. A file that cannot be opened or holds binary data is reported and
// passed over. False when the user aborted.
bool ReadPriceText(PriceCapture& c, std::string name);

// An identifier not in the table: learnt (a new security, or one the user picks) or none (0).
int HandleUnknownIdentifier(PriceCapture& c, const std::string& identifier,
                            const std::string& line);

}  // namespace zentar
