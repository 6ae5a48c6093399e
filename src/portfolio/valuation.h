// The valuation of a depot: each holding at its latest price in DM, each purchase at its
// unrealised and each sale at its realised gain or loss, with dividends, coupons and credit
// interest; the balance texts of the trade and holdings lists, the purchase analysis with its
// break-even prices, and the totals of the balance window "BILANZ in DM".
#pragma once

#include <string>
#include <vector>

#include "portfolio/depots.h"

namespace zentar {

// What the valuation needs to know of the security of a holding.
struct SecurityContext {
  int index = 0;  // table index; 0: no security
  std::string name;
  std::string wkn;    // securities ID number; empty: none
  double factor = 1;  // 100 for a bond: its prices are fractions of par, shown in percent
  bool bond = false;
  bool foreign = false;   // quoted in a currency other than DM
  double rate_quote = 1;  // latest price of the currency security
  double unit = 1;        // quotation unit of the currency
  double latest = -1;     // latest price (a bond's as a fraction of par); -1: no prices
  PackedDate latest_date = 0;
  std::vector<AdjustmentEntry> adjustments;
  double coupon = 0;  // percent a year
  PackedDate maturity = 0;
  double Dm(double price) const { return price * rate_quote / unit; }
};

// The context of security `number` (0: none). as_of set: the latest price on or before it.
SecurityContext MakeSecurityContext(Database& db, uint16_t number, PackedDate as_of = 0);

// The settings of the valuation, built from the configuration where a screen or the depot
// file output starts (valuation_settings.h).
struct ValuationSettings {
  bool saldo = true, zinsen = true, zzins = false;
  double zins = 7.5, soll = 7.5, steuer = 0, st93 = 0, anlgeb = 0;
  int order = 0;          // DEP-IO
  PackedDate bilanz = 0;  // "Bilanzieren ab"; 0: not set
  PackedDate today = 0, last_trading_day = 0;
};

// Years between two dates: whole years of 365.25 days, the other days at 1/360 year each.
double YearsBetween(PackedDate from, PackedDate to);
// The time factor of interest: compounding at ZINS with ZZINS, else the years (1 when none).
double TimeFactor(double years, const ValuationSettings& s);

// Dividends (with tax credits) of n shares after `from` up to and including `to`.
double DividendsBetween(const SecurityContext& c, double n, PackedDate from, PackedDate to,
                        const ValuationSettings& s);
// Coupon interest of nominal n from `from` to `to` (cut to the maturity).
double CouponsBetween(const SecurityContext& c, double n, PackedDate from, PackedDate to,
                      const ValuationSettings& s);
double CreditInterest(double borrowed, double rate, PackedDate from, PackedDate to,
                      const ValuationSettings& s);

struct Accumulators {
  double dividends = 0, coupons = 0, credit = 0;
};

struct EntryValue {
  bool has = false;
  double balance = 0, cost = 0;
};
// The balance and cost of entry k (purchases and sales); adds to the accumulators.
EntryValue ValueEntry(const FeeSchedule& fees, const Holding& h, std::size_t k,
                      const SecurityContext& c, const ValuationSettings& s, Accumulators& acc);
// The 18 characters of the "Saldo" column.
std::string BalanceText(double cost, double balance, const Accumulators& acc,
                        const ValuationSettings& s);
// The balance text of entry k (blank for entries without a balance).
std::string EntryBalanceText(const FeeSchedule& fees, const Holding& h, std::size_t k,
                             const SecurityContext& c, const ValuationSettings& s);

struct DepotTotals {
  double value = 0;
  double unrealised_gains = 0, unrealised_losses = 0, realised_gains = 0, realised_losses = 0;
  Accumulators acc;
  double accounts = 0;
  double Total() const {
    return unrealised_gains + realised_gains - unrealised_losses - realised_losses;
  }
};
// Adds holding h (Realise runs first) to the totals.
void ValueHolding(const FeeSchedule& fees, Holding& h, const SecurityContext& c,
                  const ValuationSettings& s, DepotTotals& t);
// The whole depot with its accounts and, without BILANZ, its annual depot fees.
DepotTotals DepotBalance(Database& db, Depot& d, const ValuationSettings& s);

// One line of the holdings list: the value (when there are prices) and the balance text of
// the holding's entries (when it has some).
struct HoldingSummary {
  bool has_value = false;
  double value = 0;
  std::string balance;  // empty without entries
};
HoldingSummary SummariseHolding(const FeeSchedule& fees, Holding& h, const SecurityContext& c,
                                const ValuationSettings& s);

// The purchase analysis ("Erweiterte Info") of a purchase or lot.
constexpr double kNoYield = -10000;
struct PurchaseAnalysis {
  bool possible = false;  // a purchase or lot with quantity and price
  bool lot = false;
  double n = 0, d = 1, amount = 0, fee = 0, borrowed = 0, debit_rate = 0;
  long days = 0;
  double years = 0, factor = 0;
  double interest = 0;                                                      // Z
  double unit_price = 0, unit_fee = 0, unit_interest = 0, unit_income = 0;  // per unit
  double cost = 0;                                                          // C
  double entry_cost = 0;                                                    // E
  // lots
  double sale_fee = 0, sale_price = 0, gain_percent = 0, yield = kNoYield;
  bool gain_known = false;
  // purchases
  double current = 0;
  bool break_even_known = false;
  double break_even = 0, gain_price = 0, yield_price = 0;
  // What the list columns use: break-even and "Rendite" price of a purchase, the yield a year
  // of a lot; kNoYield when there is none.
  double ColumnBreakEven() const;
  double ColumnYield() const;
};
PurchaseAnalysis AnalysePurchase(const FeeSchedule& fees, const Holding& h, std::size_t k,
                                 const SecurityContext& c, const ValuationSettings& s);

// The yield columns of a holding in the depot listing: break-even and "Rendite" price of the
// purchases, the yield a year of the lots, each weighted by quantity.
std::string ListingYields(const FeeSchedule& fees, const Holding& h, const SecurityContext& c,
                          const ValuationSettings& s);

// One line of the trade list: 75 characters, 104 with the yield columns.
std::string TradeListLine(const FeeSchedule& fees, const Holding& h, std::size_t k,
                          const SecurityContext& c, const ValuationSettings& s, bool yields);
// The heading above it.
std::string TradeListHeading(const SecurityContext& c, const ValuationSettings& s, bool yields);

}  // namespace zentar
