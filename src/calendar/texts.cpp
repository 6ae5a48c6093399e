/*
 * Turns packed dates into text and typed text into dates, beside small helpers for numbers, case,
 * quotes and time. ParseDateOf finds the separator, cuts three fields, converts them, settles
 * their order and reduces the year to years since 1950 before it checks the day. ParseDate hands
 * that result on as fields, PackedDateFromText as a packed date with 0 for failure. The shared
 * g_text_settings steers both the printed width and the order in which fields are read.
 */
#include "calendar/texts.h"

#include <cstdio>
#include <cstdlib>

#include "platform/cp437.h"

namespace zentar {

TextSettings g_text_settings;

void ResetTextSettings() {
  g_text_settings = TextSettings{};
}

std::string DateText(PackedDate p) {
  int width = g_text_settings.date_width == 10 ? 10 : 8;
  if (p == 0) return std::string(static_cast<std::size_t>(width - 1), ' ');
  CalendarDate c = UnpackDate(p);
  int year = c.year + 1900;
  if (width != 10) {
    year = c.year;
    if (year >= 100) year -= 100;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%0*d", c.day % 100, c.month % 100, width == 10 ? 4 : 2,
                year);
  return buf;
}

void TrimText(std::string& text) {
  std::size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) {
    text.clear();
    return;
  }
  // The end goes first, which keeps b a valid position for the second erase.
  text.erase(text.find_last_not_of(' ') + 1);  // in place: most texts have nothing to trim
  text.erase(0, b);
}

bool PlainDecimal(std::string_view text, double& value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  uint64_t mantissa = 0;
  int digits = 0, decimals = -1;
  for (char ch : text) {
    if (ch == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (ch < '0' || ch > '9' || ++digits > 15) return false;
    mantissa = mantissa * 10 + static_cast<uint64_t>(ch - '0');
    if (decimals >= 0) ++decimals;
  }
  if (digits == 0) return false;
  value = static_cast<double>(mantissa) / kPowers[decimals < 0 ? 0 : decimals];
  return true;
}

namespace {

// Takes the next field: up to the separator, or two characters without one.
std::string_view TakeField(std::string_view& text, char sep) {
  std::string_view field;
  if (sep) {
    std::size_t p = text.find(sep);
    if (p == std::string_view::npos) {
      field = text;
      text = {};
    } else {
      field = text.substr(0, p);
      text.remove_prefix(p + 1);
    }
  } else {
    field = text.substr(0, 2);
    text.remove_prefix(field.size());
  }
  return field;
}

// Digits between blanks, at most nine of them.
bool ToInt(std::string_view s, int& v) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return false;
  s = s.substr(b, s.find_last_not_of(' ') + 1 - b);
  if (s.size() > 9) return false;
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');  // nine digits fit
  }
  v = value;
  return true;
}

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

namespace {

ParsedDate ParseDateOf(std::string_view text) {
  bool dot = false, dash = false, slash = false;  // the separator: the first of these the text has
  for (char ch : text) {
    dot |= ch == '.';
    dash |= ch == '-';
    slash |= ch == '/';
  }
  char sep = dot ? '.' : dash ? '-' : slash ? '/' : 0;
  std::string_view f1 = TakeField(text, sep);
  std::string_view f2 = TakeField(text, sep);
  std::string_view f3 = text;
  int a, b, c;
  ParsedDate r;
  if (!ToInt(f1, a) || !ToInt(f2, b) || !ToInt(f3, c)) return r;
  int day, month, year;
  // A first field of 50 or more cannot be a day or a month, so when the third could be a day the
  // text is read year first, as in 99-12-31.
  int order = (a >= 50 && c < 32) ? 3 : g_text_settings.date_order;
  switch (order) {
    case 2:
      month = a, day = b, year = c;
      break;
    case 3:
      year = a, month = b, day = c;
      break;
    default:
      day = a, month = b, year = c;
      break;
  }
  // 2003 and 03 both become 53, and 99 becomes 49.
  if (year >= 1950)
    year -= 1950;
  else if (year < 50)
    year += 50;
  else if (year < 100)
    year -= 50;
  r.day = day;
  r.month = month;
  r.year = year;
  // 1952 is 2 and 2000 is 50, both 2 modulo 4; the years up to 2077 hold no century year that
  // skips its leap day.
  bool leap = year % 4 == 2;
  // The month is tested before it indexes kMonthDays, and a year below 128 fits the seven bits of
  // a packed date.
  r.valid = year < 128 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
            (day <= kMonthDays[month - 1] || (month == 2 && day == 29 && leap));
  return r;
}

}  // namespace

ParsedDate ParseDate(std::string& text) {
  ParsedDate r = ParseDateOf(text);
  text.clear();
  return r;
}

PackedDate PackedDateFromText(std::string_view text) {
  ParsedDate d = ParseDateOf(text.substr(0, 80));
  if (!d.valid) return 0;
  // The year already counts from 1950, whereas PackDate expects a full year and subtracts 1950
  // itself. 15.3.1999 packs to 49 * 512 + 3 * 32 + 15 = 25199.
  return static_cast<PackedDate>(d.year * 512 + d.month * 32 + d.day);
}

std::string IntegerText(int value) {
  return std::to_string(value);
}

void UpperText(std::string& text) {
  for (char& c : text) {
    // Unsigned, because bytes from 0x80 up may be negative as plain char and would then miss the
    // second test.
    auto u = static_cast<uint8_t>(c);
    if (u >= 'a' && u <= 'z')
      c = static_cast<char>(u - 32);
    else if (u >= 0x80)
      c = static_cast<char>(UpperCp437(u));
  }
}

void StripQuotes(std::string& text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front())
    text = text.substr(1, text.size() - 2);
}

int32_t Centiseconds(Clock& clock) {
  DateTime t = clock.Now();
  // Starts again from 0 at midnight, so a difference taken across it can be negative.
  return t.hour * 360000 + t.minute * 6000 + t.second * 100 + t.hundredths;
}

void WaitMs(Clock& clock, int ms) {
  if (ms > 0) clock.SleepMs(ms);
}

}  // namespace zentar
