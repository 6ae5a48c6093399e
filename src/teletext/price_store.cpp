/*
 * Takes a price found in a text through the plausibility checks into its security's close series,
 * or drops it, in most cases with a message. StorePrice leads the way: it has an unreadable number
 * retyped, scales the price to the series, finds its place by date, has it compared with its
 * neighbours and only then stores it and looks for a new high or low. Prices travel in display
 * units (a bond's in percent), while the series holds 16-bit integers scaled by the security's
 * price factor. The database and the switches must be set even in a batch run; missing hooks only
 * mean that nothing is asked.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "calendar/texts.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "teletext/price_capture.h"

namespace zentar {

namespace {

std::string ThreeDecimals(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.3f", v);
  return t;
}

// A stored integer in display units (a bond's in percent).
double Display(const SecurityRecord& r, double stored, uint16_t factor) {
  // Factor 0 means no scale yet and gives 0 instead of a division by zero. A bond stored as 9850
  // with factor 10000 gives 0.985, shown as 98.5.
  double v = factor ? stored / factor : 0;
  return r.type == kTypeBond ? v * 100.0 : v;
}

// True only when the whole text is one number: "12a", a trailing blank or an empty text fail.
bool NumberText(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end && *end == '\0';
}

}  // namespace

// A result of 0 stands for no price: batch run, abort, Esc or unreadable input. Only the abort
// also sets c.aborted.
double AskPrice(PriceCapture& c, int category, std::string text) {
  if (!c.Interactive()) return 0;
  if (c.hooks.beep) c.hooks.beep();
  int unused = 0;
  if (c.hooks.warning_menu(category, false, {}, unused) == WarningChoice::kAbort) {
    c.aborted = true;
    return 0;
  }
  c.Report("\r\nKurs: ", 2);
  if (!c.hooks.edit_price || !c.hooks.edit_price(text)) return 0;
  // A comma counts as the decimal point and blanks are dropped, so "1 234,5" is read as 1234.5.
  std::replace(text.begin(), text.end(), ',', '.');
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  return (end && *end == '\0' && std::isfinite(v)) ? v : 0;
}

// Runs before the store, so pos is where the entry stands or would be inserted. False drops the
// price; on true, value may hold the one the user typed instead.
bool CheckPriceDifference(PriceCapture& c, int security, int pos, bool inserting, double& value,
                          std::string_view line) {
  const PriceTextSettings& s = c.settings;
  double warn = s.warnb / 100.0, ignore = s.warnc / 100.0;
  if (!c.switches->On(5) || s.warnb == 0) return true;
  const SecurityRecord& r = c.db->Record(security);
  const auto& closes = r.closes;
  // the neighbours: the entry before pos, and the one behind it (at an insertion the entry
  // now at pos, which moves up)
  int prev = pos - 1, next = inserting ? pos : pos + 1;
  // A series without a factor borrows the one ScaleClose picks for this value, so that v is in the
  // same units as the stored closes.
  double factor = r.price_factor ? r.price_factor : ScaleClose(r, value).factor;
  double v = (r.type == kTypeBond ? value / 100.0 : value) * factor;
  auto difference = [&](int k, double& neighbour) {
    // -1 marks a neighbour that is missing or 0, which also keeps the division below from a zero
    // divisor.
    if (k < 0 || k >= static_cast<int>(closes.size()) ||
        closes[static_cast<std::size_t>(k)].close == 0)
      return -1.0;
    neighbour = closes[static_cast<std::size_t>(k)].close;
    return std::fabs(v - neighbour) / neighbour;
  };
  double before = 0, after = 0;
  double d_prev = difference(prev, before), d_next = difference(next, after);
  // A warning needs both sides to be far off, a missing side counting as far. With neighbours 100
  // and 200, a new 195 and a limit of 20 %, the differences are 95 % and 2.5 %: the price fits the
  // following day and passes.
  bool prev_far = d_prev > warn || d_prev == -1, next_far = d_next > warn || d_next == -1;
  if (!(prev_far && next_far) || (d_prev == -1 && d_next == -1)) return true;
  bool to_prev = d_prev > d_next;
  double named = to_prev ? before : after;
  std::string text = (v < named ? "-" : "") +
                     std::to_string(std::lround((to_prev ? d_prev : d_next) * 100)) +
                     (to_prev ? " % zum Vortag" : " % zum nachfolgenden Tag");
  std::string message = "\r\nKursdifferenz " + text + " bei " + r.name;
  if (ignore > 0 && (d_prev > ignore || d_next > ignore)) {
    c.Report(message + " - Kurs ignoriert\r\n" + std::string(line), 4);
    return false;
  }
  c.Report(message + "\r\n" + std::string(line), 4);
  // In a batch run the difference is only reported and the price is still taken.
  if (!c.Interactive()) return true;
  double entered = AskPrice(c, 5, ThreeDecimals(value));
  if (r.type == kTypeBond) entered /= 100.0;
  // The typed price is not compared with the neighbours again, but it must be positive and fit the
  // 16-bit close once scaled.
  if (!(entered > 0) || entered * factor > 65535.4) return false;
  value = r.type == kTypeBond ? entered * 100.0 : entered;
  return true;
}

void ReportNewHighLow(PriceCapture& c, int security, int pos, std::string_view line) {
  PackedDate hilow = c.settings.hilow;
  const SecurityRecord& r = c.db->Record(security);
  // Only the newest entry can set a high or low; a price filled in further back is passed over.
  if (!hilow || pos != static_cast<int>(r.closes.size()) - 1 || pos < 0) return;
  uint16_t v = r.closes[static_cast<std::size_t>(pos)].close;
  // These start values survive when no earlier entry lies in the range, and the tests below then
  // suppress the message.
  unsigned largest = 0, smallest = 65535;
  int k = pos - 1;
  for (; k >= 0 && r.closes[static_cast<std::size_t>(k)].date >= hilow; --k) {
    largest = std::max<unsigned>(largest, r.closes[static_cast<std::size_t>(k)].close);
    smallest = std::min<unsigned>(smallest, r.closes[static_cast<std::size_t>(k)].close);
  }
  // The scan stops at the last entry before HILOW, whose date is named; if it ran through the
  // whole series, the first entry's date is.
  PackedDate reference = k >= 0 ? r.closes[static_cast<std::size_t>(k)].date
                                : (r.closes.empty() ? 0 : r.closes.front().date);
  std::string since = reference ? DateText(reference) : "";
  if (v > largest && largest != 0)
    c.Report(std::string("\r\nNeuer Höchstkurs seit dem "_cp) + since + " bei " + r.name + ": " +
                 std::string(line),
             3);
  if (v < smallest && smallest != 65535)
    c.Report("\r\nNeuer Tiefstkurs seit dem " + since + " bei " + r.name + ": " + std::string(line),
             3);
}

void StorePrice(PriceCapture& c, const FoundPrice& f) {
  Database& db = *c.db;
  double p = f.price;
  // A plain "0" is a number and is dropped silently below; only text that does not parse brings
  // the warning.
  if (p <= 0 && !NumberText(f.number_text) && c.switches->On(3)) {
    c.Report(std::string("\r\nUngültiger Kurs in Zeile:\r\n"_cp) + std::string(f.line), 4);
    if (c.Interactive()) p = AskPrice(c, 3, f.number_text);
  }
  if (!(p > 0)) return;
  // a long run writes back what it read so far before the series take too much memory
  if (!db.Record(f.security).series_loaded && ++c.series_loads % 256 == 0)
    BoundLoadedSeries(db, kLoadedSeriesLimit);
  if (!LoadPrices(db, f.security)) {
    ++c.refused;  // the series could not be read (reported by the database)
    return;
  }
  SecurityRecord& r = db.Record(f.security);
  CloseScale scale = ScaleClose(r, p);
  if (scale.status == StoreStatus::kTooLarge) {
    c.Report("\r\nKursschwankungen zu hoch bei " + f.identifier + "\r\n" + std::string(f.line), 5);
    ++c.refused;
    return;
  }
  if (scale.status != StoreStatus::kStored) return;
  // Room is demanded for all prices that may still come, not just this one: 2 pairs a line and 10
  // files left need 20 free places.
  std::size_t needed =
      r.closes.size() + static_cast<std::size_t>(c.pairs * std::max(c.files_left, 1));
  if (needed > static_cast<std::size_t>(kMaxCloses)) {
    c.Report(std::string("\r\nZu viele Kurseinträge bei "_cp) + f.identifier +
                 std::string(". Löschen Sie alte Kurse!"_cp),
             5);
    ++c.refused;
    return;
  }
  // the last entry not after the date: nearly always the last one
  auto at = r.closes.empty() || r.closes.back().date <= f.date
                ? r.closes.end()
                : std::upper_bound(r.closes.begin(), r.closes.end(), f.date,
                                   [](PackedDate d, const PriceEntry& e) { return d < e.date; });
  // k is the last entry dated on or before the new date, or -1. With entries on days 1, 3 and 5,
  // day 3 gives k = 1 and replaces, while day 4 also gives k = 1 and is inserted at 2. This relies
  // on the series being sorted by date.
  int k = static_cast<int>(at - r.closes.begin()) - 1;
  bool same = k >= 0 && r.closes[static_cast<std::size_t>(k)].date == f.date;
  int warng = c.settings.format.overwrite;
  if (same) {
    uint16_t old = r.closes[static_cast<std::size_t>(k)].close;
    // Equal integers mean equal prices only while the factor stays, hence the test of rescale.
    if (!scale.rescale && scale.scaled == old) return;  // the same price: nothing to do
    if (warng == 2) return;
    if (!CheckPriceDifference(c, f.security, k, false, p, f.line)) return;
    if (warng != 0 && c.Interactive() &&
        !c.hooks.ask(
            "Kurs vom " + DateText(f.date) + " bei " + r.name + std::string(" überschreiben?"_cp),
            true))
      return;
    // Written before the store, while r.price_factor is still the one the old close was scaled
    // with.
    if (warng == 1 && !c.Interactive())
      c.Report("\r\nKurs am " + DateText(f.date) + " bei " + r.name +
                   std::string(" überschrieben. War "_cp) +
                   ThreeDecimals(Display(r, old, r.price_factor)) + "\r\n" + std::string(f.line),
               3);
  } else if (!CheckPriceDifference(c, f.security, k + 1, true, p, f.line)) {
    return;
  }
  // Stores from p and not from the scale worked out above, since the difference check may have
  // replaced p; that is why too large a price is tested for again.
  StoreOutcome out = StoreClose(db, f.security, f.date, p, ClosePolicy::kReplace);
  if (!out.Stored()) {
    if (out.status == StoreStatus::kTooLarge)
      c.Report("\r\nKursschwankungen zu hoch bei " + f.identifier + "\r\n" + std::string(f.line),
               5);
    return;
  }
  ++c.stored;
  ReportNewHighLow(c, f.security, out.pos, f.line);
  if (f.extended)
    StoreExtendedValues(db, f.security, static_cast<std::size_t>(out.pos), f.date, f.open, f.high,
                        f.low, f.volume);
}

}  // namespace zentar
