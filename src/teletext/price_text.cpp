#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/texts.h"
#include "db/identifiers.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/safe_file.h"
#include "platform/signals.h"
#include "prices/price_files.h"
#include "teletext/price_capture.h"

namespace zentar {

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr std::string_view kDumpMark = "@@@@@";
// A line that repeats the identifier of the line before.
constexpr std::string_view kDitto[] = {"DGL.", "DERGL."};

// The layout of one reading, with the numbers of dates and prices a line has.
struct Layout : PriceLayout {
  // How many dates and numbers have to be gathered. With a single pair this is also the position
  // of the wanted one: kurs 3 gathers three numbers, and Prices uses the third.
  int date_slots = 1, price_slots = 1;
};

Layout LayoutOf(const PriceLayout& p) {
  Layout l;
  static_cast<PriceLayout&>(l) = p;
  l.xline = std::max(p.xline, 1);
  return l;
}

}  // namespace

void SetFormatFromPageFile(PriceLayout& l, const PageFormat& f) {
  l.datum = f.datum ? f.datum : 1;
  l.kurs = f.kurs;
  l.bezsp1 = f.bezsp1;
  l.bezsp2 = f.bezsp2;
  l.spalte = f.spalte;
  l.sp_alt = f.sp_alt;
  l.datanz = f.datanz;
  l.xline = f.xline;
  l.datzl = f.datzl;
  l.vortag = f.vortag != 0;
  l.krsmrk = f.krsmrk;
  l.spaces = f.spaces;
  l.aktdat = f.aktdat;
}

namespace {

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

DayNumber PreviousTradingDay(DayNumber d) {
  // Steps back before testing, so the result lies before d even if d is a trading day itself.
  do --d;
  while (!IsTradingDay(d));
  return d;
}

std::string Capitals(std::string s) {
  return IdentifierCapitals(std::move(s));
}

// A number from position pos (the next digit on): its text as read, its value, and the columns
// it covers. False at the end of the line.
struct Number {
  std::string digits;  // as read: "." the decimal point, thousands gaps gone
  double value = 0;
  std::size_t first = 0, last = 0;  // 0-based columns
  bool letter_follows = false;      // "1E20", "31,1g": counted, but no price
};

bool IsLetter(uint8_t ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == 0x84 || ch == 0x94 ||
         ch == 0x81 || ch == 0x8E || ch == 0x99 || ch == 0x9A || ch == 0xE1;
}

// The value of a number's text that PlainDecimal does not read; 0 when it is none.
double StrtodValue(const std::string& digits) {
  char* end = nullptr;
  double v = std::strtod(digits.c_str(), &end);
  return (end && *end == '\0' && std::isfinite(v)) ? v : 0;
}

// The plain number most lines have, from pos (a digit) on: digits with at most one point or
// comma that is no thousands mark, followed by nothing that could continue it. Its end and
// its digits (with "." as the point); false when the number needs the full rules.
bool PlainNumber(const std::string& line, std::size_t pos, std::size_t& end, std::string& digits) {
  const std::size_t size = line.size();
  std::size_t q = pos;
  while (q < size && IsDigit(line[q])) ++q;
  auto continues = [&](std::size_t at, bool point) {
    if (at >= size) return false;
    char ch = line[at];
    return ch == '.' || ch == ',' || (!point && (ch == ' ' || ch == '/'));
  };
  if (q < size && (line[q] == '.' || line[q] == ',')) {
    std::size_t r = q + 1;  // a thousands mark ("1.234,5") ends in a comma: full rules
    while (r < size && IsDigit(line[r])) ++r;
    if (continues(r, true)) return false;
    digits.assign(line, pos, r - pos);
    digits[q - pos] = '.';
    end = r;
    return true;
  }
  if (continues(q, false)) return false;
  digits.assign(line, pos, q - pos);
  end = q;
  return true;
}

bool NextNumber(const std::string& line, std::size_t& pos, const Layout& l, Number& n) {
  while (pos < line.size() && !IsDigit(line[pos])) ++pos;
  if (pos >= line.size()) return false;
  n.value = 0;
  n.first = pos;
  n.letter_follows = false;
  std::string& digits = n.digits;  // "." as the decimal point, blanks where the number had them
  digits.clear();
  std::size_t p = pos;
  if (PlainNumber(line, pos, p, digits)) {
    n.last = p - 1;
    n.letter_follows = p < line.size() && IsLetter(static_cast<uint8_t>(line[p]));
    pos = p;
    if (!PlainDecimal(digits, n.value)) n.value = StrtodValue(digits);
    return true;
  }
  bool point = false;
  int blanks = 0;
  bool fraction = false;
  while (p < line.size()) {
    char ch = line[p];
    if (IsDigit(ch)) {
      digits += ch;
    } else if (ch == '.' || ch == ',') {
      bool thousands = p + 4 < line.size() && IsDigit(line[p + 1]) && IsDigit(line[p + 2]) &&
                       IsDigit(line[p + 3]) && line[p + 4] == ',';
      if (thousands) {
        digits += ' ';
      } else {
        if (point) break;
        point = true;
        digits += '.';
      }
    } else if (ch == ' ' && !point && blanks < l.spaces && p + 1 < line.size() &&
               (IsDigit(line[p + 1]) || (l.frac && line[p + 1] != ' '))) {
      ++blanks;
      digits += ' ';
    } else if (ch == '/' && l.frac && !point && p + 1 < line.size() && IsDigit(line[p + 1])) {
      digits += '/';
      ++p;
      while (p < line.size() && IsDigit(line[p])) digits += line[p++];
      fraction = true;
      break;
    } else {
      break;
    }
    ++p;
  }
  n.last = p - 1;
  n.letter_follows = p < line.size() && IsLetter(static_cast<uint8_t>(line[p]));
  pos = p;
  if (fraction) {
    double v = 0;
    if (ParseFraction(digits, v)) n.value = v;
    if (v > 0) digits = std::to_string(v);
    return true;
  }
  // a trailing blank goes; a single blank three digits before the end or the decimal point
  // is a thousands gap; any other blank leaves a text that is no number
  while (!digits.empty() && digits.back() == ' ') digits.pop_back();
  std::size_t dot = std::string::npos, blank = std::string::npos, last_blank = std::string::npos;
  for (std::size_t k = 0; k < digits.size(); ++k) {  // the first point, the first and last blank
    if (digits[k] == '.' && dot == std::string::npos) dot = k;
    if (digits[k] == ' ') {
      if (blank == std::string::npos) blank = k;
      last_blank = k;
    }
  }
  std::size_t whole_end = dot == std::string::npos ? digits.size() : dot;
  if (blank != std::string::npos && blank == last_blank && blank + 4 == whole_end)
    digits.erase(blank, 1);
  if (!PlainDecimal(digits, n.value)) n.value = StrtodValue(digits);
  return true;
}

class Reader {
 public:
  // Both arguments are kept as references and must outlive the Reader.
  Reader(PriceCapture& c, const Layout& l) : c_(c), l_(l) {}

  // One file: its dates, then its lines. False when it could not be opened.
  bool File(const std::string& path, const std::string& name) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    ++c_.files_read;
    dates_.assign(static_cast<std::size_t>(l_.date_slots), 0);
    TextLineReader f(file);
    if (DetermineDates(f, name)) ReadLines(f);
    std::fclose(file);
    return true;
  }

 private:
  const PriceTextSettings& settings() const { return c_.settings; }
  bool OnePair() const { return c_.pairs == 1; }
  int CountingSlot() const { return std::max(l_.datum, 1); }

  // ScanDates fills the slots from the front, so a date in the last one a pair needs means that
  // those before it are filled as well.
  PackedDate& LastPairDate() { return dates_[static_cast<std::size_t>(c_.pairs - 1)]; }

  // A date found in the file, or none when it is too late (or, on a teletext page, too old).
  bool Acceptable(PackedDate d) const {
    if (!d) return false;
    DayNumber n = DayNumberFromPackedDate(d);
    // Tomorrow's date is still accepted. On a teletext page the date may be up to five days old.
    if (n > Today + 1) return false;
    if (c_.teletext && n < Today - 5) return false;
    return true;
  }

  // A candidate without a year: the year of the reading, or the one before for a day that
  // has not come yet this year.
  PackedDate WithYear(const std::string& candidate, const std::string& name, bool counts,
                      bool& discard) {
    std::string text = candidate + c_.year_text;
    PackedDate d = PackedDateFromText(text);
    if (d && !c_.user_year) {
      CalendarDate u = UnpackDate(d), t = UnpackDate(TodayPacked);
      if (u.year == t.year && (u.month > t.month || (u.month == t.month && u.day > t.day))) {
        char y[4];
        std::snprintf(y, sizeof y, "%02d", (t.year - 1) % 100);
        d = PackedDateFromText(candidate + y);
      }
    }
    if (d && settings().warne && (!OnePair() || counts)) {
      c_.Report("\r\nDatum ohne Jahreszahl in " + name + " gefunden. Jahr: " + c_.year_text, 3);
      if (c_.Interactive() && c_.hooks.edit_year) {
        std::string year = c_.year_text;
        if (!c_.hooks.edit_year(year)) {
          discard = true;
          return 0;
        }
        if (year != c_.year_text && year.size() == 2 && IsDigit(year[0]) && IsDigit(year[1])) {
          c_.year_text = year;
          c_.user_year = true;
          d = PackedDateFromText(candidate + year);
        }
      }
    }
    return d;
  }

  void ScanDates(TextLineReader& f, const std::string& name) {
    int found = 0, lines = 0;
    std::string line;
    while (found < l_.date_slots && (l_.datzl == 0 || lines < l_.datzl) && f.Next(line, kMaxLine)) {
      ++lines;
      if (line == kDumpMark) break;
      std::size_t col = 0;
      while (col < line.size() && found < l_.date_slots) {
        while (col < line.size() && !IsDigit(line[col])) ++col;
        if (col >= line.size()) break;
        std::string text = line.substr(col, 12);
        std::string candidate;
        std::size_t blank = text.find(' ');
        if (blank != std::string::npos) {
          candidate = text.substr(0, blank);
          col += blank + 1;
        } else {
          candidate = text;
          col += 2;
        }
        if (candidate.size() <= 5 && candidate.back() != '.') candidate += '.';
        PackedDate d = 0;
        bool discard = false;
        if (candidate.size() <= 6 && candidate.back() == '.')
          d = WithYear(candidate, name, found + 1 == CountingSlot(), discard);
        else
          d = PackedDateFromText(candidate);
        if (discard || !Acceptable(d)) continue;
        dates_[static_cast<std::size_t>(found++)] = d;
      }
    }
  }

  bool DetermineDates(TextLineReader& f, const std::string& name) {
    bool from_name = (c_.line_format || (l_.datanz == 0 && l_.datum == 0)) && !l_.fildat;
    if (from_name) {
      std::string stem = name;
      std::size_t dot = stem.find('.');
      if (dot != std::string::npos) stem.erase(dot, 1);
      std::string digits;
      for (char ch : stem)
        if (IsDigit(ch)) digits += ch;
      PackedDate d = PackedDateFromText(digits);
      if (d && DayNumberFromPackedDate(d) <= Today + 1) dates_[0] = d;
    } else if (l_.aktdat) {
      DayNumber d = LastTradingDay;
      for (int k = 1; k < l_.aktdat; ++k) d = PreviousTradingDay(d);
      for (auto& slot : dates_) {
        slot = PackedDateFromDayNumber(d);
        d = PreviousTradingDay(d);
      }
    } else {
      ScanDates(f, name);
    }
    if (OnePair() && !c_.line_format)
      dates_[0] = dates_[static_cast<std::size_t>(std::min(CountingSlot(), l_.date_slots) - 1)];

    bool rejected = false;
    for (PackedDate& d : dates_) {
      if (!d || IsTradingDay(DayNumberFromPackedDate(d)) || rejected) continue;
      c_.Report("\r\n" + DateText(d) + std::string(" ist kein Börsentag!"_cp), 5);
      if (!c_.Interactive() || !c_.switches->On(6)) continue;
      if (c_.hooks.beep) c_.hooks.beep();
      int unused = 0;
      if (c_.hooks.warning_menu(6, false, {}, unused) == WarningChoice::kAbort) {
        c_.aborted = true;
        return false;
      }
      if (!c_.switches->On(6)) continue;
      if (!c_.hooks.ask("Datei trotzdem einlesen?", false) || !c_.hooks.edit_date ||
          !c_.hooks.edit_date(d))
        rejected = true;
    }
    bool name_dates = c_.line_format && !l_.fildat;
    if ((!LastPairDate() || rejected) && !name_dates) {
      c_.date_failed = true;
      if ((c_.switches->On(1) && settings().warnf) || !c_.Interactive()) {
        int found = static_cast<int>(
            std::count_if(dates_.begin(), dates_.end(), [](PackedDate d) { return d != 0; }));
        if (found == 0 || rejected)
          c_.Report(
              std::string("\r\nKein gültiges Datum in Eingabedatei "_cp) + name + " gefunden.", 5);
        else
          c_.Report("\r\nNur " + std::to_string(found) + " Daten gefunden in " + name, 5);
        if (c_.Interactive() && !rejected) {
          if (c_.hooks.beep) c_.hooks.beep();
          int unused = 0;
          if (c_.hooks.warning_menu(1, false, {}, unused) == WarningChoice::kAbort)
            c_.aborted = true;
        }
      }
      return false;
    }
    if (l_.vortag && !l_.aktdat && LastPairDate())
      LastPairDate() =
          PackedDateFromDayNumber(PreviousTradingDay(DayNumberFromPackedDate(LastPairDate())));
    if (LastPairDate())
      c_.Report("\r\nEinlesen der Datei " + name + " mit Kursen vom " + DateText(LastPairDate()),
                1);
    return true;
  }

  void FormatProblem(int category, const std::string& text) {
    c_.Report(text, category);
    if (c_.Interactive() && settings().warnd && c_.switches->On(2)) {
      if (c_.hooks.beep) c_.hooks.beep();
      int unused = 0;
      if (c_.hooks.warning_menu(2, false, {}, unused) == WarningChoice::kAbort) c_.aborted = true;
    }
  }

  // The security of an identifier; 0 when none. ditto: a "DGL." line.
  int LookUp(const std::string& id, const std::string& line, bool ditto) {
    IdentifierLookup found = FindIdentifier(*c_.db, id, lookup_hint_);
    int security = found.found ? found.owner : 0;
    std::string_view used = id;
    if (!security) {
      std::string_view alternative = id;
      if (!alternative.empty() && (alternative.back() == '.' || alternative.back() == ':'))
        alternative.remove_suffix(1);
      IdentifierLookup alt = FindIdentifier(*c_.db, alternative);
      if (alt.found) {
        security = alt.owner;
        used = alternative;
        c_.last_identifier = alternative;
      }
    }
    if (!security) security = ByCapitals(id);
    if (!security) security = HandleUnknownIdentifier(c_, id, line);
    if (security && !ditto) c_.last_identifier = used;
    return security;
  }

  // A security whose identifier has other letters in lower case ("Porsche AG"): found when it
  // is the only one whose identifier in capitals is id. The table is made at the first need.
  int ByCapitals(const std::string& id) {
    if (!capitals_made_) {
      capitals_made_ = true;
      const IdentifierTable& t = c_.db->catalogue.identifiers;
      for (uint32_t pos : t.index) {
        int owner = t.Owner(pos);
        std::string text(t.Text(pos));
        std::string caps = Capitals(text);
        if (!owner || caps == text) continue;  // a text in capitals is found as it stands
        auto [at, added] = capitals_.emplace(caps, owner);
        if (!added && at->second != owner) at->second = 0;  // two securities: neither
      }
    }
    auto at = capitals_.find(id);
    return at == capitals_.end() ? 0 : at->second;
  }

  void LineWithFormat(const std::string& line) {
    const PriceFileFormat& f = settings().format;
    ParsedPriceLine p = ParsePriceLine(line, f.date_fields, f);
    char error = p.error;
    if (!error && p.symbol.empty()) error = 'S';
    if (!error && p.close == 0) error = 'C';
    if (p.date) dates_[0] = p.date;
    if (!error && !dates_[0]) error = 'D';
    if (error) {
      FormatProblem(4, "\r\nFormatfehler (" + std::string(1, error) + "): \r\n" + line);
      return;
    }
    std::string id = Capitals(p.symbol);
    int security = LookUp(id, line, false);
    if (!security) return;
    FoundPrice found;
    found.security = security;
    found.date = dates_[0];
    found.price = p.close;
    found.number_text = std::to_string(p.close);
    found.identifier = id;
    found.line = line;
    found.extended = true;
    found.open = p.open;
    found.high = p.high;
    found.low = p.low;
    found.volume = p.volume;
    StorePrice(c_, found);
  }

  void ReadLines(TextLineReader& f) {
    std::string line, id;
    while (!c_.aborted && f.Next(line, kMaxLine)) {
      if (line == kDumpMark) break;
      std::replace(line.begin(), line.end(), '\t', ' ');
      if (c_.line_format) {
        LineWithFormat(line);
        continue;
      }
      std::size_t id_end = 0;
      CutLineIdentifier(line, l_.bezsp1, l_.bezsp2, id_end, id);
      bool ditto = false;
      for (std::string_view abbreviation : kDitto) {
        if (!id.empty() && id[0] == 'D' && id.starts_with(abbreviation)) {
          std::string rest = id.substr(abbreviation.size());
          if (!rest.empty() && rest[0] != ' ') rest = " " + rest;
          id = c_.last_identifier + rest;
          TrimText(id);
          ditto = true;
          break;
        }
      }
      if (id.empty()) continue;
      int security = LookUp(id, line, ditto);
      if (c_.aborted || !security) continue;
      Prices(f, line, id_end, id, security);
    }
  }

  void Prices(TextLineReader& f, const std::string& first_line, std::size_t id_end,
              const std::string& id, int security) {
    std::vector<Number>& slots = slots_;  // kept between lines: no allocation a line
    std::size_t used = 0;                 // the numbers taken of this line
    bool from_start =
        l_.bezsp1 > 7 && (l_.spalte <= l_.bezsp1 || (l_.sp_alt && l_.sp_alt <= l_.bezsp1));
    std::string next;  // a continuation line, once one is read
    const std::string* current = &first_line;
    std::size_t pos = from_start ? 0 : id_end;
    int lines_used = 1;
    bool continuation = true;
    for (;;) {
      while (static_cast<int>(used) < l_.price_slots) {
        if (l_.krsmrk) {
          std::size_t mark = current->find(static_cast<char>(l_.krsmrk), pos);
          if (mark == std::string::npos) {
            pos = current->size();
            break;
          }
          continuation = false;
          pos = mark + 1;
        }
        if (used == slots.size()) slots.emplace_back();
        Number& n = slots[used];
        if (!NextNumber(*current, pos, l_, n)) break;
        if (l_.spalte && OnePair() && !l_.krsmrk) {
          auto covers = [&](int col) {
            return col >= 1 && n.first + 1 <= static_cast<std::size_t>(col) &&
                   static_cast<std::size_t>(col) <= n.last + 1;
          };
          if (!covers(l_.spalte) && !(l_.sp_alt && covers(l_.sp_alt))) continue;
        }
        ++used;
      }
      if (static_cast<int>(used) >= l_.price_slots || !continuation || lines_used >= l_.xline)
        break;
      if (!f.Next(next, kMaxLine) || next == kDumpMark) break;
      std::replace(next.begin(), next.end(), '\t', ' ');
      current = &next;
      pos = 0;
      ++lines_used;
    }
    if (static_cast<int>(used) < l_.price_slots) {
      if (used == 0)
        FormatProblem(
            2, std::string("\r\nKein gültiger Kurs in folgender Zeile:\r\n"_cp) + first_line);
      else
        FormatProblem(4, "\r\nKurse gefunden zu " + id + ": " + std::to_string(used) +
                             " Kurse verlangt: " + std::to_string(l_.price_slots) + "\r\n" +
                             first_line);
      return;
    }
    for (int pair = 0; pair < c_.pairs && !c_.aborted; ++pair) {
      const Number& n = OnePair() ? slots[static_cast<std::size_t>(std::max(l_.kurs, 1) - 1)]
                                  : slots[static_cast<std::size_t>(pair)];
      if (n.letter_follows) {
        // a number run into letters is no price: the letters may be an exponent or a unit
        FormatProblem(
            2, std::string("\r\nKein gültiger Kurs in folgender Zeile:\r\n"_cp) + first_line);
        continue;
      }
      FoundPrice& found = found_;  // its texts' room is used again
      found.security = security;
      found.date = dates_[static_cast<std::size_t>(pair)];
      found.price = n.value;
      found.number_text = n.digits;
      found.identifier = id;
      found.line = first_line;
      if (found.date) StorePrice(c_, found);
    }
  }

  PriceCapture& c_;
  const Layout& l_;
  std::vector<PackedDate> dates_;
  std::size_t lookup_hint_ = 0;  // where the last identifier was found in the index
  std::vector<Number> slots_;    // the numbers of the line being read
  FoundPrice found_;             // a price of such a line
  bool capitals_made_ = false;
  std::unordered_map<std::string, int> capitals_;  // identifiers not in capitals, by capitals
};

// A plausible name for a new security: a securities number of 6 digits, or only blanks,
// digits, capitals, German letters and the characters of ALLOW.
bool Plausible(const std::string& id, const std::string& allow) {
  if (id.empty()) return false;
  if (IsDigit(id[0])) return id.size() == 6;
  for (char ch : id) {
    auto u = static_cast<uint8_t>(ch);
    bool ok = ch == ' ' || IsDigit(ch) || (ch >= 'A' && ch <= 'Z') || u == 0x8E || u == 0x99 ||
              u == 0x9A || u == 0xE1 || allow.find(ch) != std::string::npos;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int HandleUnknownIdentifier(PriceCapture& c, const std::string& identifier,
                            const std::string& line) {
  const PriceTextSettings& s = c.settings;
  if (!c.switches->On(4) || (s.warna == 0 && s.lernen == 0)) return 0;
  c.Report("\r\nKeine Aktie in folgender Zeile gefunden: \r\n" + line, 3);
  if (identifier.empty()) return 0;
  if (s.smart && !Plausible(identifier, s.format.allow)) {
    c.Report("\r\nZeile ignoriert", 2);
    return 0;
  }
  c.Report("\r\nVorschlag: " + identifier, 2);
  if (!c.Interactive()) return 0;
  int security = 0;
  if (s.lernen != 0) {
    static constexpr SecurityType kTypes[] = {kTypeShare, kTypeShare, kTypeOption, kTypeBond,
                                              kTypeCurrency};
    SecurityType type = kTypes[std::min<int>(s.lrntyp, 4)];
    security =
        AddSecurityWithCode(*c.db, identifier, identifier, s.lernen, [type] { return type; });
    if (security) {
      c.Report("\r\nAktie neu in Datenbank aufgenommen", 2);
      return security;
    }
  }
  if (c.hooks.beep) c.hooks.beep();
  WarningChoice choice = c.hooks.warning_menu(4, false, identifier, security);
  if (choice == WarningChoice::kAbort) c.aborted = true;
  return choice == WarningChoice::kLearnt ? security : 0;
}

namespace {

// The program's own files (data, index, log, help, settings, task and info files) by device
// and inode, found once for a reading: a price file of the same name is one of them.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

std::vector<FileId> ProgramFileIds(const std::vector<std::string>& configured) {
  std::vector<std::string> names = configured;
  for (const char* fixed : {"ZENTAR.DAT", "ZENTAR.IDX", "ZENTAR.LOG", "ZENTAR.HLP", "ZENTAR.CFG",
                            "ZENTASK.001", "VTINFO.TXT", "WPINFO.TXT"})
    names.emplace_back(fixed);
  std::vector<FileId> ids;
  for (const std::string& own : names) {
    struct stat st;
    if (!own.empty() && stat(ResolveDosPath(own).c_str(), &st) == 0)
      ids.push_back({st.st_dev, st.st_ino});
  }
  return ids;
}

// Whether the file is one of the program's own: its database and journal, settings, help, log,
// task, information and depot files, or a temporary file of a write in progress. A mask such as
// "*.*" never makes a reading run read them (the log would grow with complaints about itself).
bool IsProgramFile(const std::string& dir, const std::string& name,
                   const std::vector<FileId>& own) {
  std::string upper = name;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  auto ends = [&](std::string_view tail) {
    return upper.size() >= tail.size() &&
           upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (upper.find('$') != std::string::npos || ends(".DPT") || ends(".LOG") || ends(".HLP") ||
      ends(".CFG") || ends(".PKT") || ends(".MSG") || ends(".JNL"))
    return true;
  std::size_t dot = upper.find('.'), last = upper.rfind('.');
  if (IsTemporaryName(name) || (dot != last && upper.size() - last == 7))
    return true;  // "06-05-08.KRS.~b0Z6x" (or of older versions "06-05-08.KRS.b0Z6xG"): a
                  // file being written under a temporary name
  struct stat st;
  if (stat((dir + "/" + name).c_str(), &st) != 0) return false;
  return std::find(own.begin(), own.end(), FileId{st.st_dev, st.st_ino}) != own.end();
}

// A file that holds bytes no price file has (NUL, or mostly control bytes) in its first 4 KB.
bool LooksBinary(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char buf[4096];
  std::size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  std::size_t controls = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (buf[k] == 0) return true;
    if (buf[k] < 0x20 && buf[k] != '\r' && buf[k] != '\n' && buf[k] != '\t' && buf[k] != 0x0C &&
        buf[k] != 0x1A)
      ++controls;
  }
  return controls * 10 > n;
}

// A mask that names its directory ("C:\KURSE\*.TXT", "inp/*.KRS", "A:*.KRS") is split into
// that directory, found as a DOS path (in any case), and the mask of the names in it; a plain
// mask and dir are left alone.
void SplitMaskDirectory(std::string& mask, std::string& dir) {
  std::size_t cut = mask.find_last_of("/\\");
  if (cut == std::string::npos && mask.size() >= 2 && mask[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(mask[0])))
    cut = 1;
  if (cut == std::string::npos) return;
  // with its separator "/" stays the root; a drive alone ("A:") is the current directory
  dir = ResolveDosPath(mask.substr(0, cut + 1));
  if (dir.empty()) dir = ".";
  mask.erase(0, cut + 1);
}

}  // namespace

bool ReadPriceText(PriceCapture& c, std::string name) {
  const PriceTextSettings& settings = c.settings;
  std::string dir = settings.input_path.empty() ? "." : settings.input_path;
  std::vector<std::string> files;
  bool asked = name.empty();
  std::string mask = asked ? settings.format.mask : name;
  // a mask given with its directory is read from there; the one asked for always from INPUT,
  // which the question names
  if (!asked) SplitMaskDirectory(mask, dir);
  for (;;) {
    if (asked && (!c.hooks.ask_file_name || !c.hooks.ask_file_name(mask, settings.input_path)))
      return true;
    if (c.teletext && !asked)
      files = FileExists(dir + "/" + mask) ? std::vector<std::string>{mask} : FindFiles(dir, mask);
    else
      files = FindFiles(dir, mask);
    if (!c.teletext)
      std::erase_if(files, [&, own = ProgramFileIds(settings.program_files)](const std::string& f) {
        return IsProgramFile(dir, f, own);
      });
    if (!files.empty()) {
      c.files_found += static_cast<int>(files.size());
      break;
    }
    if (!c.Interactive())
      c.Report("\r\nKeine Dateien gefunden", 5);
    else if (c.hooks.error)
      c.hooks.error("Keine Dateien gefunden");
    if (!asked) return true;
  }
  Layout l = LayoutOf(settings.layout);
  if (asked && l.spalte != 0) l.kurs = 0;  // a file asked for: its price by column alone
  c.line_format = !c.teletext && settings.format.date_fields != "SC";
  if (c.line_format) {
    c.pairs = 1;
  } else if (l.datanz <= 1) {
    c.pairs = 1;
    l.date_slots = std::max(l.datum, 1);
    l.price_slots = std::max(l.kurs, 1);
  } else {
    c.pairs = l.datanz;
    l.date_slots = l.price_slots = l.datanz;
  }
  c.last_identifier.clear();
  char year[4];
  std::snprintf(year, sizeof year, "%02d", UnpackDate(TodayPacked).year % 100);
  c.year_text = year;
  c.user_year = false;
  c.date_failed = false;
  DateOrderScope order(settings.format.date_order);
  Reader reader(c, l);
  for (std::size_t k = 0; k < files.size() && !c.aborted; ++k) {
    if (!c.Interactive() && PendingTerminateSignal()) {
      // asked to end (a time-out, a shutdown): what was read so far is stored below
      c.Report("\r\nAbbruch durch Signal " + std::to_string(PendingTerminateSignal()) +
                   " vor Datei " + files[k],
               5);
      c.aborted = true;
      break;
    }
    c.files_left = static_cast<int>(files.size() - k);
    if (c.hooks.progress) c.hooks.progress(files[k], c.files_left - 1);
    if (!c.teletext && LooksBinary(dir + "/" + files[k])) {
      c.Report(std::string("\r\nKeine Kursdatei (Binärdaten), übersprungen: "_cp) + files[k], 5);
      continue;
    }
    if (!reader.File(dir + "/" + files[k], files[k])) {
      c.Report("\r\nKursdatei kann nicht gelesen werden: " + files[k], 5);
      continue;
    }
    if (!c.aborted && c.Interactive() && c.hooks.escape_typed && c.hooks.escape_typed() &&
        c.hooks.ask("Einlesen der Kurse abbrechen?", true))
      c.aborted = true;
  }
  BoundLoadedSeries(*c.db, 0);  // every changed series in one grouped commit
  return !c.aborted;
}

}  // namespace zentar
