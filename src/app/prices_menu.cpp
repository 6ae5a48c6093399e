/*
 * Runs the price pull-down and the work behind its entries. PricesMenu loops over the list and
 * hands the chosen entry to RunEntry, which turns away database changes in read-only mode and then
 * leads through dialogs to a reader, a writer or the thinning. The writers take their format from
 * ConfigSettings after the parameter dialog. Thinning is split in two: ThinOut computes the
 * remaining closes from a span, and ThinOutSecurity loads a series, replaces the period and writes
 * it back. The last entry, security, period and thinning mode stay in static locals for the next
 * call.
 */
#include "app/prices_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "config/config_writer.h"
#include "config/settings_menu.h"
#include "db/identifiers.h"
#include "db/updates.h"
#include "log/reading_log.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "prices/price_files.h"
#include "prices/price_reader.h"
#include "prices/price_writer.h"
#include "records/selection.h"
#include "records/set_selection.h"
#include "teletext/capture_run.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr int kFriday = 4;  // WeekdayOf: 0 Monday .. 6 Sunday

// What the output-file prompt shows in front of a file name of INPUT: nothing when INPUT is
// the current directory.
std::string InputPrefix(const PriceFileFormat& f) {
  std::string dir = PriceFileDirectory(f);
  // With an error_code these calls report failure without throwing. A directory that does not
  // exist is not equivalent to the current one and so keeps its prefix.
  std::error_code ec;
  if (dir == "." || std::filesystem::equivalent(dir, std::filesystem::current_path(ec), ec))
    return "";
  return dir + "/";
}

// Follows the width of displayed dates, so file names and screen agree: width 10 gives four
// digits, any other width, such as the 8 set at the start, gives two.
int YearDigits() {
  return g_text_settings.date_width == 10 ? 4 : 2;
}

// Asked anew at each use, so a change by ToggleNaming takes effect at once.
bool ByWpkn() {
  return ConfigSettings.Byte(kWpkn) != 0;
}

// One line at the left of the bottom row (the key legend at its right stays).
void BottomLine(Ui& ui, std::string_view text) {
  Screen& s = ui.screen;
  int row = s.video.rows;
  // Fifty cells from column 4 are blanked first, so a shorter text leaves no rest of a longer one;
  // an empty text just clears the line.
  FillCells(s, row, 4, 50, MakeCell(' ', s.colours.window));
  WriteTextAttr(s, 4, row, text, s.colours.window);
}

// What a file the user chose to add to gets before the new lines: an empty line.
constexpr std::string_view kAppendedLineEnd = "\r\n";

// The file the output-file prompt chose: its path, and whether the user chose to add to it.
struct ChosenFile {
  std::string path;
  bool append = false;
};

// The output-file prompt for a file of INPUT, preset with stem and extension. False after Esc
// or a failure (said). The file itself is written afterwards, in one piece.
bool ConfirmOutputFile(Ui& ui, const PriceFileFormat& f, const std::string& stem, ChosenFile& c) {
  OutputFile out;
  std::string ext = PriceFileExtension(f.mask);
  std::string name;
  if (!OutputFilePrompt(ui, out, InputPrefix(f) + stem, name, ext, false, true)) return false;
  // The answers are copied only after a confirmed prompt; after a refusal c keeps what it had.
  c.append = out.append;
  c.path = out.path;
  out.Abandon();  // nothing written: the file stays as it is
  return true;
}

// A writing that failed (the file is as it was): said.
void WritingFailed(Ui& ui) {
  ErrorBox(ui, "Fehler bei Dateiausgabe", kHelpGeneral);
}

// Asks for the parameters, the security and the file in that order, then writes. Leaving any of
// the three dialogs early ends the function before the price writer is called.
void WriteSecurityFile(Database& db, Ui& ui) {
  static int current = 1;
  if (db.Count() == 0) {
    ErrorBox(ui, "Keine Werte gefunden", kHelpGeneral);
    return;
  }
  if (!PriceParameterDialog(ui, true)) return;
  // The remembered security may lie beyond the end of a database that has shrunk: 12 becomes 8
  // when 8 are left. The check for an empty database must come first, because clamp needs an upper
  // bound not below 1.
  current = std::clamp(current, 1, db.Count());
  ChooserArgs args;
  KeyPress k = ChooseSecurity(db, ui, current, args);
  if (k.ch != key::kEnter || current < 1 || current > db.Count()) return;
  PriceFileFormat f = PriceFileFormatFromConfig(ConfigSettings);
  ChosenFile chosen;
  if (!ConfirmOutputFile(ui, f, FileNameStem(db, current, ByWpkn()), chosen)) return;
  int lines = 0;
  // When adding to a file, the separator goes in front of the new lines; a new file starts without
  // it.
  if (!WriteSecurityPriceFile(db, current, chosen.path, f, ByWpkn(), YearDigits(), chosen.append,
                              chosen.append ? kAppendedLineEnd : "", &lines)) {
    WritingFailed(ui);
    return;
  }
  ShowNote(ui, "Kursdatei " + std::filesystem::path(chosen.path).filename().string() +
                   " geschrieben: " + std::to_string(lines) + " Zeilen");
}

// The set selection with F10 for all securities; false after Esc or when the set is empty
// (said).
bool ChooseSet(Database& db, Ui& ui, std::vector<int>& list) {
  SetSelectionArgs args;
  args.keys = ExitKeys::Exts({key::kF10});
  SelectionResult r = SetSelection(db, ui, args);
  if (r.key.ch == key::kEsc) return false;
  list = r.list;
  // Extended keys arrive with ch 0 and their code in ext. F10 discards whatever was marked and
  // takes each index from 1 to Count().
  if (r.key.ch == 0 && r.key.ext == key::kF10) {
    list.clear();
    for (int i = 1; i <= db.Count(); ++i) list.push_back(i);
  }
  // Reached by Enter with nothing chosen as well as by F10 in an empty database.
  if (list.empty()) {
    ErrorBox(ui, "Keine Werte gefunden", kHelpGeneral);
    return false;
  }
  return true;
}

// Both callers share the remembered period: the one confirmed for writing day files is offered
// again for deleting, and the other way round. Until a first period is confirmed, both ends start
// at the last trading day.
bool AskPeriod(Ui& ui, std::string_view title, PackedDate& from, PackedDate& to) {
  static PackedDate last_from = 0, last_to = 0;
  from = last_from ? last_from : LastTradingDayPacked;
  to = last_to ? last_to : LastTradingDayPacked;
  if (!DateRangeDialog(ui, 0, PackDate(1, 1, 1950), 0, from, to, title)) return false;
  // Dates entered the wrong way round are exchanged before they are remembered, so callers can
  // rely on from <= to.
  if (to < from) std::swap(from, to);
  last_from = from;
  last_to = to;
  return true;
}

// Tells whether at least one security of the list has a close on the date, and stops at the first
// hit. A security whose series cannot be loaded counts as having none.
bool HasCloseOn(Database& db, const std::vector<int>& list, PackedDate date) {
  for (int i : list) {
    if (!LoadPrices(db, i)) continue;
    const std::vector<PriceEntry>& c = db.Record(i).closes;
    // The search needs closes in ascending order of date. The 0 in the probe is a filler, since
    // the comparison looks at dates alone.
    bool found = std::binary_search(
        c.begin(), c.end(), PriceEntry{date, 0},
        [](const PriceEntry& a, const PriceEntry& b) { return a.date < b.date; });
    // Stands before the return so that each successful LoadPrices is followed by its
    // WriteBackPrices, hit or not.
    WriteBackPrices(db, i);
    if (found) return true;
  }
  return false;
}

// Goes through the period day by day and asks for a file name for each day that has a close in the
// chosen set. The set, the parameters and the period are settled beforehand and hold for the whole
// run.
void WriteDayFiles(Database& db, Ui& ui) {
  std::vector<int> list;
  if (!ChooseSet(db, ui, list)) return;
  if (!PriceParameterDialog(ui, true)) return;
  PackedDate from = 0, to = 0;
  if (!AskPeriod(ui, "Ausgabe im Zeitraum", from, to)) return;
  PriceFileFormat f = PriceFileFormatFromConfig(ConfigSettings);
  std::string ext = PriceFileExtension(f.mask);
  int files = 0;
  // Holds files by reference, so the note gives the count at the moment of the call, after Esc as
  // well as at the end.
  auto said = [&] {
    ShowNote(ui, files == 0 ? std::string("Keine Kursdatei geschrieben")
                            : std::to_string(files) + (files == 1 ? " Kursdatei geschrieben"
                                                                  : " Kursdateien geschrieben"));
  };
  // Counts in day numbers, where adding one always gives the next calendar day, also across the
  // end of a month or year.
  for (DayNumber d = DayNumberFromPackedDate(from); d <= DayNumberFromPackedDate(to); ++d) {
    if (EscapeTyped(ui)) return said();  // the files written so far stay
    PackedDate date = PackedDateFromDayNumber(d);
    // a day on which none of them has a close gets no file (and no question)
    if (!HasCloseOn(db, list, date)) continue;
    std::string name = DayPriceFileName(date, f, YearDigits());
    // The prompt takes stem and extension separately, so the extension is cut off by its length: a
    // name of 10 characters with an extension of 4 leaves 6. The min keeps the subtraction from
    // wrapping below zero when the name is shorter.
    std::string stem = name.substr(0, name.size() - std::min(name.size(), ext.size()));
    ChosenFile chosen;
    // A refused prompt ends the whole run, not just this day; files already written stay.
    if (!ConfirmOutputFile(ui, f, stem, chosen)) return;
    MessageBox(ui, std::string("Schreibe Kurse vom "_cp) + DateText(date), false);
    PresentScreen(ui);  // seen while the file is written
    // No line count is asked for, since HasCloseOn has already found a close for this day.
    bool ok = WriteDayPriceFile(db, date, list, chosen.path, f, chosen.append, ByWpkn(),
                                YearDigits(), nullptr, chosen.append ? kAppendedLineEnd : "");
    CloseMessageBox(ui);
    if (!ok) {
      WritingFailed(ui);
      return;
    }
    ++files;
  }
  said();
}

void ToggleNaming(Ui& ui) {
  // Any value other than 0 counts as WPKN and turns to 0. The menu builds its texts again on each
  // round and so shows the new naming straight away.
  ConfigSettings.number[kWpkn] = ByWpkn() ? 0 : 1;
  SaveConfig(ConfigSettings, ui);
}

void Rewrite(Database& db, Ui& ui) {
  MessageBox(ui, "Bitte warten!", false);
  PresentScreen(ui);
  bool ok = RewriteDatabase(db);
  CloseMessageBox(ui);
  if (ok) ShowNote(ui, "Datenbank neu geschrieben: " + std::to_string(db.Count()) + " Wertpapiere");
}

// Collects set, period, mode and a final confirmation before the first series is touched; a
// refusal at any of these leaves the prices as they are.
void DeletePrices(Database& db, Ui& ui) {
  std::vector<int> list;
  if (!ChooseSet(db, ui, list)) return;
  PackedDate from = 0, to = 0;
  if (!AskPeriod(ui, "Löschen im Zeitraum"_cp, from, to)) return;
  static int mode = 1;
  // The order must match ThinOutMode, because the position in this list, counted from 1, goes to
  // ThinOutSecurity as the mode.
  std::vector<std::string> modes = {std::string("Alle angegebenen Kurse löschen"_cp),
                                    "Wochenmittel bilden",
                                    std::string("Löschen bis auf Wochenschlußkurse"_cp)};
  ListMenuArgs m;
  SelectMenu(ui, kMenuThinOutMode);
  KeyPress k = ListMenu(ui, modes, mode, m);
  FreeMenu(ui, -kMenuThinOutMode);
  if (k.ch != key::kEnter || mode < 1) {
    // A position below 1 would not be a valid mode, so the next call starts at the first entry
    // again.
    mode = std::max(mode, 1);
    return;
  }
  if (!AskYesNo(ui, "Sind sie sicher?", kHelpConfirm, false)) return;
  MessageBox(ui, "Bitte warten!", false);
  PresentScreen(ui);
  // Ends at the first series that cannot be read. Securities handled before it stay thinned out,
  // and the rewrite below still runs.
  for (int i : list)
    if (!ThinOutSecurity(db, i, from, to, mode)) break;
  RewriteDatabase(db);
  CloseMessageBox(ui);
}

// Entries that change the database; in read-only mode they are refused.
bool ChangesDatabase(int entry) {
  // RunEntry relies on this list alone to protect a read-only database, so a new entry that alters
  // prices or securities has to be added here.
  return entry == kPricesReadFiles || entry == kPricesReadTeletext || entry == kPricesReadManual ||
         entry == kPricesReadSecurity || entry == kPricesDelete || entry == kPricesRewrite;
}

// The reading runs of the menu: a user, the screen's clock, the program's reading log.
CaptureContext RunContext(Database& db, Ui& ui, ReadingLog& log) {
  CaptureContext c;
  c.db = &db;
  c.ui = &ui;
  c.log = &log;
  // The context keeps a pointer to the clock, so the substitute must outlive this call and is
  // static.
  static SystemClock system_clock;
  c.clock = ui.clock ? ui.clock : &system_clock;
  return c;
}

// Carries out one menu entry; numbers outside PricesMenuEntry do nothing. The read-only check
// comes before any dialog, so nobody fills in parameters for a run that is then refused.
void RunEntry(Database& db, Ui& ui, ReadingLog& log, int entry) {
  if (ChangesDatabase(entry) && RefuseReadOnly(db)) return;
  switch (entry) {
    case kPricesReadFiles: {
      if (!PriceParameterDialog(ui, false)) break;
      CaptureContext c = RunContext(db, ui, log);
      // The run fills the counters in c. The note is left out after an abort and when no file was
      // read.
      if (PriceFileRun(c) != CaptureOutcome::kAborted && c.files_read > 0)
        ShowNote(ui, "Einlesen beendet: " + std::to_string(c.files_read) +
                         (c.files_read == 1 ? " Datei, " : " Dateien, ") +
                         std::to_string(c.prices_stored) + " Kurse gespeichert");
      break;
    }
    case kPricesReadTeletext: {
      if (ConfigSettings.text[kVtio].empty()) {
        ErrorBox(ui, "IO-Port-Adresse nicht angegeben", kHelpGeneral);
        break;
      }
      if (!PriceParameterDialog(ui, false)) break;
      CaptureContext c = RunContext(db, ui, log);
      TeletextCaptureRun(c);
      break;
    }
    case kPricesReadManual: {
      CaptureContext c = RunContext(db, ui, log);
      ManualPriceEntry(c);
      break;
    }
    case kPricesTeletextInfo:
      VtInfoViewer(db, ui);
      break;
    case kPricesReadSecurity:
      if (!PriceParameterDialog(ui, false)) break;
      ReadPriceFilesInteractively(db, ui, PriceFileFormatFromConfig(ConfigSettings),
                                  [&ui](std::string_view text, int topic) {
                                    // Topic 0 means that the reader named no help topic, and the
                                    // general one takes its place.
                                    ErrorBox(ui, text, topic ? topic : kHelpGeneral);
                                  });
      break;
    case kPricesWriteSecurity:
      WriteSecurityFile(db, ui);
      break;
    case kPricesWriteDays:
      WriteDayFiles(db, ui);
      break;
    case kPricesNaming:
      ToggleNaming(ui);
      break;
    case kPricesDelete:
      DeletePrices(db, ui);
      break;
    case kPricesRewrite:
      Rewrite(db, ui);
      break;
    default:
      break;
  }
}

}  // namespace

// The order must match PricesMenuEntry, since the position counted from 1 is the entry number. The
// two blanks after WPKN make both naming texts equally long.
std::vector<std::string> PricesMenuTexts(bool by_wpkn) {
  return {"Einlesen aus Datei",
          "Einlesen aus Videotext",
          "Einlesen manuell",
          "Einlesen einzelner Aktien",
          "Ausgabe nach Aktie",
          "Ausgabe nach Datum",
          std::string(by_wpkn ? "Ausgabeart: WPKN  " : "Ausgabeart: Kürzel"_cp),
          std::string("Löschen"_cp),
          "Datenbank neu schreiben",
          "VT-Information"};
}

uint8_t PricesMenu(Database& db, Ui& ui, ReadingLog* log_in) {
  // Stands in when the caller passes no log, so that the functions below can take a reference in
  // either case.
  ReadingLog no_log;
  ReadingLog& log = log_in ? *log_in : no_log;
  static int current = 1;
  ListMenuArgs m;
  m.left = 3;
  m.top = 2;
  m.keep_open = true;
  m.exit_keys = ExitKeys::Exts({key::kLeft, key::kRight});
  m.exit_keys.exts += std::string(MenuBarHotkeys());
  uint8_t result = key::kEsc;
  for (;;) {
    SelectMenu(ui, kMenuPrices);  // the functions below select menus of their own
    int entry = current;
    PushHelpTopic(ui, kHelpPricesMenu);
    KeyPress k = ListMenu(ui, PricesMenuTexts(ByWpkn()), entry, m);
    PopHelpTopic(ui);
    // A position of 0 or less is no entry and must not replace the remembered one, which is passed
    // to RunEntry below.
    if (entry > 0) current = entry;
    if (k.ch == key::kEsc) break;
    if (k.ch == 0) {  // Left, Right or a hotkey of the bar
      result = k.ext;
      break;
    }
    if (k.ch != key::kEnter) continue;
    BottomLine(ui, "");
    RunEntry(db, ui, log, current);
  }
  FreeMenu(ui, -kMenuPrices);
  return result;
}

// Walks from Friday to Friday, with pos moving through range once, so a close is used for one week
// at most. Input must be sorted by date; an empty range gives an empty result.
std::vector<PriceEntry> ThinOut(std::span<const PriceEntry> range, int mode) {
  std::vector<PriceEntry> out;
  if (mode == kThinOutDelete || range.empty()) return out;
  DayNumber last = DayNumberFromPackedDate(range.back().date);
  DayNumber first = DayNumberFromPackedDate(range.front().date);
  // A first close on Wednesday (2) gives the Friday two days later; one on Saturday (5) gives 4 -
  // 5 + 7 = 6 days, the Friday of the following week.
  int wd = WeekdayOf(first);
  // the Friday of the first close's week; a weekend belongs to the next week
  DayNumber friday = first + (wd <= kFriday ? kFriday - wd : kFriday - wd + 7);
  std::size_t pos = 0;
  for (;; friday += 7) {
    // Steps back from a Friday without trading, to Thursday for instance, and no further than the
    // Friday before.
    DayNumber w = friday;
    while (!IsTradingDay(w) && w > friday - 7) --w;
    // With a last close on a Wednesday, that week's date usually lies beyond it, so the loop ends
    // and the closes since the previous week's date are dropped.
    if (w > last) break;
    PackedDate week = PackedDateFromDayNumber(w);
    if (mode == kThinOutWeekMean) {
      double sum = 0;
      int n = 0;
      for (; pos < range.size() && range[pos].date <= week; ++pos, ++n) sum += range[pos].close;
      // A week without closes gives no entry, which also avoids dividing by zero. Halves round up:
      // 100 and 101 have the mean 100.5 and give 101.
      if (n > 0) out.push_back({week, static_cast<uint16_t>(std::lround(sum / n))});
    } else {
      while (pos < range.size() && range[pos].date < week) ++pos;
      // When the security has no close on exactly the week's date, the week gets no entry; an
      // earlier close does not take its place.
      if (pos < range.size() && range[pos].date == week) out.push_back(range[pos++]);
    }
  }
  return out;
}

bool ThinOutSecurity(Database& db, int i, PackedDate first, PackedDate last, int mode) {
  if (!LoadPrices(db, i)) return false;
  SecurityRecord& r = db.Record(i);
  auto by_date = [](const PriceEntry& a, PackedDate d) { return a.date < d; };
  auto b = std::lower_bound(r.closes.begin(), r.closes.end(), first, by_date);
  // lower_bound finds the first close not before first, upper_bound the first one after last, so
  // both end dates belong to the range.
  auto e = std::upper_bound(r.closes.begin(), r.closes.end(), last,
                            [](PackedDate d, const PriceEntry& a) { return d < a.date; });
  // The span points into closes and becomes invalid once erase or insert runs, so ThinOut has to
  // finish before the replacement. Going through data() also works when the range is empty and b
  // is the end.
  std::span<const PriceEntry> range(r.closes.data() + (b - r.closes.begin()),
                                    static_cast<std::size_t>(e - b));
  std::vector<PriceEntry> kept = ThinOut(range, mode);
  // The sizes are compared first; std::equal then runs over two ranges of the same length and
  // cannot read past e.
  bool changed =
      kept.size() != static_cast<std::size_t>(e - b) ||
      !std::equal(kept.begin(), kept.end(), b, [](const PriceEntry& x, const PriceEntry& y) {
        return x.date == y.date && x.close == y.close;
      });
  if (changed) {
    // erase returns the place where the old range stood, which is where the kept closes must go to
    // preserve the order by date.
    b = r.closes.erase(b, e);
    r.closes.insert(b, kept.begin(), kept.end());
    r.modified = true;
  }
  // Follows the load in either case; the modified mark is set above only for a real change.
  WriteBackPrices(db, i);
  return true;
}

}  // namespace zentar
