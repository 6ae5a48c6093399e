// Valuation of holdings and depots, balance texts, the purchase analysis.
#include "portfolio/valuation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calendar/texts.h"
#include "db/adjustments.h"
#include "platform/cp437.h"
#include "portfolio/trades.h"

namespace zentar {

namespace {

// Turns stored trades and closing prices into DM values, gains, yields and finished text lines.
// MakeSecurityContext first gathers what is needed of a security, and CurrentValuationSettings the
// switches, so that the calculations below need no database. Realise must have run before a sale
// is valued, because its cost is found through lots marked with the sale's date; ValueHolding does
// this itself, while the functions for single entries and the list lines rely on the marks already
// present. Dividends, coupons and credit interest are collected apart from the price gain, and
// BalanceText adds them as the switches say.
uint16_t CurrencyNumber(const SecurityRecord& r) {
  return r.type == kTypeOption ? r.option.currency
         : r.type == kTypeBond ? r.bond.currency
                               : r.share.currency;
}

// The latest close on or before as_of (any when 0), a bond's as a fraction of par.
bool LatestClose(Database& db, int i, PackedDate as_of, double& price, PackedDate& date) {
  SecurityRecord& r = db.Record(i);
  // Remembers whether the series was in memory before, so that one loaded just for this query is
  // released again, unless the record has unsaved changes.
  bool loaded = r.series_loaded;
  LoadPrices(db, i);
  bool have = false;
  if (r.price_factor != 0) {
    // The walk starts at the newest close, so the first one not after as_of is the answer. A
    // stored 12345 with price factor 100 becomes 123.45; without a hit, price and date stay
    // untouched.
    for (auto it = r.closes.rbegin(); it != r.closes.rend(); ++it) {
      if (as_of && it->date > as_of) continue;
      price = static_cast<double>(it->close) / r.price_factor;
      date = it->date;
      have = true;
      break;
    }
  }
  if (!loaded && !r.modified) UnloadPrices(db, i);
  return have;
}

std::string Fixed(double v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

// Puts text at a 1-based column; a line that already reaches it gets one blank first, so
// that words never run together.
void Place(std::string& line, int col, std::string_view text) {
  std::size_t at = static_cast<std::size_t>(col - 1);
  if (line.size() < at)
    line.resize(at, ' ');
  else if (!line.empty() && line.back() != ' ')
    line += ' ';
  line += text;
}

// The lots that cover sale k, walking back from the entry before it: for each lot the
// covered quantity. used carries what earlier sales of the same date took from the lots.
struct Cover {
  // An index into the holding's trades, good until Realise next inserts or merges entries.
  std::size_t lot;
  double quantity;
};
std::vector<Cover> CoverSale(const Holding& h, std::size_t k, std::vector<double>& used) {
  std::vector<Cover> covers;
  const TradeEntry& sale = h.trades[k];
  double open = sale.quantity;
  for (std::size_t j = k; j-- > 0 && open > 0;) {
    const TradeEntry& lot = h.trades[j];
    // The date is the sole link between lot and sale, so sales of one day share their lots; used
    // keeps a piece from being counted twice.
    if (lot.kind != kAssignedLot || lot.second_date != sale.date) continue;
    double left = lot.quantity - used[j];
    if (left <= 0) continue;
    double m = std::min(open, left);
    used[j] += m;
    open -= m;
    covers.push_back({j, m});
  }
  return covers;
}

// The covers of sale k after the sales of the same date before it took theirs.
std::vector<Cover> CoversOf(const Holding& h, std::size_t k) {
  std::vector<double> used(h.trades.size(), 0.0);
  for (std::size_t j = 0; j < k; ++j)
    if (h.trades[j].kind == kSale && h.trades[j].date == h.trades[k].date &&
        h.trades[j].quantity > 0)
      CoverSale(h, j, used);
  return CoverSale(h, k, used);
}

// Uses the exchange rate stored with the entry, not the latest one: a price of 20 at rate 60 per
// 100 units is 12 DM.
double EntryPriceDm(const TradeEntry& t, const SecurityContext& c) {
  return t.foreign ? t.price * static_cast<double>(t.rate) / c.unit : t.price;
}

// Dividends for a non-bond, coupons for a bond.
double Income(const SecurityContext& c, double n, PackedDate from, PackedDate to,
              const ValuationSettings& s) {
  return c.bond ? CouponsBetween(c, n, from, to, s) : DividendsBetween(c, n, from, to, s);
}

}  // namespace

SecurityContext MakeSecurityContext(Database& db, uint16_t number, PackedDate as_of) {
  SecurityContext c;
  c.index = number ? TableIndexOfNumber(db, number) : 0;
  // Number 0 or an unknown security returns the defaults, with index 0.
  if (c.index == 0) return c;
  bool loaded = db.Record(c.index).series_loaded;
  // Loaded here once, so that LatestClose finds the series in memory and leaves it there; it is
  // released further down.
  LoadPrices(db, c.index);
  const SecurityRecord& r = db.Record(c.index);
  c.name = r.name;
  // wpkn counts from 1, and 0 means there is none.
  if (r.wpkn != 0 && r.wpkn <= r.identifiers.size())
    c.wkn = std::string(db.catalogue.identifiers.Text(r.identifiers[r.wpkn - 1u]));
  c.bond = r.type == kTypeBond;
  // Bond prices are kept as fractions of par: 0.98 times this factor shows as 98.
  c.factor = c.bond ? 100 : 1;
  c.adjustments = r.adjustments;
  if (c.bond) {
    c.coupon = r.bond.coupon;
    c.maturity = r.bond.maturity;
  }
  double price = 0;
  PackedDate date = 0;
  if (LatestClose(db, c.index, as_of, price, date)) {
    c.latest = price;
    c.latest_date = date;
  }
  int currency = TableIndexOfNumber(db, CurrencyNumber(r));
  if (!loaded && !r.modified) UnloadPrices(db, c.index);
  c.foreign = currency != 0;
  if (currency != 0) {
    // A currency record carries its quotation unit in eps; zero leaves the default, which keeps
    // later divisions valid.
    float unit = db.Record(currency).eps;
    if (unit != 0) c.unit = unit;
    if (LatestClose(db, currency, as_of, price, date)) c.rate_quote = price;
  }
  return c;
}

// Whole years are taken at 365.25 days and the rest is counted in years of 360 days: 400 days are
// 1 year and 35 days, so 1.0972.
double YearsBetween(PackedDate from, PackedDate to) {
  double days = static_cast<double>(DayNumberFromPackedDate(to)) -
                static_cast<double>(DayNumberFromPackedDate(from));
  double whole = std::trunc(days / 365.25);
  return whole + (days - std::nearbyint(whole * 365.25)) / 360.0;
}

// With compounding this is the sum of a yearly payment of 1 with interest on interest: 2 years at
// 5 % give 2.05. The test for a positive rate avoids dividing by zero. Without compounding it is
// the time itself, and a span of zero or less counts as 1.
double TimeFactor(double t, const ValuationSettings& s) {
  if (s.zzins && s.zins > 0) {
    double q = 1 + s.zins / 100;
    return (1 - std::pow(q, t)) / (1 - q);
  }
  return t > 0 ? t : 1;
}

double DividendsBetween(const SecurityContext& c, double n, PackedDate from, PackedDate to,
                        const ValuationSettings& s) {
  const PackedDate kFirst1994 = PackDate(1, 1, 1994);
  double sum = 0;
  for (const AdjustmentEntry& a : c.adjustments) {
    // The start day is excluded and the end day included, so adjoining periods don't count a
    // payment twice.
    if (a.date <= from || a.date > to) continue;
    double tax = 1;
    // The tax credit is added on top for dividends alone: 10 DM with a credit of 30 % count as 13.
    // The entry's date decides which of the two rates applies.
    if ((a.flags & 0x07) == kAdjustDividend)
      tax = 1 + (a.date >= kFirst1994 ? s.steuer : s.st93) / 100;
    double rate = AdjustmentRate(a);
    // An entry with its own rate is converted to DM; one with rate 0 is taken as it stands.
    double amount = rate != 0 ? AdjustmentValue(a) * rate / c.unit : AdjustmentValue(a);
    double value = tax * amount * n;
    // This works out to plain compound growth of the payment until the end date: 5 % over 2 years
    // gives 0.05 * 2.05 + 1 = 1.1025.
    if (s.zzins) value *= s.zins / 100 * TimeFactor(YearsBetween(a.date, to), s) + 1;
    sum += value;
  }
  return sum;
}

double CouponsBetween(const SecurityContext& c, double n, PackedDate from, PackedDate to,
                      const ValuationSettings& s) {
  // Interest stops at maturity; a maturity of 0 sets no end.
  if (c.maturity && to > c.maturity) to = c.maturity;
  if (to < from) return 0;  // bought after the maturity: no coupon
  return c.coupon / 100 * n * TimeFactor(YearsBetween(from, to), s);
}

// The debit rate sets the yearly interest. When compounding is on, that interest itself grows at
// s.zins, as coupons do.
double CreditInterest(double borrowed, double rate, PackedDate from, PackedDate to,
                      const ValuationSettings& s) {
  return rate / 100 * borrowed * TimeFactor(YearsBetween(from, to), s);
}

EntryValue ValueEntry(const FeeSchedule& fees, const Holding& h, std::size_t k,
                      const SecurityContext& c, const ValuationSettings& s, Accumulators& acc) {
  EntryValue v;
  const TradeEntry& t = h.trades[k];
  if (t.kind == kPurchase) {
    if (c.latest == -1 || t.price <= 0 || t.quantity <= 0) return v;
    double n = t.quantity;
    v.cost = n * EntryPriceDm(t, c) + t.fee;
    double worth = c.Dm(c.latest) * n;
    double sale_fee = worth / 100 * (c.bond ? s.anlgeb : fees.variable_percent);
    sale_fee = std::max(sale_fee, static_cast<double>(fees.minimum_fee)) + fees.fixed_cost;
    v.balance = worth - v.cost - sale_fee;
    v.has = true;
    double income = Income(c, n, t.date, s.last_trading_day, s);
    (c.bond ? acc.coupons : acc.dividends) += income;
    if (t.borrowed != 0)
      acc.credit += CreditInterest(t.borrowed, t.debit_rate, t.date, s.last_trading_day, s);
    return v;
  }
  if (t.kind != kSale || t.quantity <= 0) return v;
  double covered = 0;
  for (const Cover& part : CoversOf(h, k)) {
    const TradeEntry& lot = h.trades[part.lot];
    double m = part.quantity;
    v.cost += m * EntryPriceDm(lot, c) + m / lot.quantity * lot.fee;
    PackedDate from = std::max(lot.date, s.bilanz);
    (c.bond ? acc.coupons : acc.dividends) += Income(c, m, from, t.date, s);
    if (lot.borrowed != 0)
      acc.credit +=
          CreditInterest(m / lot.quantity * lot.borrowed, lot.debit_rate, from, t.date, s);
    covered += m;
  }
  v.balance = covered * EntryPriceDm(t, c) - covered / t.quantity * t.fee - v.cost;
  v.has = true;
  return v;
}

std::string BalanceText(double cost, double b, const Accumulators& acc,
                        const ValuationSettings& s) {
  if (s.saldo) b += acc.dividends;
  if (s.zinsen) b += acc.coupons - acc.credit;
  double percent = cost <= 1e-10 ? 1e10 : b / cost * 100;
  std::string text(18, ' ');
  text[10] = '(';
  if (b < 0) {
    text[0] = text[11] = '-';
    b = -b;
    percent = std::min(std::fabs(percent), 99.9);
  }
  std::string amount = b < 99999 ? Fixed(b, 8, 2) : b < 9999999 ? Fixed(b, 8, 0) : " zuviel";
  text.replace(1, amount.size(), amount);
  std::string pct = percent < 999.94    ? Fixed(percent, 5, 1)
                    : percent < 99999.4 ? Fixed(percent, 5, 0)
                                        : " *** ";
  pct += "%)";
  for (std::size_t i = 0; i < pct.size(); ++i)
    if (i > 0 || pct[0] != ' ') text[11 + i] = pct[i];
  return text;
}

// Empty when the entry has no balance. The side income goes to accumulators of its own, so no
// depot total is touched.
std::string EntryBalanceText(const FeeSchedule& fees, const Holding& h, std::size_t k,
                             const SecurityContext& c, const ValuationSettings& s) {
  Accumulators acc;
  EntryValue v = ValueEntry(fees, h, k, c, s, acc);
  return v.has ? BalanceText(v.cost, v.balance, acc, s) : std::string();
}

// Changes the holding, since Realise may split, merge and mark its entries. The value comes from
// the held quantity, the gains from the entries.
void ValueHolding(const FeeSchedule& fees, Holding& h, const SecurityContext& c,
                  const ValuationSettings& s, DepotTotals& totals) {
  if (c.latest != -1) totals.value += h.quantity * c.Dm(c.latest);
  Realise(h, s.order, c.unit);
  for (std::size_t k = 0; k < h.trades.size(); ++k) {
    const TradeEntry& t = h.trades[k];
    // Skipped only after Realise has seen the whole list, so that later sales still find their
    // older lots.
    if (s.bilanz && t.date < s.bilanz) continue;
    if (IsOrder(t.kind)) {
      // An order has no price gain, but its fee is already spent.
      totals.realised_losses += t.fee;
      continue;
    }
    if (t.kind != kPurchase && t.kind != kSale) continue;
    Accumulators acc;
    EntryValue v = ValueEntry(fees, h, k, c, s, acc);
    if (!v.has) continue;
    double& gains = t.kind == kPurchase ? totals.unrealised_gains : totals.realised_gains;
    double& losses = t.kind == kPurchase ? totals.unrealised_losses : totals.realised_losses;
    (v.balance >= 0 ? gains : losses) += std::fabs(v.balance);
    totals.acc.dividends += acc.dividends;
    totals.acc.coupons += acc.coupons;
    totals.acc.credit += acc.credit;
  }
}

DepotTotals DepotBalance(Database& db, Depot& d, const ValuationSettings& s) {
  DepotTotals totals;
  for (Holding& h : d.holdings) {
    SecurityContext c = MakeSecurityContext(db, h.security);
    ValueHolding(d.fees, h, c, s, totals);
  }
  // The annual fees are one sum that can't be divided by date, so they count only when no balance
  // date is set.
  if (!s.bilanz) totals.realised_losses += d.fees.annual_fees_total;
  for (const Account& a : d.accounts) totals.accounts += a.balance;
  return totals;
}

HoldingSummary SummariseHolding(const FeeSchedule& fees, Holding& h, const SecurityContext& c,
                                const ValuationSettings& s) {
  HoldingSummary out;
  DepotTotals t;
  ValueHolding(fees, h, c, s, t);
  out.has_value = c.latest != -1;
  out.value = t.value;
  if (h.trades.empty()) return out;
  double cost = 0;
  // Sold lots count as well as open purchases, so the percentage refers to everything bought that
  // is still listed.
  for (const TradeEntry& e : h.trades)
    if (IsPurchase(e.kind)) cost += e.quantity * EntryPriceDm(e, c) + e.fee;
  out.balance = BalanceText(cost, t.Total(), t.acc, s);
  return out;
}

double PurchaseAnalysis::ColumnBreakEven() const {
  return possible && !lot && break_even_known ? break_even : kNoYield;
}

// One column with two meanings: the yield in percent for a sold lot, and for an open purchase the
// price that would bring the target yield.
double PurchaseAnalysis::ColumnYield() const {
  if (!possible) return kNoYield;
  if (lot) return yield;
  return break_even_known ? yield_price : kNoYield;
}

PurchaseAnalysis AnalysePurchase(const FeeSchedule& fees, const Holding& h, std::size_t k,
                                 const SecurityContext& c, const ValuationSettings& s) {
  PurchaseAnalysis a;
  const TradeEntry& t = h.trades[k];
  if (!IsPurchase(t.kind) || t.quantity <= 0 || t.price <= 0) return a;
  a.possible = true;
  a.lot = t.kind == kAssignedLot;
  a.n = t.quantity;
  a.d = c.factor;
  a.fee = t.fee;
  a.borrowed = t.borrowed;
  a.debit_rate = t.debit_rate;
  a.amount = a.n * EntryPriceDm(t, c);
  // A sold lot is measured up to its sale, an open purchase up to today.
  PackedDate end = a.lot ? t.second_date : s.today;
  a.days = static_cast<long>(DayNumberFromPackedDate(end)) -
           static_cast<long>(DayNumberFromPackedDate(t.date));
  a.years = YearsBetween(t.date, end);
  a.factor = TimeFactor(a.years, s);
  a.interest = a.borrowed * a.debit_rate / 100 * a.factor;
  // Brings totals to the basis of a quoted price: for a bond of 5000 nominal it is 100 / 5000 =
  // 0.02, so an amount of 4900 becomes 98.
  double per = a.d / a.n;
  a.unit_price = a.amount * per;
  a.unit_fee = a.fee * per;
  a.unit_interest = a.interest * per;
  a.unit_income = Income(c, a.n, t.date, end, s) * per;
  // cost includes interest and is reduced by income received; entry_cost is the bare purchase with
  // its fee and serves as the base of the yield.
  a.cost = per * (a.interest + a.fee + a.amount) - a.unit_income;
  a.entry_cost = per * (a.fee + a.amount);
  if (a.lot) {
    double open = a.n;
    for (std::size_t j = k + 1; j < h.trades.size() && open > 0; ++j) {
      const TradeEntry& sale = h.trades[j];
      if (sale.kind != kSale || sale.date != t.second_date || sale.quantity <= 0) continue;
      double covered = std::min<double>(sale.quantity, open);
      open -= covered;
      a.sale_fee += covered / sale.quantity * sale.fee;
      // An average weighted by pieces: a lot of 100 met by sales of 60 at 50 and 40 at 55 gets 30
      // + 22 = 52.
      a.sale_price += covered / a.n * EntryPriceDm(sale, c) * a.d;
    }
    a.sale_fee *= per;  // per unit, as the prices (per 100 nominal for a bond)
    double result = a.sale_price - a.sale_fee - a.cost;
    a.gain_known = a.cost > 0;
    if (a.gain_known) a.gain_percent = result / a.cost * 100;
    // Yield per year: a result of 12 on 100 over a time factor of 1.5 is 8 %. The tests keep zero
    // out of the divisors.
    if (a.cost > 0 && a.entry_cost > 0 && a.factor != 0)
      a.yield = result / a.entry_cost / a.factor * 100;
    return a;
  }
  if (c.latest != -1) a.current = c.Dm(c.latest) * a.d;
  // A variable fee of 100 % would leave nothing of the proceeds, and keep would be a zero divisor.
  if (fees.variable_percent != 100) {
    a.break_even_known = true;
    double keep = 1 - fees.variable_percent / 100.0;
    double fixed = fees.fixed_cost * per;
    double extra = -a.unit_income + a.d * a.interest / a.n;
    // Dividing by keep raises the price so that the cost remains after the variable fee: 99 at 1 %
    // needs 100, plus the fixed cost per unit.
    a.break_even = a.cost / keep + fixed;
    a.gain_price = ((1 + s.soll / 100) * a.entry_cost + extra) / keep + fixed;
    // gain_price asks for the target once, yield_price for each year: 10 % on 100 over a factor of
    // 2, without fees and extras, gives 110 and 120.
    a.yield_price = ((s.soll / 100 * a.factor + 1) * a.entry_cost + extra) / keep + fixed;
  }
  return a;
}

// Averages are weighted by quantity, open purchases and sold lots apart: 100 pieces at 50 and 300
// at 54 give 53. Without open purchases 20 blanks hold the place, so the lots' yield keeps its
// column.
std::string ListingYields(const FeeSchedule& fees, const Holding& h, const SecurityContext& c,
                          const ValuationSettings& s) {
  double bq = 0, be = 0, yp = 0, lq = 0, ly = 0;
  for (std::size_t k = 0; k < h.trades.size(); ++k) {
    PurchaseAnalysis a = AnalysePurchase(fees, h, k, c, s);
    if (!a.possible) continue;
    if (!a.lot && a.break_even_known) {
      bq += a.n;
      be += a.n * a.break_even;
      yp += a.n * a.yield_price;
    } else if (a.lot && a.yield != kNoYield) {
      lq += a.n;
      ly += a.n * a.yield;
    }
  }
  std::string out = bq > 0 ? Fixed(be / bq, 10, 2) + Fixed(yp / bq, 10, 2) : std::string(20, ' ');
  if (lq > 0) out += Fixed(ly / lq, 9, 2) + " %";
  return out;
}

std::string TradeListLine(const FeeSchedule& fees, const Holding& h, std::size_t k,
                          const SecurityContext& c, const ValuationSettings& s, bool yields) {
  const TradeEntry& t = h.trades[k];
  std::string line(TradeKindName(t.kind));
  bool booking = t.kind == kPurchase || t.kind == kSale || t.kind == kAssignedLot;
  if (c.foreign && booking) {
    // "(" in column 9, the rate in columns 10-15 and ")" right after it in column 16
    Place(line, 9, "(");
    if (t.foreign) line += Fixed(t.rate, 6, 3);
    if (line.size() < 15) line.resize(15, ' ');
    line += ')';
  }
  if (t.date) Place(line, 18, DateText(t.date));
  Place(line, 27, Fixed(t.quantity, 6, 0));
  Place(line, 35, Fixed(static_cast<double>(t.price) * c.factor, 10, 2));
  Place(line, 47, Fixed(t.fee, 8, 2));
  if (t.kind == kPurchase || t.kind == kSale) {
    std::string balance = EntryBalanceText(fees, h, k, c, s);
    if (!balance.empty()) Place(line, 57, balance);
  } else if (t.kind != kTradeNone) {
    Place(line, 57, t.kind == kAssignedLot ? "verk. am" : "gült. bis"_cp);
    if (t.second_date) Place(line, 67, DateText(t.second_date));
  }
  std::size_t width = 75;
  if (yields && IsPurchase(t.kind)) {
    PurchaseAnalysis a = AnalysePurchase(fees, h, k, c, s);
    if (t.kind == kPurchase && a.ColumnBreakEven() != kNoYield)
      Place(line, 77, Fixed(a.ColumnBreakEven(), 10, 2));
    if (a.ColumnYield() != kNoYield) Place(line, 91, Fixed(a.ColumnYield(), 10, 2));
    if (t.kind == kAssignedLot && a.ColumnYield() != kNoYield) Place(line, 102, "%");
  }
  if (yields) width = 104;
  if (line.size() < width) line.resize(width, ' ');
  return line;
}

std::string TradeListHeading(const SecurityContext& c, const ValuationSettings& s, bool yields) {
  // Both variants are 11 characters long, so the headings after them keep their columns.
  std::string head = std::string("Aktion") + (c.foreign ? "  (DM/Dev) " : "           ") +
                     std::string("Datum     Stück  Kurs/Limit  Gebühren  Saldo/Laufzeit"_cp);
  if (yields) head += "      Break-Even  Rendite " + Fixed(s.soll, 0, 2) + " %";
  return head;
}

}  // namespace zentar
