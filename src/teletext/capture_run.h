// Capture runs: prices taken in from teletext (the decoder card, the control file, the pages
// as they arrive) or from per-date price files, with the capture screen, the reading log and
// the price-format settings that a run may change for its own time only. And VTINFO.TXT, the
// pages kept for reading later.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "db/database.h"
#include "teletext/acquisition.h"
#include "teletext/price_capture.h"

namespace zentar {

struct Ui;
struct ReadingLog;
class CaptureScreen;

// The 29 byte settings of price formats (DATUM .. AKTDAT) and VT, kept for the time of a run.
struct SavedFormatSettings {
  std::array<double, 29> bytes{};
  std::string vt;
};
SavedFormatSettings SaveFormatSettings();
void RestoreFormatSettings(const SavedFormatSettings& saved);

// The capture screen: the title with the source, the status area of the pages (lines 4 to 11)
// and the message area (line 15 to the next-to-last).
void ShowCaptureScreen(Ui& ui, std::string_view source);

// How a run ended.
enum class CaptureOutcome {
  kDone,
  kAborted,
  kNoControlFile,  // "VT-Steuerdatei konnte nicht geöffnet werden"
  kNoCard,         // "VT-Karte nicht gefunden (IO-Adresse falsch?)"
  kNoSignal,       // "Kein Videotext-Signal vorhanden"
  kControlFileError,
  kNoFiles,       // "Keine Dateien gefunden", or none of those found could be read
  kDiskError,     // a batch capture lost pages to a disk error: its job is not done
  kNotAllStored,  // a batch reading refused prices (full or damaged series, too large)
  kPagesMissing,  // a batch capture gave up pages that never arrived
};

// What a run works with. ui is always there (headless in a batch run); batch: no user.
struct CaptureContext {
  Database* db = nullptr;
  Ui* ui = nullptr;
  ReadingLog* log = nullptr;
  Clock* clock = nullptr;
  bool batch = false;
  std::string control_file;  // a batch run's control file from the command line, or empty
  std::string price_file;    // a price file to read instead of asking (manual entry)
  WarningSwitches switches;
  // What a reading of price files did: the files its mask matched, those it read.
  int files_found = 0;
  int files_read = 0;
  int prices_stored = 0;
};

// The teletext capture ("Einlesen aus Videotext", VT-LESEN).
CaptureOutcome TeletextCaptureRun(CaptureContext& c);
// Per-date price files of INPUT ("Einlesen aus Datei", KRS-LESEN): the mask KRSEXT in a batch
// run, else asked.
CaptureOutcome PriceFileRun(CaptureContext& c);

// "Einlesen manuell": the closes of one date typed in, written as a price file and read.
void ManualPriceEntry(CaptureContext& c);

// The hooks of a reading with a user: the "Warnung" menu (learning identifiers), questions,
// editing a year, a date or a price in place; while a dialog waits, a teletext capture keeps
// its decoder served and the screen's messages frozen.
PriceCaptureHooks UiPriceCaptureHooks(Database& db, CaptureScreen& screen, Acquisition& a,
                                      WarningSwitches& switches);

// The pages of VTINFO.TXT: listed newest first, shown, deleted.
void VtInfoViewer(Database& db, Ui& ui);

}  // namespace zentar
