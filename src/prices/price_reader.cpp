#include "prices/price_reader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "calendar/texts.h"
#include "config/config.h"
#include "db/identifiers.h"
#include "db/layout.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kShownLine = 55;

std::string Text(std::string_view cp437) {
  return std::string(cp437);
}

// The 0 is the help topic; the receiver set up by the prices menu turns it into kHelpGeneral.
void Report(const PriceReadHooks& hooks, const std::string& text) {
  if (hooks.report) hooks.report(text, 0);
}

bool Aborted(const PriceReadHooks& hooks) {
  return hooks.aborted && hooks.aborted();
}

// A line that failed: its letter and the start of the line.
void ReportFormatError(const PriceReadHooks& hooks, char letter, const std::string& line) {
  Report(hooks, Text("Formatfehler ("_cp) + letter + "): " + line.substr(0, kShownLine));
}

// The date part of a mode-0 line: the text before the first space without trailing marks.
PackedDate DateOfPlainLine(const std::string& line, std::string& rest) {
  // Without a space, find gives npos, so the whole line is taken as the date and rest stays empty.
  // "12.03.95, 245.5" gives the date text "12.03.95" once the comma is dropped, and the rest
  // "245.5".
  std::size_t space = line.find(' ');
  std::string date = line.substr(0, space);
  rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  TrimText(rest);
  while (!date.empty() && std::string_view(",;:=*#").find(date.back()) != std::string_view::npos)
    date.pop_back();
  return PackedDateFromText(date);
}

// Stores the price of one line. Returns true when the line gave a price.
bool StoreLine(Database& db, int i, const ParsedPriceLine& p, bool extended,
               const PriceFileFormat& f, const PriceReadHooks& hooks) {
  SecurityRecord& r = db.Record(i);
  bool interactive = hooks.ask && !db.env.batch;  // a batch run overwrites
  // Overwrite 0 replaces an existing close, 1 replaces it only when nobody can be asked, and other
  // values keep it. When a question is possible the first attempt keeps the old close, so that the
  // conflict shows before anything is changed.
  ClosePolicy policy = f.overwrite == 0 || (f.overwrite == 1 && !interactive)
                           ? ClosePolicy::kReplace
                           : ClosePolicy::kKeep;
  StoreOutcome out = StoreClose(db, i, p.date, p.close, policy);
  if (out.status == StoreStatus::kConflict && f.overwrite == 1 && interactive &&
      hooks.ask(Text("Kurs vom "_cp) + DateText(p.date) + " bei " + r.name +
                Text(" überschreiben?"_cp)))
    out = StoreClose(db, i, p.date, p.close, ClosePolicy::kReplace);
  switch (out.status) {
    case StoreStatus::kStored:
    case StoreStatus::kUnchanged:
      break;
    // A close that was kept still counts as read, so a file holding only known dates does not end
    // in "Keine Kurse gelesen". Returning here also skips the extended values of the line.
    case StoreStatus::kConflict:
    case StoreStatus::kTableFull:  // the series is full: dropped without a message
      return true;
    case StoreStatus::kTooLarge:
      Report(hooks, Text("Kursschwankungen zu hoch am "_cp) + DateText(p.date));
      return false;
    case StoreStatus::kUnreadable:
      Report(hooks, Text("Kurse nicht lesbar bei "_cp) + r.name);
      return false;
    case StoreStatus::kNotPositive:
      return false;
  }
  // This comes after the switch because out.pos is meaningful only once the close is in the
  // series.
  if (extended)
    StoreExtendedValues(db, i, static_cast<std::size_t>(out.pos), p.date, p.open, p.high, p.low,
                        p.volume);
  return true;
}

// True when a line format carries open, high, low or volume.
bool HasExtendedFields(const std::string& letters) {
  return letters.find_first_of("OHLV") != std::string::npos;
}

// The lines of a file read whole, as ReadTextLine gives them: split at line ends, a last
// line without one, at most max characters kept of each, a carriage return at its end taken
// off.
struct BufferLines {
  std::string_view text;
  std::size_t pos = 0;
  bool Next(std::string& line, std::size_t max) {
    if (pos >= text.size()) return false;
    const char* at = text.data() + pos;
    const void* end = std::memchr(at, '\n', text.size() - pos);
    std::size_t n =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - at) : text.size() - pos;
    pos += n + (end ? 1 : 0);
    line.assign(at, std::min(n, max));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
};

// Where ReadLines takes its lines from: a file read whole, or a stream read line by line.
struct LineSource {
  std::FILE* file = nullptr;
  BufferLines* buffer = nullptr;
  bool Next(std::string& line) {
    return buffer ? buffer->Next(line, kMaxLine) : ReadTextLine(file, line, kMaxLine);
  }
};

// Reads lines until the end of the file, line_count lines (-1: all) or an abort.
int ReadLines(Database& db, int i, const PriceFileFormat& f, LineSource source, int line_count,
              int mode, const std::string& naming, const PriceReadHooks& hooks, bool& aborted) {
  int prices = 0;
  std::string line;
  for (int n = 0; line_count < 0 || n < line_count; ++n) {
    if (Aborted(hooks)) {
      aborted = true;
      break;
    }
    if (!source.Next(line)) break;
    TrimText(line);
    if (line.empty()) continue;  // written files end with an empty line
    ParsedPriceLine p;
    if (mode == 0) {
      std::string rest;
      p.date = DateOfPlainLine(line, rest);
      double x = 0;
      if (p.date == 0) {
        p.error = 'D';
      } else if (ParsePriceNumber(rest, f.fractions != 0, x) && x > 0) {
        p.close = static_cast<float>(x);
      } else {
        continue;  // only a positive price is taken
      }
    } else {
      p = ParsePriceLine(line, f.security_fields, f);
      if (p.error == 0 && !p.symbol.empty() && p.symbol != naming) p.error = 'S';
      if (p.error == 0 && p.close == 0) p.error = 'C';
    }
    if (p.error) {
      ReportFormatError(hooks, p.error, line);
      continue;
    }
    if (StoreLine(db, i, p, mode != 0 && HasExtendedFields(f.security_fields), f, hooks)) ++prices;
  }
  return prices;
}

// The lines ReadTextLine would give: every line end, and a last line without one.
int CountLines(std::string_view text) {
  long n = std::count(text.begin(), text.end(), '\n');
  if (!text.empty() && text.back() != '\n') ++n;
  return static_cast<int>(std::min<long>(n, INT_MAX));
}

// A price file's bytes, read in one piece (a price file is small: one larger than this is
// not one). 0, or 1 when it cannot be read, 2 when it is too large.
constexpr std::size_t kLargestPriceFile = std::size_t{256} << 20;
int ReadWhole(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 1;
  text.clear();
  char buf[65536];
  std::size_t got;
  while (text.size() <= kLargestPriceFile && (got = std::fread(buf, 1, sizeof buf, file)) > 0)
    text.append(buf, got);
  int result = std::ferror(file) ? 1 : text.size() > kLargestPriceFile ? 2 : 0;
  std::fclose(file);
  return result;
}

// Room for all lines at once, so that inserting does not reallocate.
void ReserveCloses(Database& db, int i, int lines) {
  SecurityRecord& r = db.Record(i);
  std::size_t count = r.closes.size();
  // With 300 closes and 40 lines this asks for 340, limited to kMaxCloses; a series already beyond
  // the limit keeps its own count. A line count of -1 adds nothing.
  std::size_t room = std::min(count + static_cast<std::size_t>(std::max(lines, 0)),
                              std::max(count, static_cast<std::size_t>(kMaxCloses)));
  // The index is set just around the one statement that may allocate and then restored, so the
  // caller's own value survives.
  int saved = db.working_security;
  db.working_security = i;
  r.closes.reserve(room);
  db.working_security = saved;
}

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace {

// Reads one file into the security it names; the series stays in memory, changed.
PriceFileResult ReadIntoSeries(Database& db, const PriceFileFormat& f, const std::string& path,
                               const PriceReadHooks& hooks) {
  PriceFileResult result;
  std::string text;
  std::string name = FileNameOf(path);
  if (int e = ReadWhole(path, text)) {
    // one that cannot be read is skipped silently
    if (e == 2) Report(hooks, Text("Datei zu groß, übersprungen: "_cp) + name);
    return result;
  }
  BufferLines buffer{text};
  DateOrderScope order(f.date_order);
  if (hooks.status) hooks.status(Text("Einlesen der Datei \"") + name + "\"");
  int lines = CountLines(text);

  std::string naming;
  if (f.symbol_first) {
    if (buffer.Next(naming, kMaxLine)) --lines;
  } else {
    naming = name.substr(0, name.find('.'));
  }
  TrimText(naming);
  UpperText(naming);
  uint32_t pos = naming.empty() ? 0 : db.catalogue.identifiers.Find(naming);
  int i = pos ? db.catalogue.identifiers.Owner(pos) : 0;
  if (i < 1 || i > db.Count()) {
    Report(hooks, Text("Unbekannte Aktienbezeichnung in "_cp) + name);
    return result;
  }
  result.security = i;
  LoadPrices(db, i);
  ReserveCloses(db, i, lines);
  result.prices = ReadLines(db, i, f, {nullptr, &buffer}, -1, 1, naming, hooks, result.aborted);
  if (result.prices == 0) Report(hooks, Text("Keine Kurse gelesen aus "_cp) + name);
  return result;
}

}  // namespace

PriceFileResult ReadSecurityPriceFile(Database& db, const PriceFileFormat& f,
                                      const std::string& path, const PriceReadHooks& hooks) {
  PriceFileResult result = ReadIntoSeries(db, f, path, hooks);
  if (result.security) WriteBackPrices(db, result.security);
  return result;
}

int ReadSecurityPriceFiles(Database& db, const PriceFileFormat& f, std::string_view mask,
                           const PriceReadHooks& hooks) {
  if (RefuseReadOnly(db)) return 0;
  std::string dir = ResolveDosPath(f.input.empty() ? "." : f.input);
  int processed = 0;
  // the files' series are written back together: one commit for many files, and another
  // only when the series read so far take too much memory
  for (const std::string& name : FindFiles(dir, mask)) {
    ++processed;
    bool aborted = ReadIntoSeries(db, f, dir + "/" + name, hooks).aborted;
    BoundLoadedSeries(db, kLoadedSeriesLimit);
    if (aborted) break;
  }
  BoundLoadedSeries(db, 0);
  if (processed > 0) {
    if (hooks.status) hooks.status("Einlesen beendet");
  } else {
    Report(hooks, "Keine Dateien gefunden");
  }
  return processed;
}

int ReadPricesForSecurity(Database& db, int i, const PriceFileFormat& f, std::FILE* file,
                          int line_count, int mode, const PriceReadHooks& hooks) {
  if (i < 1 || i > db.Count() || !file) return 0;
  DateOrderScope order(f.date_order);
  LoadPrices(db, i);
  ReserveCloses(db, i, line_count);
  bool aborted = false;
  std::string naming = db.Record(i).name;
  int prices = ReadLines(db, i, f, {file, nullptr}, line_count, mode, naming, hooks, aborted);
  WriteBackPrices(db, i);
  return prices;
}

void ReadPriceFilesInteractively(Database& db, Ui& ui, const PriceFileFormat& f,
                                 PriceReporter report) {
  if (RefuseReadOnly(db)) return;
  PriceReadHooks hooks = UiPriceReadHooks(ui, std::move(report));
  std::string mask;
  for (;;) {
    if (!PromptText(ui, "Dateiname (oder -maske):", 12, mask, true) || mask.empty()) break;
    ui.message.long_running = true;
    // A request left over from the previous round would otherwise end this one before its first
    // line.
    ui.message.abort_requested = false;
    int processed = ReadSecurityPriceFiles(db, f, mask, hooks);
    ui.message.long_running = false;
    if (processed > 0 && ui.clock) {
      PresentScreen(ui);
      ui.clock->SleepMs(1000);  // "Einlesen beendet" stays a second
    }
    CloseMessageBox(ui);
  }
  CloseMessageBox(ui);
}

// The hooks refer to ui and must not outlive it.
PriceReadHooks UiPriceReadHooks(Ui& ui, PriceReporter report) {
  PriceReadHooks hooks;
  hooks.report = std::move(report);
  hooks.ask = [&ui](std::string_view question) { return AskYesNo(ui, question, 0, false); };
  hooks.aborted = [&ui] { return ui.message.abort_requested; };
  hooks.status = [&ui](std::string_view text) {
    // The previous box is closed first, so that the status of each new file does not stack another
    // box on the screen.
    CloseMessageBox(ui);
    MessageBox(ui, text, false);
  };
  return hooks;
}

}  // namespace zentar
