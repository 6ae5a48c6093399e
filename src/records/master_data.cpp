/*
 * Writes securities as lines of text and reads the same kind of lines back into the catalogue.
 * SecurityText joins the identifier line, the master data and the closes as the style demands, and
 * the two export functions send its result to a file the user names. On the way in, ReadMasterData
 * splits each line into key and value and passes it to Reader::Apply, which checks it against the
 * type of the security and stores it. Writer and reader share keys, number forms and the order of
 * lines, so a change to one side usually needs its match on the other. Closes are read by a
 * function that has to be installed beforehand.
 */
#include "records/master_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "calendar/texts.h"
#include "config/config.h"
#include "db/adjustments.h"
#include "db/identifiers.h"
#include "db/sectors_groups.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "records/catalogue_dialogs.h"
#include "ui/dialogs.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr const char* kEol = "\r\n";
constexpr std::size_t kShownLine = 55;
constexpr std::size_t kMaxAdjustmentEntries = 255;

// The reader lives in a function-local static, so it exists as soon as anyone asks for it,
// whatever the order of start-up. It stays empty until SetImportPriceReader fills it, and until
// then a "KURSE:" line is refused.
ImportPriceReader& PriceReader() {
  static ImportPriceReader reader;
  return reader;
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string IdentifierText(const Database& db, const SecurityRecord& r, int position) {
  return std::string(
      db.catalogue.identifiers.Text(r.identifiers[static_cast<std::size_t>(position - 1)]));
}

// "| " right-aligned in a field of 23 - (length of the first field): the bar in column 22.
std::string Bar(const std::string& first) {
  // A first field of 5 characters gets 16 blanks, so the bar is character 22. From 21 characters
  // on there is no padding and the bar follows the text directly.
  int pad = 23 - static_cast<int>(first.size()) - 2;
  return std::string(static_cast<std::size_t>(std::max(pad, 0)), ' ') + "| ";
}

std::string IdentifierLine(const Database& db, const SecurityRecord& r, int style) {
  int count = static_cast<int>(r.identifiers.size());
  // wpkn is the 1-based position of the WPKN among the identifiers; any value outside the list
  // counts as having none.
  std::string wpkn = r.wpkn >= 1 && r.wpkn <= count ? IdentifierText(db, r, r.wpkn) : "";
  switch (style) {
    case kStyleName:
      return r.name;
    case kStyleWpkn:
      return wpkn;
    case kStyleNameWpkn:
      return wpkn.empty() ? r.name : r.name + Bar(r.name) + wpkn;
    default:
      break;
  }
  // In the style with all synonyms, "#" marks the identifier that is the WPKN. The mark belongs to
  // the first field and is counted in its width, so the bar stays in its column.
  std::string first = (r.wpkn == 1 ? "#" : "") + r.name;
  std::string line = first;
  for (int p = 2; p <= count; ++p)
    line += (p == 2 ? Bar(first) : " | ") + std::string(p == r.wpkn ? "#" : "") +
            IdentifierText(db, r, p);
  return line;
}

// The name of the security with the number, empty when there is none.
std::string NameOfNumber(const Database& db, uint16_t number) {
  int j = number ? TableIndexOfNumber(db, number) : 0;
  return j ? db.catalogue.Record(j).name : std::string();
}

// Builds the "KEY: value" lines that Apply understands. TYP comes first because the reader insists
// on it, and most fields without a value are left out.
std::string MasterLines(const Database& db, const SecurityRecord& r) {
  std::string t;
  auto line = [&t](std::string_view key, const std::string& value) {
    t.append(key).append(value).append(kEol);
  };
  line("TYP: ", std::string(SecurityTypeName(r.type)));
  if (r.sector >= 1 && r.sector <= db.catalogue.sectors.size())
    line("BRANCHE: ", db.catalogue.sectors[r.sector - 1u]);
  if (r.eps != 0) line("GPA: ", Fixed(r.eps, 2));
  if (!r.adjustments.empty()) {
    // The count goes ahead of the entries because ReadAdjustments uses it as the number of lines
    // to read.
    line("DIV: ", std::to_string(r.adjustments.size()));
    for (const AdjustmentEntry& a : r.adjustments) {
      std::string entry = DateText(a.date) + " " + Fixed(AdjustmentValue(a), 2) + " ";
      // The lowest three bits of flags hold the kind. Kinds other than dividend and subscription
      // are written as "?", which ParseAdjustment accepts as well.
      entry += (a.flags & 7) == kAdjustDividend       ? "exD"
               : (a.flags & 7) == kAdjustSubscription ? "exB"
                                                      : "?";
      if (a.flags & kAdjustForeignForm) entry.append(" ").append(Fixed(AdjustmentRate(a), 4));
      t.append(entry).append(kEol);
    }
  }
  // CurrencyField gives writable access to the field, as its use in Apply shows, so it is called
  // on a copy of the const record.
  SecurityRecord copy = r;
  std::string currency = NameOfNumber(db, CurrencyField(copy));
  if (!currency.empty()) line("WÄHRUNG: "_cp, currency);
  switch (r.type) {
    case kTypeShare:
    case kTypeCurrency:
      if (std::string ref = NameOfNumber(db, r.share.correlation); !ref.empty())
        line("KORRELATION: ", ref);
      break;
    case kTypeOption:
      line("OPTART: ", r.option.put ? "PUT" : "CALL");
      if (std::string base = NameOfNumber(db, r.option.base); !base.empty())
        line("BASISWERT: ", base);
      if (r.option.strike != 0) line("BASISPREIS: ", Fixed(r.option.strike, 2));
      line("BEZVERH-Z: ", Fixed(r.option.ratio_numerator, 4));
      line("BEZVERH-N: ", Fixed(r.option.ratio_denominator, 4));
      if (r.option.expiry) line("LAUFZEIT: ", DateText(r.option.expiry));
      break;
    case kTypeBond: {
      line("ZINS: ", Fixed(r.bond.coupon, 3));
      if (r.bond.coupon_date) {
        // Everything after the second point is dropped: 15.03.94 becomes "15.03.". Apply appends
        // "00" to get a full date again.
        std::string d = DateText(r.bond.coupon_date);  // day and month only
        std::size_t first = d.find('.');
        std::size_t second = first == std::string::npos ? first : d.find('.', first + 1);
        line("ZINSTERMIN: ", second == std::string::npos ? d : d.substr(0, second + 1));
      }
      if (r.bond.coupons_per_year > 1)
        line("ZINSTERMINE: ", std::to_string(r.bond.coupons_per_year));
      if (r.bond.maturity) line("FÄLLIG: "_cp, DateText(r.bond.maturity));
      break;
    }
  }
  return t;
}

std::string PriceLines(const SecurityRecord& r) {
  std::string t = "KURSE: " + std::to_string(r.closes.size()) + kEol;
  // Closes are stored as scaled numbers: 12345 with factor 100 is 123.45. A factor of 0 is taken
  // as 1, which also avoids a division by zero. Bonds are stored as a fraction and shown in
  // percent, so 9850 with factor 10000 gives 0.985 and is written as 98.50.
  int factor = r.price_factor ? r.price_factor : 1;
  int decimals = factor == 1 ? 0 : factor == 1000 ? 3 : 2;
  for (const PriceEntry& p : r.closes) {
    double v = static_cast<double>(p.close) / factor;
    if (r.type == kTypeBond) v *= 100;
    char buf[64];
    // The width is only a minimum: 123.45 gets two leading blanks in its field of 8, while 1234.50
    // overruns its field of 6 and is still written in full.
    std::snprintf(buf, sizeof buf, "%*.*f", v <= 999.4 ? 8 : 6, decimals, v);
    // a blank after the date, so that a wide close stays apart from it
    t += DateText(p.date) + " " + buf + kEol;
  }
  return t;
}

}  // namespace

std::string SecurityText(Database& db, int i, int style) {
  if (i < 1 || i > db.Count()) return {};
  std::string line = IdentifierLine(db, db.Record(i), style);
  // An empty identifier line stays empty instead of becoming a bare line end, which would put a
  // blank line into the list.
  if (style <= kStyleSynonyms) return line.empty() ? line : line + kEol;
  std::string t = line + kEol + MasterLines(db, db.Record(i));
  // The additional line end makes the empty line at which ReadMasterData ends a block.
  if (style == kStyleComplete) return t + kEol;
  // Remembers whether the closes were loaded just for this text. Only then are they released
  // below, and not if the record is marked modified; a series that was in memory before the call
  // stays there.
  bool loaded_here = !db.Record(i).series_loaded;
  if (loaded_here && !LoadPrices(db, i)) return t + "KURSE: 0" + kEol;
  t += PriceLines(db.Record(i));
  if (loaded_here && !db.Record(i).modified) UnloadPrices(db, i);
  return t;
}

namespace {

// Writes the text into the file the output-file prompt opened; a failed write is said (and
// leaves a file that was there as it was).
void WriteOut(Ui& ui, OutputFile& out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out.file);
  if (FinishOutputFile(out) != 0)
    ErrorBox(ui, "Fehler bei Dateiausgabe", kHelpGeneral);
  else
    SayOutputWritten(ui, out, text.size());
}

}  // namespace

void ExportSecurity(Database& db, Ui& ui, int i) {
  if (i < 1 || i > db.Count()) return;
  OutputFile out;
  std::string name, ext = ".EXP";
  if (!OutputFilePrompt(ui, out, FileNameStem(db, i, ConfigSettings.Byte(kWpkn) != 0), name, ext,
                        false, true))
    return;
  WriteOut(ui, out, SecurityText(db, i, kStyleWithPrices));
}

void ExportList(Database& db, Ui& ui, const std::vector<int>& list, int& style) {
  if (style == 0) style = ConfigSettings.Byte(kWpkn) ? kStyleWpkn : kStyleName;
  std::vector<std::string> styles = {std::string("Nur Kürzel"_cp), "Nur WPKN",
                                     std::string("Kürzel und WPKN"_cp), "Alle Synonyme",
                                     "Komplettexport"};
  ListMenuArgs m;
  m.title = "Ausgabe";
  // The menu works on a copy, so leaving it without Enter keeps the style chosen last. The
  // positions in the menu equal the ListStyle values 1 to 5.
  int chosen = style;
  KeyPress k = ListMenu(ui, styles, chosen, m);
  if (k.ch != key::kEnter || chosen < 1) return;
  // Stored before the file prompt, so the choice is kept even when that prompt is cancelled.
  style = chosen;
  OutputFile out;
  std::string name, ext = ".LST";
  if (!OutputFilePrompt(ui, out, "AKTIEN", name, ext, true, true)) return;
  std::string text;
  for (int i : list) text += SecurityText(db, i, style);
  WriteOut(ui, out, text);
}

void SetImportPriceReader(ImportPriceReader reader) {
  PriceReader() = std::move(reader);
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

std::string Trimmed(std::string text) {
  TrimText(text);
  return text;
}

// The whole text has to be one number with a decimal point, whatever the locale: "12.5" passes,
// while "12,5" stops at the comma and fails. from_chars also takes "inf" and "nan", which the last
// test turns away.
bool ParseNumber(std::string text, double& v) {
  TrimText(text);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  return ec == std::errc() && p == end && std::isfinite(v);
}

// A date of the import: day.month.year with a two- or four-digit year.
PackedDate ParseImportDate(const std::string& text) {
  // The date order is a global setting that other date texts depend on, so it is switched only for
  // this one conversion and put back before returning.
  int saved = g_text_settings.date_order;
  g_text_settings.date_order = 1;
  PackedDate d = PackedDateFromText(text);
  g_text_settings.date_order = saved;
  return d;
}

// Splits at runs of blanks, so several blanks in a row produce no empty words.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) break;
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// Compares without regard to case and returns 0 for an unknown name, which Apply reports as a
// wrong line.
int TypeOfName(std::string name) {
  UpperText(name);
  for (int t = kTypeShare; t <= kTypeCurrency; ++t) {
    std::string n(SecurityTypeName(t));
    UpperText(n);
    if (n == name) return t;
  }
  return 0;
}

// A line of "DIV:": date, amount, kind and an optional rate. False when it is not one.
bool ParseAdjustment(const std::string& line, AdjustmentEntry& a) {
  std::vector<std::string> w = Words(line);
  if (w.size() < 3 || w.size() > 4) return false;
  a = AdjustmentEntry{};
  a.date = ParseImportDate(w[0]);
  double amount = 0, rate = 0;
  if (!a.date || !ParseNumber(w[1], amount) || std::fabs(amount) > 1e9) return false;
  if (w[2] == "exD" || w[2] == "EXD")
    a.flags = kAdjustDividend;
  else if (w[2] == "exB" || w[2] == "EXB")
    a.flags = kAdjustSubscription;
  else if (w[2] == "?")
    a.flags = 2;
  else
    return false;
  // The rate is kept in ten-thousandths and must fit 16 bits: 1.9558 becomes 19558, and 6.5535 is
  // the largest value with four decimals.
  if (w.size() == 4 && (!ParseNumber(w[3], rate) || rate <= 0 || std::lround(rate * 10000) > 65535))
    return false;
  SetAdjustmentAmount(a, amount);
  if (w.size() == 4) {
    SetAdjustmentRate(a, rate);
    SetAdjustmentAmount(a, amount);  // as the foreign amount
  }
  return true;
}

// In date order: past every entry that is later, or of the same date and another kind; one of
// the same date and kind is replaced. False when the list is full.
bool PlaceAdjustment(SecurityRecord& r, const AdjustmentEntry& a) {
  // The search runs from the end. With entries for 1 March exD and 1 May exD, a new 1 March exB
  // passes both and lands in front; a new 1 March exD passes only the May entry and replaces the
  // March one.
  std::size_t k = r.adjustments.size();
  while (k > 0) {
    const AdjustmentEntry& b = r.adjustments[k - 1];
    if (b.date == a.date && (b.flags & 7) == (a.flags & 7)) {
      r.adjustments[k - 1] = a;
      return true;
    }
    if (b.date > a.date || b.date == a.date)
      --k;
    else
      break;
  }
  // Tested only after the search, because replacing an entry doesn't lengthen the list and so
  // still works when it is full.
  if (r.adjustments.size() >= kMaxAdjustmentEntries) return false;
  r.adjustments.insert(r.adjustments.begin() + static_cast<std::ptrdiff_t>(k), a);
  return true;
}

// Carries the state of one ReadMasterData call. It holds references to the caller's objects and
// mustn't outlive that call. Record() searches by number each time; a reference obtained from it
// shouldn't be used once a security may have been added.
struct Reader {
  Database& db;
  Ui& ui;
  std::FILE* file;
  const MasterDataHooks& hooks;
  uint16_t number;  // of the security being read: its table index moves when one is added
  int learn_mode;   // LERNEN

  int Index() const { return TableIndexOfNumber(db, number); }
  SecurityRecord& Record() { return db.Record(Index()); }
  void LineError(const std::string& line) {
    // The report hook is optional, and the quoted line is cut to 55 characters.
    if (hooks.report) hooks.report("Fehler in Zeile \"" + line.substr(0, kShownLine) + "\"");
  }
  bool Aborted() const { return hooks.aborted && hooks.aborted(); }

  // The security an identifier names; an unknown one is created in the learning mode.
  uint16_t Referenced(std::string text, SecurityType type) {
    // Returns the number of the security rather than its table index, since indexes shift when
    // securities are added. The result is 0 when the text is empty or nothing was added, for
    // example because the user cancelled the prompt.
    TrimText(text);
    UpperText(text);
    if (text.empty()) return 0;
    IdentifierLookup l = FindIdentifier(db, text);
    if (l.found) return db.Record(l.owner).number;
    int created = AddSecurity(db, ui, text, learn_mode, type);
    return created ? db.Record(created).number : 0;
  }

  bool SetSectorByName(std::string name) {
    TrimText(name);
    if (name.empty()) return false;
    // Cut before the search, so that an overlong name finds the sector that was stored under its
    // shortened form.
    if (name.size() > kMaxSectorName) name.resize(kMaxSectorName);
    auto& sectors = db.catalogue.sectors;
    auto at = std::find(sectors.begin(), sectors.end(), name);
    int n = at != sectors.end() ? static_cast<int>(at - sectors.begin()) + 1 : 0;
    if (!n) n = InsertSector(db, name, 0);
    if (!n) return false;
    SecurityRecord& r = Record();
    r.sector = static_cast<uint8_t>(n);
    return true;
  }

  // DIV: up to n entry lines; a line with a key or an empty one ends them early (it is given
  // back in pending).
  void ReadAdjustments(long n, std::string& pending, bool& end_of_block) {
    std::string line;
    // The count covers lines read, not entries accepted, so a faulty line is reported and still
    // uses up one of the n.
    for (long k = 0; k < n; ++k) {
      if (Aborted() || !ReadTextLine(file, line, kMaxImportLine)) {
        end_of_block = true;
        return;
      }
      TrimText(line);
      if (line.empty()) {
        end_of_block = true;
        return;
      }
      // A first word ending in a colon is the next key. If "DIV: 3" is followed by two entries and
      // then "GPA: 1.5", the GPA line goes back through pending and isn't lost as a bad entry.
      std::string first = line.substr(0, line.find(' '));
      if (!first.empty() && first.back() == ':') {
        pending = line;
        return;
      }
      AdjustmentEntry a;
      if (!ParseAdjustment(line, a) || !PlaceAdjustment(Record(), a)) {
        LineError(line);
        continue;
      }
      Record().modified = true;
    }
  }

  // One line of the block; false when it does not fit the rules.
  bool Apply(const std::string& key, const std::string& rest, bool first_line, std::string& pending,
             bool& end_of_block) {
    SecurityRecord& r = Record();
    SecurityType type = r.type;
    bool option = type == kTypeOption, bond = type == kTypeBond;
    double v = 0;
    // TYP has to be the first line and may not appear again, because the checks below rely on the
    // type being settled.
    if (first_line != (key == "TYP:")) return false;
    if (key == "TYP:") {
      int t = TypeOfName(Trimmed(rest));
      if (!t) return false;
      if (t != type) {
        // a bond keeps its prices in percent: the factor moves with the type
        if (type == kTypeBond && r.price_factor >= 100) r.price_factor /= 100;
        // A share with factor 100 gets 10000 as a bond. A close of 12345 is then 1.2345, shown in
        // percent as 123.45, the same figure as before. A factor of 0 or above 100 is left alone.
        if (t == kTypeBond && r.price_factor && r.price_factor <= 100) r.price_factor *= 100;
        r.head_changed = true;
      }
      r.type = static_cast<SecurityType>(t);
      return true;
    }
    if (key == "BRANCHE:") return SetSectorByName(rest);
    if (key == "GPA:") {
      // Values beyond the range of a float are refused before the conversion, whose result would
      // otherwise be undefined.
      if (!ParseNumber(rest, v) || std::fabs(v) > 3e38) return false;
      r.eps = static_cast<float>(v);
      return true;
    }
    if (key == "DIV:") {
      long n = 0;
      // Sign, fraction and size are tested while the value is still a double, so the cast to a
      // whole number is exact.
      if (!ParseNumber(rest, v) || v < 0 || v != std::floor(v) || v > 65535) return false;
      n = static_cast<long>(v);
      ReadAdjustments(n, pending, end_of_block);
      return true;
    }
    if (key == "WÄHRUNG:"_cp || key == "KORRELATION:" || key == "BASISWERT:") {
      bool correlation = key == "KORRELATION:", base = key == "BASISWERT:";
      // These tests come before Referenced, so a line that doesn't suit the type is refused
      // without adding the security it names.
      if (correlation && option) return false;
      if (correlation && bond) return false;
      if (base && !option) return false;
      // The type passed on matters only if the security has to be added: a currency for WÄHRUNG,
      // otherwise a share.
      uint16_t ref = Referenced(rest, key == "WÄHRUNG:"_cp ? kTypeCurrency : kTypeShare);
      if (!ref) return false;
      SecurityRecord& now = Record();  // the table may have moved
      if (correlation)
        now.share.correlation = ref;
      else if (base)
        now.option.base = ref;
      else
        CurrencyField(now) = ref;
      return true;
    }
    if (key == "OPTART:" || key == "BASISPREIS:" || key == "BEZVERH-Z:" || key == "BEZVERH-N:" ||
        key == "LAUFZEIT:") {
      if (!option) return false;
      std::string value = Trimmed(rest);
      if (key == "OPTART:") {
        UpperText(value);
        if (value != "CALL" && value != "PUT") return false;
        r.option.put = value == "PUT";
        return true;
      }
      if (key == "LAUFZEIT:") {
        PackedDate d = ParseImportDate(value);
        if (!d) return false;
        r.option.expiry = d;
        return true;
      }
      if (!ParseNumber(value, v) || std::fabs(v) > 3e38) return false;
      (key == "BASISPREIS:"  ? r.option.strike
       : key == "BEZVERH-Z:" ? r.option.ratio_numerator
                             : r.option.ratio_denominator) = static_cast<float>(v);
      return true;
    }
    if (key == "ZINS:" || key == "ZINSTERMIN:" || key == "ZINSTERMINE:" || key == "FÄLLIG:"_cp) {
      if (!bond) return false;
      std::string value = Trimmed(rest);
      if (key == "ZINSTERMIN:" || key == "FÄLLIG:"_cp) {
        // The interest date is written without a year, so "00" completes it: "15.03." becomes
        // "15.03.00".
        PackedDate d = ParseImportDate(key == "ZINSTERMIN:" ? value + "00" : value);
        if (!d) return false;
        (key == "ZINSTERMIN:" ? r.bond.coupon_date : r.bond.maturity) = d;
        return true;
      }
      if (!ParseNumber(value, v)) return false;
      if (key == "ZINS:") {
        if (std::fabs(v) > 3e38) return false;
        r.bond.coupon = static_cast<float>(v);
      } else {
        // The field is one byte wide, so only whole numbers from 0 to 255 are accepted.
        if (v < 0 || v > 255 || v != std::floor(v)) return false;
        r.bond.coupons_per_year = static_cast<uint8_t>(v);
      }
      return true;
    }
    if (key == "KURSE:") {
      if (!ParseNumber(rest, v) || v < 0 || v != std::floor(v) || v > 1e6) return false;
      if (!PriceReader()) return false;
      // The installed reader continues in the same file behind the KURSE line and is told how many
      // lines to expect. Its count of prices taken isn't used here.
      PriceReader()(db, Index(), file, static_cast<int>(v));
      return true;
    }
    return false;
  }
};

}  // namespace

void ReadMasterData(Database& db, Ui& ui, std::FILE* file, int& i, int learn_mode,
                    const MasterDataHooks& hooks) {
  if (i < 1 || i > db.Count() || !file) return;
  // The number is noted once at the start and identifies the security for the whole block, even if
  // its index changes.
  Reader rd{db, ui, file, hooks, db.Record(i).number, learn_mode};
  if (hooks.show_name) hooks.show_name(db.Record(i).name);
  bool first = true, end_of_block = false;
  std::string line, pending;
  while (!end_of_block && !rd.Aborted()) {
    // A line that ReadAdjustments gave back is handled before another one is read from the file,
    // so the order of the file is kept.
    if (!pending.empty()) {
      line = std::exchange(pending, std::string());
    } else if (!ReadTextLine(file, line, kMaxImportLine)) {
      break;
    }
    TrimText(line);
    if (line.empty()) break;
    // Splits at the first blank: "gpa: 1.5" gives the key "GPA:" and the value "1.5". Only the key
    // is upper-cased here, so names in the value keep their spelling.
    std::size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    UpperText(key);
    if (rd.Index() == 0) break;  // cannot happen: securities are only added
    if (rd.Apply(key, rest, first, pending, end_of_block))
      rd.Record().modified = true;
    else
      rd.LineError(line);
    // Cleared even when the first line was refused. In a block that doesn't begin with TYP, that
    // line is reported, and a TYP line further down is refused too.
    first = false;
  }
  // Securities added on the way may have shifted the table, so the caller gets the current index.
  i = rd.Index();
}

}  // namespace zentar
