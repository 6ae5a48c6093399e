// The bookkeeping of a holding's trade entries: the held quantity when entries change, the
// assignment of purchase lots to sales (LIFO, FIFO, best, worst), the proposed fee, the check
// of limit orders and moving a holding to another depot. Nothing here draws on the screen.
#pragma once

#include <string>
#include <vector>

#include "portfolio/depots.h"

namespace zentar {

struct SecurityContext;

// The order in which sales take purchases (setting DEP-IO).
enum Realisation : int { kLifo = 0, kFifo = 1, kBest = 2, kWorst = 3 };

// Limits of the trade editor's fields.
constexpr int32_t kMaxTradeQuantity = 10000000;
constexpr int32_t kMaxHeldQuantity = 1000000000;
constexpr int32_t kMaxOpeningQuantity = 999999;
constexpr double kMaxTradePrice = 10000000000.0;
constexpr double kMaxExchangeRate = 99.944;

inline bool IsOrder(int kind) {
  return kind == kBuyOrder || kind == kSellOrder || kind == kStopLoss;
}
inline bool IsPurchase(int kind) {
  return kind == kPurchase || kind == kAssignedLot;
}

// Turns lots back into purchases, merges neighbouring equal purchases and assigns purchase
// lots to every sale in the given order. cursor (an entry index, 0-based) follows its entry
// through the inserts and merges.
void Realise(Holding& h, int order, double quotation_unit, int* cursor = nullptr);

// The held quantity after the entry's kind changes from `from` to `to`; the caller runs
// Realise when a sale was involved.
int64_t QuantityAfterKindChange(int64_t held, int from, int to, int32_t quantity);
// The held quantity after the entry's quantity changes (purchases add the difference, sales
// take it).
int64_t QuantityAfterQuantityChange(int64_t held, int kind, int32_t before, int32_t after);
// Deletes entry k: its quantity goes back to the holding, an order's fee leaves the depot's
// total limit fees.
void DeleteTradeEntry(Depot& d, Holding& h, std::size_t k);
// Inserts t after all entries of the same or an earlier date; its index.
std::size_t InsertByDate(Holding& h, const TradeEntry& t);
// Moves entry k to its place in date order after its date changed; its new index.
std::size_t PlaceByDate(Holding& h, std::size_t k);

// The fee proposed for a purchase or sale (ANLGEB replaces the variable cost of a bond).
double ProposeFee(const FeeSchedule& fees, const TradeEntry& t, const SecurityContext& c,
                  double anlgeb);

// A limit order that the latest price fulfils.
struct FulfilledOrder {
  int holding = 0;  // 0-based
  int kind = 0;
  double limit = 0, price = 0;  // times the price factor
  std::string name;
};
// The orders still valid on `today` whose limit the latest price of their security reached.
std::vector<FulfilledOrder> CheckLimits(Database& db, const Depot& d, PackedDate today);
// The message of a fulfilled order.
std::string FulfilledText(const FulfilledOrder& o);

// Moves holding k of `from` into `to`: appended when `to` has no holding of that security,
// else merged by date with its quantity added. The holding leaves `from`. False (nothing
// moved) when the sum of the quantities or of the entries would not fit.
bool MoveHolding(Depot& from, std::size_t k, Depot& to);

}  // namespace zentar
