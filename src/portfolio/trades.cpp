// Bookkeeping of trade entries: realisation, held quantities, fees, limits, moving holdings.
#include "portfolio/trades.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/cp437.h"
#include "portfolio/valuation.h"

namespace zentar {

namespace {

// Spreads the fee over the pieces: price 50, fee 20 and quantity 100 cost 50.20 each. A foreign
// price is converted first, so 40 at rate 150 per 100 units counts as 60. The quantity must not be
// 0, which NextPurchase ensures by passing open purchases only.
double CostPerUnit(const TradeEntry& t, double unit) {
  double price = t.foreign ? t.price * static_cast<double>(t.rate) / unit : t.price;
  return price + static_cast<double>(t.fee) / t.quantity;
}

// The rate counts only for foreign purchases. The sums are formed in 64 bits, so two lots whose
// total would not fit the 32-bit quantity stay separate and Merge cannot overflow.
bool SamePurchase(const TradeEntry& a, const TradeEntry& b) {
  return a.kind == kPurchase && b.kind == kPurchase && a.date == b.date && a.price == b.price &&
         (a.foreign != 0) == (b.foreign != 0) && (!a.foreign || a.rate == b.rate) &&
         static_cast<int64_t>(a.quantity) + b.quantity <= std::numeric_limits<int32_t>::max() &&
         static_cast<int64_t>(a.quantity) + b.quantity >= std::numeric_limits<int32_t>::min();
}

// b merged into a: quantities, fees and borrowed amounts add up; the debit rate is the one
// that gives the same interest on the sum.
void Merge(TradeEntry& a, const TradeEntry& b) {
  a.quantity += b.quantity;
  a.fee += b.fee;
  float borrowed = a.borrowed + b.borrowed;
  // The rate is weighted by the borrowed amounts: 1000 at 8 and 3000 at 10 give 38000 / 4000 =
  // 9.5. With nothing borrowed the division is skipped and a keeps its rate.
  if (borrowed != 0)
    a.debit_rate = (a.borrowed * a.debit_rate + b.borrowed * b.debit_rate) / borrowed;
  a.borrowed = borrowed;
}

// The next purchase sale k takes from, by the order; -1 when none is left.
int NextPurchase(const std::vector<TradeEntry>& v, std::size_t k, int order, double unit) {
  auto open = [&](std::size_t j) { return v[j].kind == kPurchase && v[j].quantity > 0; };
  switch (order) {
    case kLifo:
      // Every order looks only at entries before k, so a sale never draws on a purchase listed
      // after it. The decrement inside the condition lets the unsigned index stop at 0 without
      // wrapping.
      for (std::size_t j = k; j-- > 0;)
        if (open(j)) return static_cast<int>(j);
      return -1;
    case kFifo:
      for (std::size_t j = 0; j < k; ++j)
        if (open(j)) return static_cast<int>(j);
      return -1;
    case kBest:
    case kWorst: {
      int found = -1;
      double cost = 0;
      for (std::size_t j = k; j-- > 0;) {
        if (!open(j)) continue;
        double c = CostPerUnit(v[j], unit);
        // The comparison is strict and the scan runs backwards, so of two equally priced purchases
        // the later one is taken.
        if (found < 0 || (order == kBest ? c < cost : c > cost)) {
          found = static_cast<int>(j);
          cost = c;
        }
      }
      return found;
    }
    default:
      return -1;
  }
}

}  // namespace

// Works the assignment out afresh in three passes: earlier assignments are undone, split lots are
// joined again, then each sale takes its purchases in the given order. Calling it again with
// another order therefore does not build on the old result. A cursor, if given, is a 0-based index
// and is moved along with its entry.
void Realise(Holding& h, int order, double unit, int* cursor) {
  std::vector<TradeEntry>& v = h.trades;
  for (TradeEntry& t : v) {
    if (t.kind != kAssignedLot) continue;
    t.kind = kPurchase;
    t.second_date = 0;
  }
  // Only neighbours are joined. After a merge i stays where it is, so a third matching lot is
  // joined to the same entry.
  for (std::size_t i = 0; i + 1 < v.size();) {
    if (!SamePurchase(v[i], v[i + 1])) {
      ++i;
      continue;
    }
    Merge(v[i], v[i + 1]);
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(i + 1));
    if (cursor && *cursor > static_cast<int>(i)) --*cursor;
  }
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (v[k].kind != kSale || v[k].quantity <= 0) continue;
    int64_t open = v[k].quantity;
    while (open > 0) {
      int j = NextPurchase(v, k, order, unit);
      if (j < 0) break;  // the rest of the sale stays uncovered
      TradeEntry& p = v[static_cast<std::size_t>(j)];
      // The sale uses up this lot completely. Its kind changes, so NextPurchase passes over it in
      // the next turn.
      if (open >= p.quantity) {
        p.kind = kAssignedLot;
        p.second_date = v[k].date;
        open -= p.quantity;
        continue;
      }
      // The lot is larger than what remains of the sale and is split. Selling 30 from a lot of 100
      // with fee 10 leaves an open lot of 70 with fee 7 and an assigned one of 30 with fee 3.
      TradeEntry rest = p;
      rest.quantity = p.quantity - static_cast<int32_t>(open);
      float share = static_cast<float>(rest.quantity) / static_cast<float>(p.quantity);
      rest.fee = p.fee * share;
      rest.borrowed = p.borrowed * share;
      p.quantity = static_cast<int32_t>(open);
      p.fee -= rest.fee;
      p.borrowed -= rest.borrowed;
      p.kind = kAssignedLot;
      p.second_date = v[k].date;
      // p refers into the vector and is invalid after this insertion, so all its fields are set
      // beforehand. The open rest goes directly behind its lot, where a later call can join the
      // two again.
      v.insert(v.begin() + j + 1, rest);
      if (cursor && *cursor > j) ++*cursor;
      ++k;  // the sale moved down by the inserted purchase
      open = 0;
    }
  }
}

// Takes back the effect of the old kind and applies the new one; orders count for nothing. With
// 100 held, turning a sale of 30 into a purchase gives 160, and turning an order of 30 into a
// purchase gives 130.
int64_t QuantityAfterKindChange(int64_t q, int from, int to, int32_t n) {
  bool was_purchase = IsPurchase(from);
  if (from == to || (was_purchase && to == kPurchase)) return q;
  if (to == kPurchase) return q + (from == kSale ? 2 * int64_t{n} : n);
  if (to == kSale) return q - (was_purchase ? 2 * int64_t{n} : n);
  if (IsOrder(to)) {
    if (was_purchase) return q - n;
    if (from == kSale) return q + n;
  }
  return q;
}

// A larger sale lowers the holding: with 100 held, changing a sale from 30 to 50 gives 80.
int64_t QuantityAfterQuantityChange(int64_t q, int kind, int32_t before, int32_t after) {
  int64_t diff = int64_t{after} - before;
  if (IsPurchase(kind)) return q + diff;
  if (kind == kSale) return q - diff;
  return q;
}

void DeleteTradeEntry(Depot& d, Holding& h, std::size_t k) {
  // A reference into the entries, so the quantity and the fee total are corrected before the entry
  // is erased.
  const TradeEntry& t = h.trades[k];
  int64_t q = h.quantity;
  if (IsPurchase(t.kind)) q -= t.quantity;
  if (t.kind == kSale) q += t.quantity;
  if (IsOrder(t.kind)) d.fees.limit_fees_total -= t.fee;
  h.quantity = static_cast<int32_t>(std::clamp<int64_t>(q, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
  h.trades.erase(h.trades.begin() + static_cast<std::ptrdiff_t>(k));
}

// An entry goes behind those of the same date, so entries of one day keep the order in which they
// were inserted.
std::size_t InsertByDate(Holding& h, const TradeEntry& t) {
  auto at = std::find_if(h.trades.begin(), h.trades.end(),
                         [&](const TradeEntry& e) { return e.date > t.date; });
  // the position is taken before the insertion: the insertion may move the entries
  const auto index = at - h.trades.begin();
  h.trades.insert(at, t);
  return static_cast<std::size_t>(index);
}

// For an entry whose date has changed. The index returned can differ from k, so the caller has to
// go on with the new one.
std::size_t PlaceByDate(Holding& h, std::size_t k) {
  TradeEntry t = h.trades[k];
  h.trades.erase(h.trades.begin() + static_cast<std::ptrdiff_t>(k));
  return InsertByDate(h, t);
}

double ProposeFee(const FeeSchedule& fees, const TradeEntry& t, const SecurityContext& c,
                  double anlgeb) {
  double currency = t.foreign ? t.rate / c.unit : 1;
  double percent = currency * t.price * t.quantity / 100;
  // A bond uses anlgeb as its percentage unless that is 0. The minimum replaces only the variable
  // part: a trade worth 10000 at 1 percent gives 100, and with minimum 20 and fixed cost 5 the fee
  // is 105.
  double variable = percent * (c.bond && anlgeb != 0 ? anlgeb : fees.variable_percent);
  return fees.fixed_cost + std::max(variable, static_cast<double>(fees.minimum_fee));
}

std::vector<FulfilledOrder> CheckLimits(Database& db, const Depot& d, PackedDate today) {
  std::vector<FulfilledOrder> found;
  for (std::size_t i = 0; i < d.holdings.size(); ++i) {
    const Holding& h = d.holdings[i];
    bool orders = std::any_of(h.trades.begin(), h.trades.end(),
                              [](const TradeEntry& t) { return IsOrder(t.kind); });
    if (!orders || h.security == 0) continue;
    SecurityContext c = MakeSecurityContext(db, h.security);
    if (c.latest == -1) continue;
    for (const TradeEntry& t : h.trades) {
      if (!IsOrder(t.kind) || t.price == 0) continue;
      // For an order the second date is the last day it is valid; today still counts, and 0 means
      // no end.
      if (t.second_date != 0 && t.second_date < today) continue;
      // compared as the limit is stored, in single precision: a limit of 84.69 is met by a
      // price of 84.69
      float stored = static_cast<float>(c.latest);
      // A sell order is met once the price reaches or passes its limit, any other order once the
      // price has fallen to it or below.
      bool met = t.kind == kSellOrder ? t.price <= stored : t.price >= stored;
      double limit = t.price * c.factor, price = c.latest * c.factor;
      if (met) found.push_back({static_cast<int>(i), t.kind, limit, price, c.name});
    }
  }
  return found;
}

std::string FulfilledText(const FulfilledOrder& o) {
  char limit[40], price[40];
  std::snprintf(limit, sizeof limit, "%.2f", o.limit);
  std::snprintf(price, sizeof price, "%.2f", o.price);
  return std::string(TradeKindName(o.kind)) + ", Limit " + limit +
         std::string(", erfüllt bei "_cp) + o.name + " (" + price + ")";
}

bool MoveHolding(Depot& from, std::size_t k, Depot& to) {
  Holding moved = from.holdings[k];
  auto same = std::find_if(to.holdings.begin(), to.holdings.end(), [&](const Holding& h) {
    return moved.security != 0 && h.security == moved.security;
  });
  if (same == to.holdings.end()) {
    to.holdings.push_back(std::move(moved));
  } else {
    // Both limits are checked before anything changes, so a refusal leaves the two depots as they
    // were. The sum includes opening quantities that no entry accounts for.
    int64_t sum = int64_t{same->quantity} + moved.quantity;
    if (sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min() ||
        same->trades.size() + moved.trades.size() > 65535)
      return false;
    for (const TradeEntry& t : moved.trades) InsertByDate(*same, t);
    same->quantity = static_cast<int32_t>(sum);
  }
  from.holdings.erase(from.holdings.begin() + static_cast<std::ptrdiff_t>(k));
  return true;
}

}  // namespace zentar
