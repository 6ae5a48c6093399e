/*
 * Turns the command-line words into a batch mode and its parameters, or prints the usage text.
 * ProcessCommandLine picks the mode from the first word and leaves the arguments of the write
 * command to WriteCommand, which stores a date or a security in app.batch. Bad input leaves as a
 * UsageError, which main answers with PrintUsage. main makes the phase 1 call before StartUp, so
 * database lookups are confined to phase 0.
 */
#include <iostream>
#include <string>

#include "app/app.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "platform/cp437.h"

namespace zentar {

namespace {

constexpr std::string_view kBanner = "ZENTAR DPMI-Ver. 1.12";

// -n: the n-th trading day before the last one.
bool TradingDaysBack(const std::string& count, PackedDate& date) {
  // Five digits at most keep std::stoi within int; an empty count would make it throw.
  if (count.empty() || count.size() > 5) return false;
  for (char c : count)
    if (c < '0' || c > '9') return false;
  int n = std::stoi(count);
  DayNumber d = LastTradingDay;
  // k advances only on trading days: with n = 2 and one non-trading day on the way, d goes back
  // three days. A count of 0 keeps the last trading day.
  for (int k = 0; k < n;) {
    --d;
    if (IsTradingDay(d)) ++k;
  }
  date = PackedDateFromDayNumber(d);
  return true;
}

void WriteCommand(App& app, int phase) {
  BatchState& b = app.batch;
  b.mode = kBatchWriteDay;
  b.date = LastTradingDayPacked;
  if (app.args.size() < 2) return;
  std::string arg = app.args[1];
  if (arg[0] == '-') {
    if (!TradingDaysBack(arg.substr(1), b.date)) throw UsageError{};
    return;
  }
  if (PackedDate d = PackedDateFromText(arg)) {
    b.date = d;
    return;
  }
  // Neither a count nor a date, so the argument is taken as an identifier.
  UpperText(arg);
  b.identifier = arg;
  b.mode = kBatchWriteSecurity;
  if (app.args.size() >= 3) b.output_name = app.args[2].substr(0, 80);
  if (phase == 0) {
    uint32_t pos = app.db.catalogue.identifiers.Find(arg);
    int owner = pos ? app.db.catalogue.identifiers.Owner(pos) : 0;
    // Position or owner 0 means no match; the upper bound keeps Record within the table.
    if (!owner || owner > app.db.Count())
      throw UsageError{"Wertpapier mit dem Bezeichner " + arg + " nicht gefunden"};
    b.security = app.db.Record(owner).number;
  }
}

}  // namespace

void PrintUsage(std::string_view reason) {
  if (!reason.empty()) std::cout << Cp437ToUtf8(VisibleControls(reason)) << "\n";
  std::cout << kBanner << "\n\n"
            << "Aufruf ohne Parameter oder mit einem der folgenden Parameter:\n\n"
            << "KRS-LESEN     [Dateimaske]           -  Einlesen von Kursdateien\n"
            << "VT-LESEN      [Steuerdateiname]      -  Einlesen aus Videotext\n"
            << "KRS-SCHREIBEN [Datum|-Anzahl|WPBez]  -  Ausgabe einer Kursdatei\n\n"
            << std::flush;
}

void ProcessCommandLine(App& app, int phase) {
  if (app.args.empty()) return;
  std::string verb = app.args[0];
  UpperText(verb);
  BatchState& b = app.batch;
  if (verb == "WPKN") {
    b.mode = kBatchWpknRepair;
  } else if (verb == "KRS-LESEN") {
    b.mode = kBatchReadFiles;
    if (app.args.size() >= 2) {
      // the mask replaces KRSEXT, also after the configuration was read
      std::string mask = app.args[1].substr(0, 79);
      UpperText(mask);
      ConfigSettings.text[kKrsext] = mask;
    }
  } else if (verb == "VT-LESEN") {
    b.mode = kBatchTeletext;
  } else if (verb == "KRS-SCHREIBEN") {
    WriteCommand(app, phase);
  } else {
    throw UsageError{};
  }
  // Reached only when no UsageError was thrown; main reads it to decide whether the run can do
  // without a terminal.
  app.batch_mode = b.mode;
}

}  // namespace zentar
