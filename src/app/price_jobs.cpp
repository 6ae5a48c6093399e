// The jobs of the price verbs, run without questions: KRS-SCHREIBEN writes the price file of
// one day or of one security, KRS-LESEN reads per-date price files, VT-LESEN captures teletext.
// The outcome goes to the reading log (and stderr); the exit code is 0 only when the job was
// done.
#include <string>
#include <vector>

#include "app/app.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "db/identifiers.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/program_exit.h"
#include "platform/signals.h"
#include "prices/price_writer.h"
#include "teletext/capture_run.h"

namespace zentar {

namespace {

// The file of a per-security run: the name from the command line (with the extension when it
// has none, in INPUT when it names no directory) or the file-name stem in INPUT.
std::string SecurityFilePath(App& app, int i, const PriceFileFormat& f, bool by_wpkn) {
  std::string dir = PriceFileDirectory(f);
  std::string ext = PriceFileExtension(f.mask);
  if (app.batch.output_name.empty()) return dir + "/" + FileNameStem(app.db, i, by_wpkn) + ext;
  std::string name = ResolveDosPath(app.batch.output_name);
  std::size_t slash = name.find_last_of('/');
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (file.find('.') == std::string::npos) name += ext;
  return slash == std::string::npos ? dir + "/" + name : name;
}

[[noreturn]] void Fail(App& app, int code, const std::string& text) {
  ReportMessage(app.ui, app.log, text, false, 0);
  throw ProgramExit{code};
}

void Done(App& app, const std::string& path) {
  ReportMessage(app.ui, app.log, std::string("Kursdatei geschrieben: "_cp) + path, false, 0);
}

// A job whose log lost lines (a full disk, say) has not been done as it should: said, and the
// run ends with the log's exit code.
void EndIfLogFailed(App& app) {
  if (!app.log.write_error) return;
  SayLogWriteError(app.ui, app.log);
  throw ProgramExit{kExitLogFailed};
}

// The end of a reading run: its job done, or the exit code with the reason already said.
uint8_t Finish(App& app, CaptureOutcome outcome) {
  // ended by a signal: the prices read so far are stored, the log says where it stopped, and
  // the exit handler removes the task file; the code is the signal's
  if (int sig = PendingTerminateSignal()) {
    // the teletext run has said it on stderr already, a file run only in its log
    if (app.batch_mode == kBatchReadFiles)
      MirrorMessage(app.ui, "Abbruch durch Signal " + std::to_string(sig));
    throw TerminateRequest{sig};
  }
  switch (outcome) {
    case CaptureOutcome::kDone:
      EndIfLogFailed(app);
      return key::kEsc;
    case CaptureOutcome::kNoFiles:
      throw ProgramExit{kExitNothingRead};
    case CaptureOutcome::kNotAllStored:
      throw ProgramExit{kExitNotAllStored};
    case CaptureOutcome::kPagesMissing:
      throw ProgramExit{kExitPagesMissing};
    default:
      throw ProgramExit{kExitReadingFailed};
  }
}

CaptureContext BatchContext(App& app) {
  CaptureContext c;
  c.db = &app.db;
  c.ui = &app.ui;
  c.log = &app.log;
  c.clock = app.ui.clock;
  c.batch = true;
  if (app.args.size() >= 2) c.control_file = app.args[1];
  return c;
}

// A reading run that could store nothing does not read at all: it says why and ends.
void RefuseReadOnlyRun(App& app) {
  if (!app.db.files.read_only) return;
  Fail(app, kExitReadOnly,
       std::string("Änderungen im Read-Only-Modus nicht möglich - nichts eingelesen"_cp));
}

}  // namespace

uint8_t ReadPriceFilesJob(App& app) {
  RefuseReadOnlyRun(app);
  CaptureContext c = BatchContext(app);
  CaptureOutcome outcome = PriceFileRun(c);
  // files that matched but could not be read (no rights, binary data) are not "none found"
  if (outcome == CaptureOutcome::kNoFiles)
    MirrorMessage(app.ui, std::string(c.files_found > 0 ? "Keine lesbare Kursdatei gefunden: "
                                                        : "Keine Dateien gefunden: ") +
                              ConfigSettings.text[kKrsext]);
  return Finish(app, outcome);
}

uint8_t TeletextJob(App& app) {
  RefuseReadOnlyRun(app);
  // as the menu entry: without a decoder port there is nothing to receive from
  if (ConfigSettings.text[kVtio].empty())
    Fail(app, kExitReadingFailed, "IO-Port-Adresse nicht angegeben");
  CaptureContext c = BatchContext(app);
  return Finish(app, TeletextCaptureRun(c));
}

uint8_t WritePriceFileJob(App& app) {
  PriceFileFormat f = PriceFileFormatFromConfig(ConfigSettings);
  bool by_wpkn = ConfigSettings.Byte(kWpkn) != 0;
  int year_digits = g_text_settings.date_width == 10 ? 4 : 2;
  const std::string write_error = std::string("Fehler bei Dateiausgabe "_cp);
  if (app.batch_mode == kBatchWriteSecurity) {
    int i = TableIndexOfNumber(app.db, app.batch.security);
    if (i == 0) Fail(app, kExitNoPriceFile, "Keine Werte gefunden");
    std::string path = SecurityFilePath(app, i, f, by_wpkn);
    if (!WriteSecurityPriceFile(app.db, i, path, f, by_wpkn, year_digits))
      Fail(app, kExitNoPriceFile, write_error + path);
    Done(app, path);
    EndIfLogFailed(app);
    return key::kEsc;
  }
  PackedDate date = app.batch.date;
  std::string path = PriceFileDirectory(f) + "/" + DayPriceFileName(date, f, year_digits);
  ReportMessage(app.ui, app.log, std::string("Schreibe Kurse vom "_cp) + DateText(date), false, 0);
  std::vector<int> all;
  for (int i = 1; i <= app.db.Count(); ++i) all.push_back(i);
  if (all.empty()) Fail(app, kExitNoPriceFile, "Keine Werte gefunden");
  int lines = 0;
  if (!WriteDayPriceFile(app.db, date, all, path, f, true, by_wpkn, year_digits, &lines))
    Fail(app, kExitNoPriceFile, write_error + path);
  if (lines == 0)
    Fail(app, kExitNoPriceFile,
         std::string("Keine Kurse vom "_cp) + DateText(date) + ", keine Datei geschrieben");
  Done(app, path);
  EndIfLogFailed(app);
  return key::kEsc;
}

}  // namespace zentar
