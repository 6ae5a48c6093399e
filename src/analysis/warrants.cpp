/*
 * Values an option warrant against its base security and, where the base is quoted in another
 * currency, that currency's rate. LoadAnalysisSeries loads the price series, FindAnalysisDate
 * looks for the latest date they share, and StateAt condenses that date into a WarrantState from
 * which the figure functions compute. WarrantAnalysis runs these steps in that order, then either
 * returns the figures or draws them and lets the user change one value while another is solved to
 * match. WarrantChartSeries applies the premium and leverage formulas to the whole history instead
 * of one date. The functions that take positions or walk closes rely on loaded series with
 * ascending dates.
 */
#include "analysis/warrants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/indicators.h"
#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr double kInvSqrt2Pi = 0.39894228040143267794;
constexpr uint16_t kVolatilityWindow = 250;
// The largest input that still fits the 8-character fields with two decimals: "99999.94" is
// exactly 8 characters.
constexpr float kEditLimit = 99999.94f;

// A price as the analysis uses it: close / factor, in percent of par for a bond.
float PriceOf(const SecurityRecord& r, std::size_t pos) {
  // A factor of 0 gives price 0 instead of a division by zero. A bond with close 9850 and factor
  // 10000 gives 0.985, hence 98.5.
  if (r.price_factor == 0) return 0;
  float p = static_cast<float>(r.closes[pos].close) / r.price_factor;
  return r.type == kTypeBond ? p * 100 : p;
}

// The eps field of a currency record serves as the number of units its quotation refers to; 0
// counts as 1, so callers can divide by the result.
float UnitOf(const SecurityRecord& currency) {
  return currency.eps == 0 ? 1.0f : currency.eps;
}

int CurrencyOfBase(const Database& db, int base) {
  if (base < 1 || base > db.Count()) return 0;
  const SecurityRecord& b = db.catalogue.Record(base);
  uint16_t number = b.type == kTypeOption ? b.option.currency
                    : b.type == kTypeBond ? b.bond.currency
                                          : b.share.currency;
  int c = TableIndexOfNumber(db, number);
  // A base that names itself as its currency counts as having none; otherwise its own price would
  // be applied a second time as the rate.
  return c == base ? 0 : c;
}

std::string Fixed(double v, int width, int decimals) {
  if (!std::isfinite(v))
    return std::string(static_cast<std::size_t>(std::max(width - 3, 0)), ' ') + "???";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

}  // namespace

double NormalCdf(double x) {
  // The polynomial is evaluated for |x| and the lower half follows from symmetry, 1 - p. At x = 0,
  // t is 1, the coefficients add up to about 1.2533, and times 0.39894 that is 0.5.
  double t = 1 / (1 + 0.2316419 * std::fabs(x));
  double phi = std::exp(-x * x / 2) * kInvSqrt2Pi;
  double p = 1 - phi * t *
                     (0.31938153 + t * (-0.356563782 +
                                        t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
  return x >= 0 ? p : 1 - p;
}

double BlackScholesUnit(bool put, double B, double K, double T, double sigma, double zins) {
  // With this rate, exp(r * T) equals (1 + zins / 100) to the power T. At 5 % over 2 years it is
  // 1.1025, so a strike of 110.25 is discounted to 100.
  double r = std::log(1 + zins / 100);
  double k = K / std::exp(r * T);  // the strike discounted to the analysis date
  double call;
  if (sigma > 0) {
    double d1 = (std::log(B / k) + T * sigma * sigma / 2) / (sigma * std::sqrt(T));
    double d2 = d1 - sigma * std::sqrt(T);
    call = NormalCdf(d1) * B - NormalCdf(d2) * k;
  } else {  // no spread of prices: the formula's limit
    call = std::max(B - k, 0.0);
  }
  // Put-call parity turns the call value into the put value. With k = 100, B = 90 and sigma 0 the
  // call is 0 and the put 10.
  return put ? k + call - B : call;
}

int LoadAnalysisSeries(Database& db, int warrant, int base) {
  int currency = CurrencyOfBase(db, base);
  // The warrant is the working security only while the series load; the caller's choice is put
  // back afterwards.
  int saved = db.working_security;
  db.working_security = warrant;
  LoadPrices(db, warrant);
  if (base >= 1 && base <= db.Count()) LoadPrices(db, base);
  if (currency) LoadPrices(db, currency);
  db.working_security = saved;
  return currency;
}

// Walks all series backwards from their ends. Each round first moves base and currency back to the
// warrant's date or earlier, then the warrant back to theirs, until the dates agree. With warrant
// dates 3, 5 and base dates 3, 4, 6 the base goes to 4, the warrant to 3, the base to 3, and 3 is
// the result.
bool FindAnalysisDate(const Database& db, int warrant, int base, int currency, std::size_t& w,
                      std::size_t& b, std::size_t& c) {
  const auto& cw = db.catalogue.Record(warrant).closes;
  const auto& cb = db.catalogue.Record(base).closes;
  static const std::vector<PriceEntry> kNone;
  const auto& cc = currency ? db.catalogue.Record(currency).closes : kNone;
  // 1-based positions, 0: ran out
  std::size_t pw = cw.size(), pb = cb.size(), pc = cc.size();
  for (;;) {
    if (pw == 0 || pb == 0 || (currency && pc == 0)) return false;
    PackedDate dw = cw[pw - 1].date;
    if (dw == cb[pb - 1].date && (!currency || dw == cc[pc - 1].date)) break;
    while (pb > 0 && cb[pb - 1].date > dw) --pb;
    while (currency && pc > 0 && cc[pc - 1].date > dw) --pc;
    // Must come before the next loop, which reads the entries at pb - 1 and pc - 1; with a
    // position of 0 the unsigned index would wrap around.
    if (pb == 0 || (currency && pc == 0)) return false;
    while (pw > 0 &&
           (cw[pw - 1].date > cb[pb - 1].date || (currency && cw[pw - 1].date > cc[pc - 1].date)))
      --pw;
  }
  w = pw - 1;
  b = pb - 1;
  c = currency ? pc - 1 : 0;
  return true;
}

// An expiry before the analysis date gives a negative result; PremiumPerYear and BlackScholesValue
// test for T > 0 themselves.
float YearsToExpiry(PackedDate expiry, PackedDate date) {
  if (expiry == 0 || date == 0) return 0;
  return static_cast<float>(
      static_cast<double>(DayNumberFromPackedDate(expiry) - DayNumberFromPackedDate(date)) /
      365.25);
}

WarrantState StateAt(const Database& db, int warrant, int base, int currency, std::size_t w,
                     std::size_t b, std::size_t c) {
  const SecurityRecord& wr = db.catalogue.Record(warrant);
  WarrantState a;
  a.warrant = warrant;
  a.base = base;
  a.currency = currency;
  a.date = wr.closes[w].date;
  a.O = PriceOf(wr, w);
  a.B = PriceOf(db.catalogue.Record(base), b);
  a.R = 1;
  if (currency) {
    const SecurityRecord& cr = db.catalogue.Record(currency);
    // The rate is kept per single unit of the currency: close 5500, factor 100 and 100 units give
    // 0.55. A factor of 0 gives rate 0, for which PremiumFromPrices returns kNoPremium.
    a.R =
        cr.price_factor ? static_cast<float>(cr.closes[c].close) / cr.price_factor / UnitOf(cr) : 0;
  }
  a.T = YearsToExpiry(wr.option.expiry, a.date);
  a.K = wr.option.strike;
  a.N = wr.option.ratio_numerator;
  a.D = wr.option.ratio_denominator;
  a.s = wr.option.put ? -1 : 1;
  return a;
}

// N warrants stand for D units of the base, hence the division by N and the multiplication by D. A
// call with B = 120, K = 100, N = 10, D = 1, R = 1 gives 2. The result is not cut off at 0: B = 90
// gives -1.
float IntrinsicValue(const WarrantState& a) {
  return static_cast<float>(a.s * (static_cast<double>(a.B) - a.K) / a.N * a.D * a.R);
}

float Leverage(const WarrantState& a) {
  if (a.O == 0) return 0;
  return static_cast<float>(static_cast<double>(a.B) * a.R / a.N * a.D / a.O);
}

// Converts the warrant price to one unit of the base in the base's currency before comparing. With
// O = 3 and the values B = 120, K = 100, N = 10, D = 1, R = 1, o is 30 and the premium (30 - 20) /
// 120 * 100, about 8.33.
float PremiumFromPrices(const WarrantState& a) {
  if (a.R == 0 || a.B == 0) return kNoPremium;
  double o = static_cast<double>(a.O) / a.R * a.N / a.D;
  return static_cast<float>((o + a.s * (static_cast<double>(a.K) - a.B)) / a.B * 100);
}

// PremiumFromPrices solved for O: a call with premium 8.33, B = 120, K = 100 and N = 10 gives (10
// + 20) / 10 = 3 again.
void OptionPriceFromPremium(WarrantState& a, float premium) {
  if (premium == kNoPremium) return;
  double b = a.B;
  a.O = static_cast<float>((premium * b / 100 + a.s * (b - a.K)) * a.R / a.N * a.D);
}

// PremiumFromPrices solved for B, multiplied through by s so that one formula covers calls and
// puts. Raising O from 3 to 4 at a premium of 8.33, with K = 100 and N = 10, gives (40 + 100) /
// 1.0833, about 129.2. A negative or non-finite solution leaves B as it was.
void BasePriceFromPremium(WarrantState& a, float premium) {
  if (premium == kNoPremium || a.R == 0) return;
  double below = a.s * static_cast<double>(premium) / 100 + 1;
  if (below == 0) return;  // a put with a premium of 100 %: every base price fits
  double b = (a.s * static_cast<double>(a.O) / a.R * a.N / a.D + a.K) / below;
  if (std::isfinite(b) && b >= 0) a.B = static_cast<float>(b);
}

float PremiumPerYear(const WarrantState& a, float premium) {
  if (a.T <= 0 || premium == kNoPremium) return 0;
  return premium / a.T;
}

float BlackScholesValue(Database& db, const WarrantState& a) {
  double zins = ConfigSettings.Real(kZins);
  // These are the preconditions of BlackScholesUnit plus the divisor N. Testing the negated
  // conjunction also rejects NaN, which fails every comparison.
  if (!(a.T > 0 && a.B > 0 && zins > -100 && a.K > 0) || a.N == 0) return 0;
  const SecurityRecord& base = db.Record(a.base);
  // the volatility works on the stored unit: a bond's price as a fraction of par
  float today = base.type == kTypeBond ? a.B / 100 : a.B;
  float volatility = 0;
  if (!ComputeIndicator(db, a.base, a.date, kVolatilityWindow, kIndicatorVolatility, volatility,
                        today))
    return 0;
  // The indicator delivers percent, the formula wants a fraction: 25 becomes 0.25. The value for
  // one unit of the base is then brought to one warrant by the same ratio and rate as in
  // IntrinsicValue.
  double v = BlackScholesUnit(a.s < 0, a.B, a.K, a.T, volatility / 100.0, zins);
  double result = v / a.N * a.D * a.R;
  return std::isfinite(result) ? static_cast<float>(result) : 0;
}

// For width 8 and two decimals, 123456.789 first gives the 9 characters "123456.79" and then fits
// as "123456.8". Without decimals the text is returned even if it is too wide.
std::string ValueInWidth(double value, int width, int decimals) {
  for (int d = decimals; d >= 0; --d) {
    std::string t = Fixed(value, width, d);
    if (static_cast<int>(t.size()) <= width || d == 0) return t;
  }
  return {};
}

bool EditValueInPlace(Ui& ui, int col, int row, int width, int decimals, float& value, double upper,
                      bool negative_allowed) {
  Screen& s = ui.screen;
  // The field edits a copy, so Esc or a rejected negative number leaves value untouched, and the
  // redraw below shows the old figure again.
  double v = value;
  GotoCell(s, col, row);
  KeyPress k = NumberField(ui, v, width, upper, decimals, ExitKeys{"\r\x1b", ""});
  bool taken = k.ch == key::kEnter && (negative_allowed || v >= 0);
  if (taken) value = static_cast<float>(v);
  FillCells(s, row, col, width, MakeCell(' ', s.colours.window));
  WriteTextAttr(s, col, row, ValueInWidth(value, width, decimals), s.colours.window);
  return taken;
}

namespace {

// The figures of the analysis window.
struct AnalysisWindow {
  Database& db;
  Ui& ui;
  // A reference to the caller's state, so that each Draw shows what the last edit changed.
  WarrantState& a;
  const SecurityRecord& base;

  void Text(int col, int row, const std::string& t) {
    WriteTextAttr(ui.screen, col, row, t, ui.screen.colours.window);
  }
  void Blank(int col, int row, int width) {
    FillCells(ui.screen, row, col, width, MakeCell(' ', ui.screen.colours.window));
  }
  int BaseDecimals() const { return base.price_factor == 1 ? 0 : 2; }

  // Draws everything and returns the premium.
  float Draw(float& leverage) {
    // Cleared first because some texts are optional and others vary in length; remains of the
    // previous draw would otherwise stay visible.
    for (int row = 13; row <= 22; ++row) Blank(11, row, 61);
    Text(13, 15, "Kurs der Option: ");
    Text(30, 15, Fixed(a.O, 8, 2));
    Text(13, 17, "Wert nach B&S  : ");
    float v = BlackScholesValue(db, a);
    // Besides choosing the text, this keeps the distance below from dividing by 0, the value
    // BlackScholesValue returns when it cannot compute one.
    if (v > 0) {
      Text(30, 17, Fixed(v, 8, 2));
      double distance = (static_cast<double>(a.O) - v) / v * 100;
      if (std::fabs(distance) < 10000) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.2f %%", distance);
        Text(42, 17, "Abstand: " + std::string(buf));
      }
    } else {
      Text(30, 17, "nicht bestimmbar");
    }
    Text(42, 15, "Kurs des Basiswerts: ");
    Text(63, 15, Fixed(a.B, 8, BaseDecimals()));
    Text(13, 19, "Innerer Wert der Option: ");
    Text(38, 19, Fixed(IntrinsicValue(a), 9, 2));
    leverage = Leverage(a);
    float premium = PremiumFromPrices(a);
    Text(52, 19, "Hebel: ");
    Text(59, 19, Fixed(leverage, 8, 2));
    Text(13, 21, "Aufgeld: ");
    std::string p = premium == kNoPremium ? "     ???" : Fixed(premium, 8, 2);
    p += " %";
    float per_year = PremiumPerYear(a, premium);
    if (per_year != 0 && per_year < 9999.95f) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "  (%.2f %% p.a.)", static_cast<double>(per_year));
      p += buf;
    }
    Text(22, 21, p);
    if (a.currency) {
      const SecurityRecord& c = db.Record(a.currency);
      Text(51, 21, c.name.substr(0, 6) + ": ");
      // Multiplied back to the quoted unit: a rate of 0.55 with 100 units appears as 55.00.
      Text(59, 21, Fixed(a.R * UnitOf(c), 8, 2));
    }
    return premium;
  }
};

}  // namespace

WarrantFigures WarrantAnalysis(Database& db, Ui* ui, int warrant, int base, int mode) {
  WarrantFigures out;
  // Every early return leaves the figures at 0 and reports Esc as the ending key.
  out.key = {key::kEsc, 0, false};
  bool quiet = mode == kAnalysisQuiet || ui == nullptr;
  auto say = [&](const char* utf8) {
    if (!quiet) ErrorBox(*ui, Utf8ToCp437(utf8), kHelpGeneral);
  };
  const SecurityRecord& w = db.Record(warrant);
  if (base < 1 || base > db.Count() || base == warrant || w.option.strike == 0) {
    say("Sie müssen zuerst Basiswert und Basispreis angeben");
    return out;
  }
  bool loaded_w = w.series_loaded, loaded_b = db.Record(base).series_loaded;
  int currency = LoadAnalysisSeries(db, warrant, base);
  bool loaded_c = currency && db.Record(currency).series_loaded;
  auto release = [&]() {
    if (mode != kAnalysisQuiet) return;
    for (auto [i, was] : {std::pair{warrant, loaded_w}, {base, loaded_b}, {currency, loaded_c}})
      if (i && !was && !db.Record(i).modified) UnloadPrices(db, i);
  };
  // Both numbers are divisors in the premium formula, so the check has to precede any figure.
  if (w.option.ratio_numerator == 0 || w.option.ratio_denominator == 0) {
    say("Bezugsverhältnis muß angegeben werden");
    release();
    return out;
  }
  std::size_t pw = 0, pb = 0, pc = 0;
  if (!FindAnalysisDate(db, warrant, base, currency, pw, pb, pc)) {
    say("Keine gemeinsamen Kurse mit Basiswert/Währung vorhanden");
    release();
    return out;
  }
  WarrantState a = StateAt(db, warrant, base, currency, pw, pb, pc);
  if (quiet) {
    float premium = PremiumFromPrices(a);
    out.leverage = Leverage(a);
    out.premium = premium;
    out.premium_per_year = PremiumPerYear(a, premium);
    release();
    return out;
  }
  Screen& s = ui->screen;
  Rect window{10, 12, 72, 23};
  SavedArea save;
  // Only the interactive window saves the screen beneath it and is closed at the end; in display
  // mode it stays on the screen.
  if (mode == kAnalysisInteractive)
    OpenWindow(s, window, "OS-Analyse vom " + DateText(a.date), &save, s.pointer_mode,
               s.pointer_mode);
  else
    OpenWindow(s, window, "OS-Analyse vom " + DateText(a.date), nullptr);
  AnalysisWindow aw{db, *ui, a, db.Record(base)};
  // Static, so the next analysis starts on the field used last. It is clamped before use, since
  // field 4 exists only when there is a currency.
  static int chosen = 1;
  for (;;) {
    a.T = YearsToExpiry(db.Record(warrant).option.expiry, a.date);
    // This premium dates from before the edit; the cases below hold it constant while they solve
    // for the dependent price.
    float premium = aw.Draw(out.leverage);
    out.premium = premium;
    out.premium_per_year = PremiumPerYear(a, premium);
    if (mode != kAnalysisInteractive) break;
    std::vector<FieldItem> items;
    // These must match the columns and rows at which Draw writes the four values, because the
    // fields are edited on top of them.
    const int places[4][2] = {{30, 15}, {63, 15}, {22, 21}, {59, 21}};
    int count = currency ? 4 : 3;
    for (int k = 0; k < count; ++k) {
      FieldItem it;
      it.col = static_cast<uint8_t>(places[k][0]);
      it.row = static_cast<uint8_t>(places[k][1]);
      it.width = 8;
      // The neighbours form a ring of 1-based numbers: with three fields, the first has 3 to its
      // left and 2 to its right, and the last leads back to 1.
      it.left = it.up = static_cast<uint8_t>(k == 0 ? count : k);
      it.right = it.down = static_cast<uint8_t>(k + 1 == count ? 1 : k + 2);
      items.push_back(it);
    }
    uint8_t hot = static_cast<uint8_t>((s.colours.window & 0xF0) | (s.colours.hotkey & 0x0F));
    // The cells of the letters O, B and A in the drawn labels, which serve as hotkeys. They are
    // coloured after each Draw, since it rewrites the labels in the window colour.
    ColourCells(*ui, {{22, 15}, {51, 15}, {13, 21}}, hot);
    std::string hotkeys{static_cast<char>(LetterScanCode('O')),
                        static_cast<char>(LetterScanCode('B')),
                        static_cast<char>(LetterScanCode('A'))};
    ExitKeys exits = ExitKeys::Exts({key::kF10, key::kShiftTab});
    exits.chars = std::string{static_cast<char>(key::kTab)};
    chosen = std::clamp(chosen, 1, count);
    KeyPress k = SelectField(*ui, items, chosen, nullptr, exits, hotkeys, kHelpWarrantAnalysis + 1);
    ColourCells(*ui, {{22, 15}, {51, 15}, {13, 21}}, s.colours.window);
    if (k.ch != key::kEnter) {
      out.key = k;
      break;
    }
    PushHelpTopic(*ui, kHelpWarrantAnalysis + chosen);
    const FieldItem& it = items[static_cast<std::size_t>(chosen - 1)];
    switch (chosen) {
      // A new warrant price moves the base price; a new base price, premium or rate moves the
      // warrant price.
      case 1:
        if (EditValueInPlace(*ui, it.col, it.row, 8, 2, a.O, kEditLimit))
          BasePriceFromPremium(a, premium);
        break;
      case 2:
        if (EditValueInPlace(*ui, it.col, it.row, 8, aw.BaseDecimals(), a.B, kEditLimit))
          OptionPriceFromPremium(a, premium);
        break;
      case 3: {
        float p = premium == kNoPremium ? 0 : premium;
        // Negative input is accepted here because a warrant can cost less than its intrinsic
        // value, which makes the premium negative.
        if (EditValueInPlace(*ui, it.col, it.row, 8, 2, p, kEditLimit, true))
          OptionPriceFromPremium(a, p);
        break;
      }
      default: {
        float unit = UnitOf(db.Record(currency));
        float shown = a.R * unit;  // the rate per unit of the currency
        if (EditValueInPlace(*ui, it.col, it.row, 8, 2, shown, kEditLimit)) {
          a.R = shown / unit;
          OptionPriceFromPremium(a, premium);
        }
        break;
      }
    }
    PopHelpTopic(*ui);
  }
  if (mode == kAnalysisInteractive) CloseWindow(s, window, save);
  return out;
}

// Passes once through all series in step: base and currency only advance to the warrant's date,
// and dates without a partner are skipped. A price factor of 0 in warrant or base gives an empty
// series.
DerivedSeries WarrantChartSeries(Database& db, int warrant, int base, bool premium) {
  DerivedSeries out;
  int currency = LoadAnalysisSeries(db, warrant, base);
  const SecurityRecord& w = db.Record(warrant);
  const SecurityRecord& b = db.Record(base);
  const SecurityRecord* c = currency ? &db.Record(currency) : nullptr;
  if (w.price_factor == 0 || b.price_factor == 0) return out;
  double n = w.option.ratio_numerator, d = w.option.ratio_denominator, k = w.option.strike;
  int s = w.option.put ? -1 : 1;
  std::vector<double> values;
  std::size_t pb = 0, pc = 0;
  for (std::size_t pw = 0; pw < w.closes.size(); ++pw) {
    PackedDate date = w.closes[pw].date;
    while (pb < b.closes.size() && b.closes[pb].date < date) ++pb;
    // The base has ended, so no later warrant date can find a partner.
    if (pb == b.closes.size()) break;
    if (b.closes[pb].date != date) continue;
    double r = 1;
    if (c) {
      while (pc < c->closes.size() && c->closes[pc].date < date) ++pc;
      if (pc == c->closes.size()) break;
      if (c->closes[pc].date != date) continue;
      r = c->price_factor ? static_cast<double>(c->closes[pc].close) / c->price_factor : 0;
      if (c->eps != 0) r /= c->eps;
      // A rate of 0 counts as 1 here, which keeps o / r finite; StateAt, by contrast, keeps the 0.
      if (r == 0) r = 1;
    }
    double o = PriceOf(w, pw), bp = PriceOf(b, pb);
    // a base price of 0 (premium) or warrant price of 0 (leverage) has no value: left out
    if (premium ? bp == 0 : o == 0) continue;
    double v = premium ? (o / r * n / d + s * (k - bp)) / bp * 100 : bp * r / n * d / o;
    if (!std::isfinite(v)) continue;
    // All entries share one divisor, so a value too large for 16 bits rescales those already
    // stored. At divisor 10000 a value of 5.2 would need 52000; the divisor drops to 1000, it is
    // stored as 5200, and an earlier 12345 becomes 1235. The divisor stops at 1, where the clamp
    // below limits what is still too large.
    while (std::fabs(v) * out.divisor > 32767 && out.divisor >= 2) {
      out.divisor /= 10;
      for (PriceEntry& e : out.entries) {
        auto stored = static_cast<int16_t>(e.close);
        e.close = static_cast<uint16_t>(static_cast<int16_t>(std::lround(stored / 10.0)));
      }
    }
    long stored =
        std::clamp(std::lround(out.divisor * std::clamp(v, -32767.0, 32767.0)), -32767L, 32767L);
    // The sign survives only as a bit pattern: -1 is stored as 65535, so readers must convert
    // close back to int16_t before dividing by the divisor.
    out.entries.push_back({date, static_cast<uint16_t>(static_cast<int16_t>(stored))});
  }
  return out;
}

}  // namespace zentar
