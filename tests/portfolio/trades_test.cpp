// The bookkeeping of trade entries and the valuation: realisation in every order, held
// quantities, proposed fees, the time rules of interest, dividends, balance texts, the
// balance of purchases and sales, the purchase analysis and moving holdings.
#include "portfolio/trades.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calendar/calendar.h"
#include "db/adjustments.h"
#include "portfolio/valuation.h"

namespace zentar {
namespace {

TradeEntry Entry(uint8_t kind, int32_t n, PackedDate date, float price, float fee = 0) {
  TradeEntry t;
  t.kind = kind;
  t.quantity = n;
  t.date = date;
  t.price = price;
  t.fee = fee;
  return t;
}

struct Shape {
  uint8_t kind;
  int32_t quantity;
  PackedDate date, second;
};

// Leaves prices and fees out, so the tests can compare how entries were split and ordered and
// check amounts separately.
std::vector<Shape> ShapeOf(const Holding& h) {
  std::vector<Shape> out;
  for (const TradeEntry& t : h.trades) out.push_back({t.kind, t.quantity, t.date, t.second_date});
  return out;
}

// The sizes are asserted first, since the loop indexes both lists.
void ExpectShape(const Holding& h, const std::vector<Shape>& want) {
  std::vector<Shape> got = ShapeOf(h);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].quantity, want[i].quantity);
    EXPECT_EQ(got[i].date, want[i].date);
    EXPECT_EQ(got[i].second, want[i].second);
  }
}

const PackedDate kMar = PackDate(1, 3, 1995), kApr = PackDate(3, 4, 1995),
                 kMay = PackDate(2, 5, 1995), kJun = PackDate(1, 6, 1995);

// Runs the same two purchases and one sale through each order. A lot keeps its purchase date and
// takes the sale's date as its second; the unsold rest follows directly behind its lot as a
// purchase.
TEST(Realise, AssignsLotsInEachOrder) {
  // purchases of 100 at 50 (March) and 50 at 40 (April), a sale of 120 in May
  Holding h{30,
            1,
            {Entry(kPurchase, 100, kMar, 50, 10), Entry(kPurchase, 50, kApr, 40, 10),
             Entry(kSale, 120, kMay, 60, 10)}};
  Holding lifo = h;
  // LIFO takes the 50 of April first and the missing 70 from March, which leaves 30 there.
  Realise(lifo, kLifo, 1);
  ExpectShape(lifo, {{kAssignedLot, 70, kMar, kMay},
                     {kPurchase, 30, kMar, 0},
                     {kAssignedLot, 50, kApr, kMay},
                     {kSale, 120, kMay, 0}});
  EXPECT_FLOAT_EQ(lifo.trades[0].fee + lifo.trades[1].fee, 10);
  EXPECT_FLOAT_EQ(lifo.trades[1].fee, 3);  // 10 * 30 / 100

  Holding fifo = h;
  // FIFO uses up the 100 of March and takes 20 from April, which leaves 30 there.
  Realise(fifo, kFifo, 1);
  ExpectShape(fifo, {{kAssignedLot, 100, kMar, kMay},
                     {kAssignedLot, 20, kApr, kMay},
                     {kPurchase, 30, kApr, 0},
                     {kSale, 120, kMay, 0}});

  // best: the April purchase costs 40.2 a piece, March 50.1: April first
  Holding best = h;
  Realise(best, kBest, 1);
  ExpectShape(best, {{kAssignedLot, 70, kMar, kMay},
                     {kPurchase, 30, kMar, 0},
                     {kAssignedLot, 50, kApr, kMay},
                     {kSale, 120, kMay, 0}});
  Holding worst = h;
  // The dearest purchase goes first, March at 50 + 10 / 100 = 50.1 a piece.
  Realise(worst, kWorst, 1);
  ExpectShape(worst, {{kAssignedLot, 100, kMar, kMay},
                      {kAssignedLot, 20, kApr, kMay},
                      {kPurchase, 30, kApr, 0},
                      {kSale, 120, kMay, 0}});

  // any other order assigns nothing
  Holding none = h;
  Realise(none, 7, 1);
  ExpectShape(none, ShapeOf(h));

  // realising again gives the same: the lots merge back first
  Holding again = lifo;
  Realise(again, kLifo, 1);
  ExpectShape(again, ShapeOf(lifo));
}

// Both purchases cost 50.5 a piece with their fees, 5 / 10 and 10 / 20. On a tie the later one is
// taken, for best and worst alike.
TEST(Realise, BestOfEqualCostsTakesTheLaterPurchase) {
  Holding h{0,
            1,
            {Entry(kPurchase, 10, kMar, 50, 5), Entry(kPurchase, 20, kApr, 50, 10),
             Entry(kSale, 20, kMay, 60)}};
  Realise(h, kBest, 1);
  ExpectShape(h, {{kPurchase, 10, kMar, 0}, {kAssignedLot, 20, kApr, kMay}, {kSale, 20, kMay, 0}});
  Realise(h, kWorst, 1);
  ExpectShape(h, {{kPurchase, 10, kMar, 0}, {kAssignedLot, 20, kApr, kMay}, {kSale, 20, kMay, 0}});
}

// Covers what Realise does before and around the assignment: merging purchases of equal date and
// price, selling more than was bought, and keeping the caller's cursor on the same entry.
TEST(Realise, MergesEqualPurchasesLeavesUncoveredRestsAndFollowsTheCursor) {
  TradeEntry a = Entry(kPurchase, 10, kMar, 50, 1), b = Entry(kPurchase, 15, kMar, 50, 2);
  a.borrowed = 100;
  a.debit_rate = 10;
  b.borrowed = 300;
  b.debit_rate = 6;
  TradeEntry c = Entry(kPurchase, 5, kMar, 51, 1);  // another price: stays apart
  TradeEntry foreign = Entry(kPurchase, 5, kMar, 51, 1);
  foreign.foreign = 1;
  foreign.rate = 1.5f;
  // The purchases add up to 35, so 65 of the sale stay uncovered; the sale keeps its full 100.
  Holding h{0, 1, {a, b, c, foreign, Entry(kSale, 100, kApr, 60)}};
  int cursor = 4;  // on the sale
  Realise(h, kLifo, 1, &cursor);
  ExpectShape(h, {{kAssignedLot, 25, kMar, kApr},
                  {kAssignedLot, 5, kMar, kApr},
                  {kAssignedLot, 5, kMar, kApr},
                  {kSale, 100, kApr, 0}});
  // Merging two purchases removed one entry before the sale, so its index drops from 4 to 3.
  EXPECT_EQ(cursor, 3);
  EXPECT_FLOAT_EQ(h.trades[0].fee, 3);
  EXPECT_FLOAT_EQ(h.trades[0].borrowed, 400);
  // The debit rate of the merged purchase is weighted by the borrowed amounts: 2,800 / 400 = 7.
  EXPECT_FLOAT_EQ(h.trades[0].borrowed * h.trades[0].debit_rate, 100 * 10 + 300 * 6);

  // a split purchase inserts before the cursor
  Holding s{0, 1, {Entry(kPurchase, 100, kMar, 50), Entry(kSale, 40, kApr, 60)}};
  cursor = 1;
  Realise(s, kLifo, 1, &cursor);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(s.trades[cursor].kind, kSale);

  // deleting the sale turns the lot back into a purchase at the next realisation
  Holding whole{100, 1, {Entry(kPurchase, 100, kMar, 50), Entry(kSale, 100, kApr, 60)}};
  Realise(whole, kLifo, 1);
  ExpectShape(whole, {{kAssignedLot, 100, kMar, kApr}, {kSale, 100, kApr, 0}});
  Depot d;
  DeleteTradeEntry(d, whole, 1);
  EXPECT_EQ(whole.quantity, 200);  // the sale's quantity comes back
  Realise(whole, kLifo, 1);
  ExpectShape(whole, {{kPurchase, 100, kMar, 0}});
}

// Purchases and assigned lots add to the quantity held, sales subtract, orders count nothing. A
// change of kind first takes back the old effect and then applies the new one, so turning a
// purchase of 10 into a sale moves 100 to 80.
TEST(HeldQuantity, FollowsKindQuantityAndDeletion) {
  struct Case {
    int from, to;
    int64_t want;
  } cases[] = {
      {kPurchase, kSale, 100 - 20},   {kSale, kPurchase, 100 + 20}, {kTradeNone, kPurchase, 110},
      {kTradeNone, kSale, 90},        {kBuyOrder, kSale, 90},       {kAssignedLot, kSale, 80},
      {kPurchase, kStopLoss, 90},     {kSale, kSellOrder, 110},     {kBuyOrder, kSellOrder, 100},
      {kAssignedLot, kPurchase, 100}, {kPurchase, kPurchase, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    EXPECT_EQ(QuantityAfterKindChange(100, c.from, c.to, 10), c.want);
  }
  // Only the difference of 15 counts, added for a purchase, subtracted for a sale and ignored for
  // an order.
  EXPECT_EQ(QuantityAfterQuantityChange(100, kPurchase, 10, 25), 115);
  EXPECT_EQ(QuantityAfterQuantityChange(100, kSale, 10, 25), 85);
  EXPECT_EQ(QuantityAfterQuantityChange(100, kBuyOrder, 10, 25), 100);

  Depot d;
  d.fees.limit_fees_total = 12;
  Holding h{50, 1, {Entry(kBuyOrder, 5, kMar, 40, 5), Entry(kPurchase, 50, kApr, 40)}};
  // Deleting an order takes its fee of 5 back out of the collected limit fees and leaves the
  // quantity alone.
  DeleteTradeEntry(d, h, 0);
  EXPECT_FLOAT_EQ(d.fees.limit_fees_total, 7);
  EXPECT_EQ(h.quantity, 50);
  DeleteTradeEntry(d, h, 0);
  EXPECT_EQ(h.quantity, 0);
  EXPECT_TRUE(h.trades.empty());
}

TEST(TradeOrder, DatesPlaceEntriesAfterTheirDay) {
  Holding h{
      0,
      1,
      {Entry(kPurchase, 1, kMar, 1), Entry(kPurchase, 2, kApr, 1), Entry(kPurchase, 3, kMay, 1)}};
  // An entry goes behind those of the same day, here to index 2 after the April purchase.
  EXPECT_EQ(InsertByDate(h, Entry(kSale, 4, kApr, 1)), 2u);
  h.trades[0].date = kJun;
  // After its date was changed, the entry moves to its new place and the new index is returned,
  // which callers need to keep pointing at it.
  EXPECT_EQ(PlaceByDate(h, 0), 3u);
  EXPECT_EQ(h.trades[3].quantity, 1);
}

// The variable part is a percentage of the value with a minimum, and the fixed part is added to
// it: 5,000 gives 10 + 50, while 500 gives 10 + 20 because one percent would be just 5.
TEST(ProposeFee, FixedPlusVariableAtLeastTheMinimum) {
  FeeSchedule f{10, 20, 1, 0, 0, 0};
  SecurityContext share;
  EXPECT_DOUBLE_EQ(ProposeFee(f, Entry(kPurchase, 100, kMar, 50), share, 0), 60);
  EXPECT_DOUBLE_EQ(ProposeFee(f, Entry(kPurchase, 10, kMar, 50), share, 0), 30);  // minimum
  EXPECT_DOUBLE_EQ(ProposeFee(f, Entry(kPurchase, 100, kMar, 50), share, 0.5), 60);
  SecurityContext bond;
  bond.bond = true;
  // For a bond the last argument replaces the schedule's percentage unless it is 0; for the share
  // above it has no effect.
  bond.factor = 100;
  // 10,000 nominal at 98.5 %: one percent is 98.5
  EXPECT_NEAR(ProposeFee(f, Entry(kPurchase, 10000, kMar, 0.985f), bond, 0.5), 10 + 49.25, 1e-4);
  EXPECT_NEAR(ProposeFee(f, Entry(kPurchase, 10000, kMar, 0.985f), bond, 0), 10 + 98.5, 1e-4);
  // a foreign purchase converts with its own rate per quotation unit
  SecurityContext dollar;
  dollar.unit = 100;
  TradeEntry t = Entry(kPurchase, 100, kMar, 50);
  t.foreign = 1;
  t.rate = 150;  // DM per 100 units
  // 100 * 50 * 150 / 100 is 7,500 DM, one percent of which is 75.
  EXPECT_DOUBLE_EQ(ProposeFee(f, t, dollar, 0), 10 + 75);
}

// A year counts as complete only when 365 days have been exceeded, so 730 days are one year and
// 365 / 360, and 731 are two years and 1 / 360.
TEST(InterestTime, YearsAndTimeFactor) {
  PackedDate start = PackDate(1, 1, 1995);
  DayNumber d0 = DayNumberFromPackedDate(start);
  auto after = [&](int days) { return PackedDateFromDayNumber(d0 + days); };
  EXPECT_DOUBLE_EQ(YearsBetween(start, after(730)), 1 + 365.0 / 360);
  EXPECT_DOUBLE_EQ(YearsBetween(start, after(731)), 2 + 1.0 / 360);
  EXPECT_DOUBLE_EQ(YearsBetween(start, after(0)), 0);
  ValuationSettings s;
  EXPECT_DOUBLE_EQ(TimeFactor(0, s), 1);  // a purchase made today counts a year
  EXPECT_DOUBLE_EQ(TimeFactor(2.5, s), 2.5);
  s.zzins = true;
  s.zins = 10;
  // With compounding, two years at 10 % grow by 1.1 * 1.1 - 1 = 0.21, which is 2.1 times one
  // year's interest.
  EXPECT_NEAR(TimeFactor(2, s), 2.1, 1e-12);
  EXPECT_DOUBLE_EQ(TimeFactor(0, s), 0);
}

AdjustmentEntry Dividend(PackedDate date, double amount) {
  AdjustmentEntry a;
  a.date = date;
  a.flags = kAdjustDividend;
  SetAdjustmentAmount(a, amount);
  return a;
}

// The credit depends on the year of payment: 50 % for the dividend of 1993 and 10 % for that of
// 1994, so ten pieces bring 15 + 11.
TEST(Dividends, TaxCreditsByYearAndCompounding) {
  SecurityContext c;
  c.adjustments = {Dividend(PackDate(31, 12, 1993), 1), Dividend(PackDate(3, 1, 1994), 1)};
  ValuationSettings s;
  s.st93 = 50;
  s.steuer = 10;
  PackedDate from = PackDate(1, 12, 1993), to = PackDate(1, 2, 1994);
  EXPECT_NEAR(DividendsBetween(c, 10, from, to, s), 10 * 1.5 + 10 * 1.1, 1e-9);
  // after the first date, up to and including the second
  EXPECT_NEAR(DividendsBetween(c, 10, PackDate(31, 12, 1993), PackDate(3, 1, 1994), s), 11, 1e-9);

  ValuationSettings z;
  z.zzins = true;
  z.zins = 10;
  DayNumber paid = DayNumberFromPackedDate(PackDate(3, 1, 1994));
  SecurityContext one;
  one.adjustments = {Dividend(PackDate(3, 1, 1994), 1)};
  // The dividend earns interest from its payment on: 1.1 to the power of 2 + 1 / 360 is about
  // 1.2103.
  EXPECT_NEAR(DividendsBetween(one, 1, from, PackedDateFromDayNumber(paid + 731), z), 1.2103, 5e-5);
}

// The text keeps its width of 18 for any amount. Percentages lose their decimal when they grow,
// stop at -99.9 on the negative side, and turn into asterisks without a cost or when too large.
TEST(BalanceText, EighteenCharacters) {
  ValuationSettings s;
  Accumulators none;
  struct Case {
    double cost, balance;
    const char* text;
  } cases[] = {
      {1000, 50, "    50.00 (  5.0%)"},      {1000, -50, "-   50.00 (- 5.0%)"},
      {100, -500, "-  500.00 (-99.9%)"},     {0, 10, "    10.00 ( *** %)"},
      {1000, 99999, "    99999 (10000%)"},   {100000, 99998.99, " 99998.99 (100.0%)"},
      {1000, 9999999, "  zuviel  ( *** %)"}, {10, 25000, " 25000.00 ( *** %)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string t = BalanceText(c.cost, c.balance, none, s);
    EXPECT_EQ(t.size(), 18u);
    EXPECT_EQ(t, c.text);
  }
}

TEST(Valuation, PurchaseAndSaleBalances) {
  FeeSchedule f{10, 20, 1, 0, 0, 0};
  SecurityContext c;
  c.latest = 60;
  ValuationSettings s;
  s.last_trading_day = kJun;
  s.today = kJun;
  Holding h{30,
            1,
            {Entry(kPurchase, 100, kMar, 50, 10), Entry(kPurchase, 50, kApr, 40, 10),
             Entry(kSale, 120, kMay, 55, 12)}};
  // The entries are now a lot of 70, the rest of 30, a lot of 50 and the sale, so the rest has
  // index 1 and the sale index 3 below.
  Realise(h, kLifo, 1);
  Accumulators acc;
  // the rest of 30 from March: cost 1500 + 3, worth 1800, sale fee 10 + max(20, 18)
  EntryValue rest = ValueEntry(f, h, 1, c, s, acc);
  ASSERT_TRUE(rest.has);
  EXPECT_NEAR(rest.cost, 1503, 1e-4);
  EXPECT_NEAR(rest.balance, 1800 - 1503 - 30, 1e-4);
  // the sale: 50 of April at 40 (fee 10) and 70 of March at 50 (fee 7)
  EntryValue sale = ValueEntry(f, h, 3, c, s, acc);
  ASSERT_TRUE(sale.has);
  EXPECT_NEAR(sale.cost, 50 * 40 + 10 + 70 * 50 + 7, 1e-4);
  EXPECT_NEAR(sale.balance, 120 * 55 - 12 - sale.cost, 1e-4);
  // no balance for lots and orders, nor for purchases without prices
  EXPECT_FALSE(ValueEntry(f, h, 0, c, s, acc).has);
  SecurityContext unpriced;
  EXPECT_FALSE(ValueEntry(f, h, 1, unpriced, s, acc).has);

  DepotTotals t;
  ValueHolding(f, h, c, s, t);
  EXPECT_NEAR(t.value, 30 * 60, 1e-9);
  EXPECT_NEAR(t.unrealised_gains, 267, 1e-4);
  EXPECT_NEAR(t.realised_gains, 6600 - 12 - 5517, 1e-4);

  // a sale of more than was bought: only the covered part counts
  Holding over{-50, 1, {Entry(kPurchase, 50, kMar, 50), Entry(kSale, 100, kApr, 60, 10)}};
  Realise(over, kLifo, 1);
  EntryValue part = ValueEntry(f, over, 1, c, s, acc);
  // The sale is entry 1, as the purchase became a lot whole. Half of it is covered, so half the
  // proceeds and half the fee count: 3,000 - 5 - 2,500 = 495.
  EXPECT_NEAR(part.balance, 50 * 60 - 5 - 2500, 1e-4);

  // BILANZ leaves earlier entries out
  s.bilanz = kMay;
  DepotTotals later;
  ValueHolding(f, h, c, s, later);
  EXPECT_EQ(later.unrealised_gains, 0);
  EXPECT_NEAR(later.realised_gains, t.realised_gains, 1e-9);
}

TEST(Valuation, TwoSalesOnOneDayShareTheirLots) {
  FeeSchedule f;
  SecurityContext c;
  c.latest = 60;
  ValuationSettings s;
  Holding h{0,
            1,
            {Entry(kPurchase, 10, kMar, 50), Entry(kPurchase, 10, kApr, 40),
             Entry(kSale, 10, kMay, 60), Entry(kSale, 10, kMay, 60)}};
  Realise(h, kFifo, 1);
  Accumulators acc;
  // Both sales have the same date, and a lot records only that date. The test therefore checks
  // their sum, 1,200 - 900 = 300, which holds however the lots are shared out.
  double sum = ValueEntry(f, h, 2, c, s, acc).balance + ValueEntry(f, h, 3, c, s, acc).balance;
  EXPECT_NEAR(sum, 20 * 60 - 10 * 50 - 10 * 40, 1e-4);
}

// Works per piece. The cost is 50 + 20 / 100 = 50.2; the price to reach is divided by 0.99 for the
// one percent fee, and the fixed fee of 10 adds 0.1 for each of the 100 pieces.
TEST(PurchaseAnalysis, BreakEvenAndLotYield) {
  FeeSchedule f{10, 0, 1, 0, 0, 0};
  SecurityContext c;
  c.latest = 60;
  ValuationSettings s;
  s.soll = 10;
  PackedDate buy = PackDate(2, 1, 1995);
  DayNumber b = DayNumberFromPackedDate(buy);
  s.today = PackedDateFromDayNumber(b + 731);  // two years and a day
  Holding h{100, 1, {Entry(kPurchase, 100, buy, 50, 20)}};
  PurchaseAnalysis a = AnalysePurchase(f, h, 0, c, s);
  ASSERT_TRUE(a.possible);
  EXPECT_EQ(a.days, 731);
  double t = 2 + 1.0 / 360;
  EXPECT_NEAR(a.cost, 50.2, 1e-9);
  EXPECT_NEAR(a.break_even, 50.2 / 0.99 + 0.1, 1e-9);
  EXPECT_NEAR(a.gain_price, 1.1 * 50.2 / 0.99 + 0.1, 1e-9);
  // The wanted 10 % counts per year here, so it is multiplied by the time held, unlike the single
  // 10 % of gain_price.
  EXPECT_NEAR(a.yield_price, (0.1 * t + 1) * 50.2 / 0.99 + 0.1, 1e-9);
  EXPECT_NEAR(a.current, 60, 1e-9);

  // sold a year later at 60 with a fee of 30
  PackedDate sold = PackedDateFromDayNumber(b + 365);
  h.trades.push_back(Entry(kSale, 100, sold, 60, 30));
  // Realising turns the purchase at index 0 into a lot, and the analysis then uses the sale's
  // price and date instead of the latest price and today.
  Realise(h, kLifo, 1);
  PurchaseAnalysis lot = AnalysePurchase(f, h, 0, c, s);
  ASSERT_TRUE(lot.lot);
  EXPECT_NEAR(lot.sale_price, 60, 1e-9);
  EXPECT_NEAR(lot.sale_fee, 0.3, 1e-9);
  EXPECT_NEAR(lot.gain_percent, (60 - 0.3 - 50.2) / 50.2 * 100, 1e-9);
  EXPECT_NEAR(lot.yield, (60 - 0.3 - 50.2) / 50.2 / YearsBetween(buy, sold) * 100, 1e-9);
  EXPECT_FALSE(AnalysePurchase(f, h, 1, c, s).possible);  // a sale has none
  EXPECT_EQ(AnalysePurchase(f, h, 1, c, s).ColumnYield(), kNoYield);
}

// Moving a holding merges its trades by date into one of the same security, or appends it when the
// target has none.
TEST(MoveHolding, MergesByDateAndAddsQuantities) {
  Depot from, to;
  from.holdings.push_back({30, 7, {Entry(kPurchase, 30, kApr, 10)}});
  to.holdings.push_back({20, 7, {Entry(kPurchase, 10, kMar, 10), Entry(kPurchase, 10, kMay, 10)}});
  ASSERT_TRUE(MoveHolding(from, 0, to));
  EXPECT_TRUE(from.holdings.empty());
  ASSERT_EQ(to.holdings.size(), 1u);
  EXPECT_EQ(to.holdings[0].quantity, 50);
  ExpectShape(to.holdings[0],
              {{kPurchase, 10, kMar, 0}, {kPurchase, 30, kApr, 0}, {kPurchase, 10, kMay, 0}});
  from.holdings.push_back({5, 8, {}});
  ASSERT_TRUE(MoveHolding(from, 0, to));
  EXPECT_EQ(to.holdings.size(), 2u);  // another security: appended
  // The largest 32-bit quantity plus the 50 already there would overflow. The move is refused
  // before either depot is changed.
  from.holdings.push_back({2147483647, 7, {}});
  EXPECT_FALSE(MoveHolding(from, 0, to));  // the sum would not fit
  EXPECT_EQ(from.holdings.size(), 1u);
  EXPECT_EQ(to.holdings[0].quantity, 50);
}

}  // namespace
}  // namespace zentar
