// Reading price files: per-security files (KRSSQ1 lines) by name, by mask from the INPUT
// directory or interactively, and the closes of a master-data import; the messages, questions
// and the abort go through hooks, so that a batch run reads without a screen.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "db/database.h"
#include "prices/price_files.h"

namespace zentar {

struct Ui;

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
