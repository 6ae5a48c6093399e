/*
 * Reads the settings file line by line into a Config and derives further values from the texts.
 * ParseConfig splits each line at its equals sign, looks the key up in the tables of texts,
 * numbers and printer sequences, and hands the value to the matching reader; a layout block takes
 * further lines from the same file. Dates, addresses and limits are worked out after the last
 * line, so that they see the final values. Keys absent from the file keep what the Config held, so
 * ResetConfig has to run first where defaults are wanted. Bad input is reported through a callback
 * and reading goes on.
 */
#include "config/config.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/texts.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"

namespace zentar {

// The functions below work on the Config they are given and do not touch this one.
Config ConfigSettings;

namespace {

struct TextKeyDef {
  std::string_view name;
  std::string_view value;
};
// A key's position here is its index in Config::text and text_line, so the order must agree with
// constants such as kInput and kAddrss.
constexpr TextKeyDef kTextKeys[kTextKeyCount] = {
    {"DATEN", "ZENTAR.DAT"}, {"INDEX", "ZENTAR.IDX"}, {"LOG", "ZENTAR.LOG"},
    {"MINDAT", "1.1.60"},    {"MAXDAT", ""},          {"ADLINE", ""},
    {"BILANZ", ""},          {"HILOW", ""},           {"ALLOW", "\"'$&/()-+."},
    {"INPUT", "."},          {"KRSEXT", "*.KRS"},     {"KRSSQ1", "DC"},
    {"KRSSQ2", "SC"},        {"VT", "*.VT"},          {"KORDEF", ""},
    {"PRNNAM", "PRN"},       {"ADDRSS", ""},          {"VTIO", ""},
    {"VTQUEL", ""},
};

struct NumberKeyDef {
  std::string_view name;
  double value;
};
// The position decides the type as well as the index: ReadNumber takes bytes first, then words
// from kFirstWordKey, then reals from kFirstRealKey. ReadLayout also relies on the keys from
// kFirstLayoutParam on being consecutive. A key put into the wrong stretch would get the wrong
// range check.
constexpr NumberKeyDef kNumberKeys[kNumberKeyCount] = {
    {"GRAFIK", 0},   {"TEXT", 0},   {"DISPLY", 1},  {"MARKE", 0},  {"FOREGR", 15},  {"BACKGR", 0},
    {"CHART", 15},   {"DRAW", 15},  {"HOTKEY", 1},  {"EX-CUM", 1}, {"LOGCHA", 0},   {"HORIZ", 1},
    {"VERT", 1},     {"STAPEL", 0}, {"Y-ZOOM", 0},  {"DAYCHA", 1}, {"GLDC1", 3},    {"GLDC2", 11},
    {"GLDC3", 0},    {"VTMIN", 0},  {"VTMAX", 3},   {"VTTRY", 2},  {"VTREP", 3},    {"VTALL", 1},
    {"VTTEMP", 1},   {"VTTIME", 1}, {"VTSER", 0},   {"VTPAR", 0},  {"WPKN", 0},     {"DATUM", 1},
    {"KURS", 1},     {"BEZSP1", 0}, {"BEZSP2", 0},  {"SPALTE", 0}, {"SP-ALT", 0},   {"DATANZ", 0},
    {"XLINE", 1},    {"DATZL", 0},  {"VORTAG", 0},  {"KRSMRK", 0}, {"WARNB", 20},   {"WARNC", 0},
    {"WARNA", 1},    {"WARND", 1},  {"WARNE", 0},   {"WARNF", 1},  {"WARNG", 0},    {"LERNEN", 0},
    {"LRNTYP", 1},   {"SMART", 0},  {"SPACES", 1},  {"FRAC", 0},   {"FILSYM", 1},   {"FILDAT", 1},
    {"LINFRM", 2},   {"DATART", 1}, {"DATDEL", 1},  {"AKTDAT", 0}, {"VIELE", 0},    {"PRNTYP", 0},
    {"P&FBOX", 3},   {"SALDO", 1},  {"ZINSEN", 1},  {"ZZINS", 0},  {"DEP000", 1},   {"DEPDAT", 255},
    {"DEP-IO", 0},   {"LOGLEV", 5}, {"GDBEZ", 1},   {"BRSORT", 1}, {"BRGRP", 0},    {"DIVDUM", 0},
    {"MTASK", 0},    {"MAUS", 2},   {"PROT", 0},    {"GRAFTM", 0}, {"KORREL", 200}, {"GLD1", 200},
    {"GLD2", 100},   {"GLD3", 40},  {"MOMENT", 12}, {"RSI", 14},   {"VOLAT", 200},  {"STOCHA", 14},
    {"STEUER", 0},   {"ST_93", 0},  {"EKST", 0},    {"ZINS", 7.5}, {"SOLL", 7.5},   {"ANLGEB", 0},
    {"MINFAK", 1.5}, {"UMSFAK", 1},
};
// Adding a key means changing its table, the matching constants and this check together.
static_assert(kNumberKeyCount == 92 && kTextKeyCount == 19);

constexpr std::string_view kPrinterKeys[kPrinterKeyCount] = {"PRN640", "PRN720", "PRN800",
                                                             "PRN024", "PRNABG", "PRNABN"};

constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kLayoutInputText = 1;  // INPUT among a layout's texts

// Compares exactly, so the key must already be trimmed and in capitals. The requires test lets one
// function serve both the tables with a name field and the plain list of printer keys; -1 means
// not found.
int Find(std::string_view key, const auto& table) {
  for (std::size_t i = 0; i < std::size(table); ++i) {
    std::string_view name;
    if constexpr (requires { table[i].name; })
      name = table[i].name;
    else
      name = table[i];
    if (name == key) return static_cast<int>(i);
  }
  return -1;
}

std::string Trimmed(std::string s) {
  TrimText(s);
  return s;
}

// Whole decimal numbers in range; no other characters but blanks around.
bool ParseInteger(std::string s, long lo, long hi, long& out) {
  TrimText(s);
  if (s.empty() || s.size() > 10) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  // The check of *end refuses trailing characters, as in "12A" or "1 2". On failure out is left
  // unchanged.
  if (errno || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Accepts an exponent only with a capital E, which fits the upper-cased lines it is given.
bool ParseReal(std::string s, double& out) {
  TrimText(s);
  if (s.empty()) return false;
  // strtod by itself would also take words such as INF and NAN and hexadecimal numbers; this
  // filter keeps them out.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'E')) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // The bound keeps the value within the range of a float, the type the callers convert it to.
  if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 3.4e38) return false;
  out = v;
  return true;
}

// The state of one reading of the file.
struct Reader {
  Config& c;
  const ConfigReporter& report;
  std::string line;  // the current line as read (for messages)
  // Counts from 1, so that a stored line number of 0 can mean that a key or layout has not been
  // given. ReadLayout advances it too for the lines it takes.
  uint16_t line_no = 0;

  // The message followed by as much of the current line as fits in 75 characters.
  void LineError(std::string_view message) {
    std::string text(message);
    // The test also keeps the unsigned 75 - size from wrapping. A message of 35 characters leaves
    // room for 40 of the line.
    if (text.size() < 75) text += line.substr(0, 75 - text.size());
    report(text);
  }
};

// A value that cannot be read or is out of range is reported, and the number keeps what it held
// before, normally its default.
void ReadNumber(Reader& r, int k, const std::string& value) {
  Config& c = r.c;
  if (k >= kFirstRealKey) {
    double v;
    if (ParseReal(value, v))
      c.number[static_cast<std::size_t>(k)] = static_cast<float>(v);
    else
      r.LineError("Ungültige Zahl in Konfiguration: "_cp);
    return;
  }
  long v;
  bool word = k >= kFirstWordKey;
  if (ParseInteger(value, word ? -32768 : 0, word ? 32767 : 255, v))
    c.number[static_cast<std::size_t>(k)] = static_cast<double>(v);
  else
    r.LineError("Ungültige Zahl in Konfiguration: "_cp);
}

// The readable bytes are stored even when others in the sequence were reported.
void ReadPrinter(Reader& r, int k, const std::string& value) {
  std::vector<uint8_t> bytes;
  std::string error = ParsePrinterBytes(value, bytes);
  r.c.printer[static_cast<std::size_t>(k)] = bytes;
  if (!error.empty()) r.LineError(error + ": ");
}

// The words of a line, separated by blanks.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // After trailing blanks pos is at the end of the text, so end equals pos and the test below
    // keeps an empty word from being added.
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) words.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// The parameter line of a layout (in capitals, and as it was written): an optional version
// mark, numbers, five texts. The directory among the texts keeps its case.
void ReadLayoutLine(Reader& r, PriceFileLayout& slot, const std::string& text,
                    const std::string& raw) {
  std::vector<std::string> words = Words(text);
  std::vector<std::string> raw_words = Words(raw);
  // Both lists are indexed with the same w. Should they differ in length, the upper-cased words
  // stand in for the raw ones, so that the index stays valid.
  if (raw_words.size() != words.size()) raw_words = words;
  std::size_t w = 0;
  int last = 22;
  bool mark = false;
  if (!words.empty() && (words[0] == "@" || words[0] == "@@" || words[0] == "@@@")) {
    // The mark tells how many parameters the line numbers: 22, 23 or 29.
    last = words[0] == "@" ? 22 : words[0] == "@@" ? 23 : 29;
    mark = true;
    ++w;
  }
  for (int p = 1; p <= last; ++p) {
    // A line without a mark has no parameter 9, so its ninth number goes to parameter 10, that is
    // params[9], and it carries 21 numbers in all.
    if (!mark && p == 9) continue;
    // A short line is accepted silently; the remaining parameters and the texts keep what
    // ReadLayout set.
    if (w >= words.size()) return;
    const std::string& word = words[w++];
    // Parameter 29 is the only real number and has its own field; the others are bytes stored at p
    // - 1.
    if (p == 29) {
      double v;
      if (!ParseReal(word, v)) {
        r.LineError(std::string("Ungültige Zahl ("_cp) + word + ") in Zeile: ");
        return;
      }
      slot.volume_factor = static_cast<float>(v);
    } else {
      long v;
      if (!ParseInteger(word, 0, 255, v)) {
        r.LineError(std::string("Ungültige Zahl ("_cp) + word + ") in Zeile: ");
        return;
      }
      slot.params[static_cast<std::size_t>(p - 1)] = static_cast<uint8_t>(v);
    }
  }
  for (std::size_t i = 0; i < slot.texts.size(); ++i) {
    std::string& t = slot.texts[i];
    if (w >= words.size()) break;
    std::string word = i == kLayoutInputText ? raw_words[w] : words[w];
    ++w;
    // Words are split at blanks and so cannot be empty; a percent sign holds the place of an empty
    // text.
    if (word == "%") word.clear();
    if (word.size() > kMaxLayoutText) {
      r.LineError("Bezeichnung zu lang: ");
      word.resize(kMaxLayoutText);
    }
    t = word;
  }
}

// The layout covers three lines: the one with the slot number, whose value is passed in, then the
// name and the parameters, both read here from f.
void ReadLayout(Reader& r, std::FILE* f, const std::string& value) {
  Config& c = r.c;
  long slot_no;
  if (!ParseInteger(value, 0, kLayoutSlots - 1, slot_no)) {
    r.LineError("Ungültige Angabe hinter KRSCFG: "_cp);
    return;
  }
  PriceFileLayout& slot = c.layouts[static_cast<std::size_t>(slot_no)];
  // ParseConfig clears the layouts before reading, so a line number here comes from the same file.
  // The later block replaces the earlier one entirely.
  if (slot.line) r.LineError("Warnung: Doppelte Angabe von KRSCFG: ");
  slot = PriceFileLayout{};
  slot.used = true;
  slot.line = r.line_no;
  std::string name, params;
  if (ReadTextLine(f, name, kMaxLine)) ++r.line_no;
  slot.name = name.substr(0, kMaxTextValue);
  // Defaults are the numbers as they stand at this point of the file, so keys above the block
  // count and keys below it do not. An UMSFAK line after the block, for example, leaves this
  // slot's volume_factor alone.
  for (int p = 0; p < kLayoutParams; ++p)
    slot.params[static_cast<std::size_t>(p)] =
        c.Byte(static_cast<NumberKey>(kFirstLayoutParam + p));
  slot.volume_factor = c.Real(kUmsfak);
  if (ReadTextLine(f, params, kMaxLine)) ++r.line_no;
  std::string upper = params;
  UpperText(upper);
  // From here on messages quote the parameter line instead of the KRSCFG line.
  r.line = upper;
  ReadLayoutLine(r, slot, upper, params);
}

// zone:net/node.point; the zone is dropped from the stored text.
void ReadFidoAddress(Config& c, const ConfigReporter& report) {
  std::string& a = c.text[kAddrss];
  // Cleared first, so that an empty or invalid address leaves all three at 0.
  c.fido_net = c.fido_node = c.fido_point = 0;
  if (a.empty()) return;
  std::size_t colon = a.find(':');
  if (colon != std::string::npos) a.erase(0, colon + 1);
  std::size_t slash = a.find('/');
  // Searching from the slash on makes sure that the dot lies behind it, which the length dot -
  // slash - 1 below needs.
  std::size_t dot = a.find('.', slash == std::string::npos ? 0 : slash);
  long net, node, point = 0;
  // The slash is tested first because the substrings depend on it. "2:100/20.3" gives net 100,
  // node 20 and point 3; without a point, or with nothing after the dot, point stays 0.
  bool ok = slash != std::string::npos && ParseInteger(a.substr(0, slash), 0, 65535, net) &&
            ParseInteger(
                a.substr(slash + 1, dot == std::string::npos ? std::string::npos : dot - slash - 1),
                0, 65535, node) &&
            (dot == std::string::npos || dot + 1 == a.size() ||
             ParseInteger(a.substr(dot + 1), 0, 65535, point));
  if (!ok) {
    report(std::string("Ungültige FIDO-Adresse: "_cp) + a);
    return;
  }
  c.fido_net = static_cast<uint16_t>(net);
  c.fido_node = static_cast<uint16_t>(node);
  c.fido_point = static_cast<uint16_t>(point);
}

}  // namespace

// Returns the last error, or an empty string, while bytes collects each valid item up to
// kMaxPrinterBytes. "27,,64" therefore gives an error and the bytes 27 and 64.
std::string ParsePrinterBytes(const std::string& value, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::string error;
  std::size_t pos = 0;
  // Running up to and including size() gives the empty item after a final comma its turn, so "27,"
  // is reported as an error.
  while (pos <= value.size()) {
    std::size_t comma = value.find(',', pos);
    if (comma == std::string::npos) comma = value.size();
    std::string item = value.substr(pos, comma - pos);
    pos = comma + 1;
    // A wholly blank value is a valid empty sequence. The conditions on comma, bytes and error
    // keep this from excusing an empty item in a longer list.
    if (Trimmed(item).empty() && comma == value.size() && bytes.empty() && error.empty()) break;
    long v;
    if (!ParseInteger(item, 0, 255, v)) {
      error = "Ungültiges Byte in Druckersteuerung"_cp;
      continue;
    }
    if (bytes.size() >= kMaxPrinterBytes) {
      error = "Drucker-Sequenz zu lang";
      continue;
    }
    bytes.push_back(static_cast<uint8_t>(v));
  }
  return error;
}

// Tests the directory by really changing into it, then returns to the start directory. On failure
// input_path falls back to the start directory and the result is false.
bool CheckInputDirectory(Config& c, const ConfigReporter& report) {
  std::string& input = c.text[kInput];
  // Drops one trailing separator, but a lone "/" and a drive root such as "C:\" need theirs and
  // keep it.
  if (input.size() > 1 && (input.back() == '\\' || input.back() == '/') &&
      !(input.size() == 3 && input[1] == ':'))
    input.pop_back();
  char cwd[PATH_MAX];
  c.start_directory = getcwd(cwd, sizeof cwd) ? cwd : ".";
  if (c.start_directory.back() != '/') c.start_directory += '/';
  if (input.empty()) input = ".";
  std::string path = ResolveDosPath(input);
  char resolved[PATH_MAX];
  if (path.empty() || !realpath(path.c_str(), resolved) || chdir(resolved) != 0) {
    report(std::string("Ungültiges Verzeichnis: "_cp) + input);
    c.input_path = c.start_directory.substr(0, c.start_directory.size() - 1);
    return false;
  }
  c.input_path = resolved;
  if (chdir(cwd) != 0) {
    // the start directory went away meanwhile: nothing to go back to
  }
  return true;
}

namespace {

void ConvertDates(Config& c, const ConfigReporter& report) {
  for (int k = kFirstDateKey; k <= kLastDateKey; ++k) {
    const std::string& t = c.text[static_cast<std::size_t>(k)];
    // The text stays as written; the date becomes 0 when it is empty or unreadable, and only the
    // unreadable case is reported.
    c.date[static_cast<std::size_t>(k)] = PackedDateFromText(Trimmed(t));
    if (!Trimmed(t).empty() && !c.date[static_cast<std::size_t>(k)])
      report(std::string("Ungültiges Datum in Konfiguration: "_cp) + t);
  }
}

// Hexadecimal, at most four digits after leading zeros.
void ReadVtio(Config& c, const ConfigReporter& report) {
  std::string& t = c.text[kVtio];
  std::size_t first = t.find_first_not_of('0');
  std::string digits = first == std::string::npos ? "" : t.substr(first);
  // Set before the checks, so that a refused address leaves port 0. "03F8" is stored as the text
  // "3F8" and the port 1016.
  c.vtio_port = 0;
  bool bad_char = digits.find_first_not_of("0123456789ABCDEF") != std::string::npos;
  if (bad_char || digits.size() > 4) {
    report(std::string("Ungültige Videotext-IO-Adresse: "_cp) + t);
    // A text with foreign characters is emptied, while one that is merely too long stays as it
    // was.
    if (bad_char) t.clear();
    return;
  }
  t = digits;
  if (!digits.empty())
    c.vtio_port = static_cast<uint16_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

}  // namespace

// The index is not checked here or in the two functions below; it must lie within the table. The
// returned view stays valid for the whole run.
std::string_view TextKeyName(int k) {
  return kTextKeys[k].name;
}
std::string_view NumberKeyName(int k) {
  return kNumberKeys[k].name;
}
std::string_view PrinterKeyName(int k) {
  return kPrinterKeys[k];
}

void ResetConfig(Config& c) {
  c = Config{};
  for (int k = 0; k < kTextKeyCount; ++k) c.text[static_cast<std::size_t>(k)] = kTextKeys[k].value;
  for (int k = 0; k < kNumberKeyCount; ++k)
    c.number[static_cast<std::size_t>(k)] = kNumberKeys[k].value;
  // The dates are derived here as well, so that the defaults are complete without a ParseConfig
  // after them.
  for (int k = kFirstDateKey; k <= kLastDateKey; ++k)
    c.date[static_cast<std::size_t>(k)] = PackedDateFromText(c.text[static_cast<std::size_t>(k)]);
}

// f may be null: no line is read then, but the derived values are still worked out from what c
// holds.
void ParseConfig(Config& c, std::FILE* f, const ConfigReporter& report_in) {
  // a report is one line of at most 80 characters
  ConfigReporter report = [&report_in](std::string_view m) { report_in(m.substr(0, 80)); };
  // Only the line numbers and layouts start afresh; texts, numbers and printer sequences stay
  // until a line replaces them.
  c.text_line.fill(0);
  c.number_line.fill(0);
  c.printer_line.fill(0);
  c.layouts = {};
  Reader r{c, report, {}, 0};
  std::string raw;
  while (f && ReadTextLine(f, raw, kMaxLine)) {
    ++r.line_no;
    // A comment mark counts only in the first column; after a blank the line is treated as a
    // setting.
    if (raw.empty() || raw[0] == '-' || raw[0] == '*') continue;
    std::string upper = raw;
    UpperText(upper);
    r.line = upper;
    // Only the first equals sign separates, so a value may contain more of them.
    std::size_t eq = upper.find('=');
    if (eq == std::string::npos) {
      r.LineError("Ungültige Zeile in Konfiguration: "_cp);
      continue;
    }
    std::string key = Trimmed(upper.substr(0, eq));
    std::string value = upper.substr(eq + 1);
    // A repeated key is reported but still read, so the last valid number wins and the stored line
    // number is that of the last occurrence.
    auto seen = [&](uint16_t& line_of_key) {
      if (line_of_key) report("Parameter doppelt in CFG-Datei: " + key);
      line_of_key = r.line_no;
    };
    if (int k = Find(key, kTextKeys); k >= 0) {
      seen(c.text_line[static_cast<std::size_t>(k)]);
      // the broadcast source keeps its case and may be a long URL; the price-file directory
      // keeps it too (a Linux path is found only as it is spelt, a DOS one either way)
      const bool source = k == kVtquel;
      // The position eq was found in the capitals; equal lengths are required before it is used on
      // the raw line.
      if ((source || k == kInput) && raw.size() == upper.size()) value = raw.substr(eq + 1);
      c.text[static_cast<std::size_t>(k)] =
          Trimmed(value).substr(0, source ? kMaxSourceValue : kMaxTextValue);
    } else if (int k = Find(key, kNumberKeys); k >= 0) {
      seen(c.number_line[static_cast<std::size_t>(k)]);
      ReadNumber(r, k, value);
    } else if (int k = Find(key, kPrinterKeys); k >= 0) {
      seen(c.printer_line[static_cast<std::size_t>(k)]);
      ReadPrinter(r, k, value);
    } else if (key == "KRSCFG") {
      ReadLayout(r, f, value);
    } else {
      r.LineError("Ungültige Zeile in Konfiguration: "_cp);
    }
  }
  ReadFidoAddress(c, report);
  c.shared_files = c.Byte(kMtask) != 0;
  ConvertDates(c, report);
  ReadVtio(c, report);
  // The upper limit is cut first because the lower one is then measured against it: VTMIN 5 with
  // VTMAX 9 ends as 3 and 3.
  if (c.number[kVtmax] > 3) c.number[kVtmax] = 3;
  if (c.number[kVtmin] > c.number[kVtmax]) c.number[kVtmin] = c.number[kVtmax];
}

// A file that cannot be opened is not an error, since ParseConfig accepts null. The directory
// check has to come last because it needs the INPUT text just read, and it reports its own
// failure.
void ReadConfig(Config& c, const ConfigReporter& report) {
  std::FILE* f = std::fopen(ResolveDosPath("ZENTAR.CFG").c_str(), "rb");
  ParseConfig(c, f, report);
  if (f) std::fclose(f);
  CheckInputDirectory(c, report);
}

}  // namespace zentar
