// The "Kurse" pull-down of the menu bar: reading and writing price files, the naming of
// securities in written files, deleting or thinning out prices and rewriting the database.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "db/database.h"

namespace zentar {

struct Ui;
struct ReadingLog;

// The entries of the menu, in order.
enum PricesMenuEntry {
  kPricesReadFiles = 1,     // per-date price files through the capture run
  kPricesReadTeletext = 2,  // teletext capture
  kPricesReadManual = 3,    // the closes of one date by hand
  kPricesReadSecurity = 4,  // per-security price files
  kPricesWriteSecurity = 5,
  kPricesWriteDays = 6,
  kPricesNaming = 7,  // securities named by name or by WPKN in written files
  kPricesDelete = 8,
  kPricesRewrite = 9,
  kPricesTeletextInfo = 10,
};

// The texts of the menu; the naming entry shows the current setting WPKN.
std::vector<std::string> PricesMenuTexts(bool by_wpkn);

// Runs the menu until Esc, Left, Right or a hotkey of the menu bar; returns that key (the
// extended code for Left, Right and the hotkeys). The reading runs write into log (none when
// null).
uint8_t PricesMenu(Database& db, Ui& ui, ReadingLog* log = nullptr);

// How "Löschen" treats the closes of the period.
enum ThinOutMode {
  kThinOutDelete = 1,     // "Alle angegebenen Kurse löschen"
  kThinOutWeekMean = 2,   // "Wochenmittel bilden"
  kThinOutWeekClose = 3,  // "Löschen bis auf Wochenschlußkurse"
};

// The closes that replace range (the closes of one security in a period, sorted by date).
// Every week's date is the last trading day on or before its Friday; mode 2 gives one entry
// per week with the rounded mean of the week's closes, mode 3 keeps the close of that date.
// Closes after the last week's date of the range have no week and go; mode 1 keeps nothing.
std::vector<PriceEntry> ThinOut(std::span<const PriceEntry> range, int mode);

// Replaces the closes of security i from first to last (inclusive) as ThinOut says and
// writes the series back when it changed. False when the series could not be read.
bool ThinOutSecurity(Database& db, int i, PackedDate first, PackedDate last, int mode);

}  // namespace zentar
