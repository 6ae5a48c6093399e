// Depot records: the password digest, the block bytes of every version, the table of depots in
// the database files, and depot files written and read again (with real price series).
#include "portfolio/depots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "calendar/calendar.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "db/db_test_support.h"
#include "db/identifiers.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "portfolio/accounts.h"
#include "portfolio/trades.h"
#include "portfolio/valuation.h"
#include "portfolio/valuation_settings.h"
#include "test_paths.h"

namespace zentar {
namespace {

// The expected values are written out as formulas with small numbers, so the digest is checked
// against its arithmetic and not against a value it produced itself. Stored digests must keep
// matching the typed password, so a change to the formula would lock depots already saved.
TEST(PasswordDigest, FollowsTheStoredFormula) {
  // "A": s = 1 + 65 = 66, xor 65 << 24, complemented
  EXPECT_EQ(PasswordDigest("A"), ~(66u ^ (65u << 24)));
  // "AB": 1 + 65 + (66 << 3)
  EXPECT_EQ(PasswordDigest("AB"), ~((1u + 65 + (66u << 3)) ^ (65u << 24)));
  // from the twelfth character on the shift wraps around: (3 * 11) mod 32 = 1
  std::string twelve = "AAAAAAAAAAAB";
  // The sum starts at 1, as in the short cases above, and is built here by the test itself in
  // 32-bit unsigned arithmetic, where bits shifted or carried past the top are dropped.
  uint32_t s = 1;
  // The shifts run 0, 3, 6 up to 30 for the first eleven characters; the modulus only matters from
  // the twelfth, which is the B added after the loop.
  for (int i = 0; i < 11; ++i) s += 65u << ((3 * i) % 32);
  s += 66u << 1;
  EXPECT_EQ(PasswordDigest(twelve), ~(s ^ (65u << 24)));
  // Without characters the digest is exactly 0. The formula alone would give the complement of its
  // starting value 1, so the empty password is a case of its own.
  EXPECT_EQ(PasswordDigest(""), 0u);
  EXPECT_EQ(PasswordDigest("   "), 0u);
  // Outer blanks are removed before the digest is formed; that is also why the password of three
  // blanks above counts as empty.
  EXPECT_EQ(PasswordDigest("  GEHEIM "), PasswordDigest("GEHEIM"));
  EXPECT_NE(PasswordDigest("geheim"), PasswordDigest("GEHEIM"));  // capitals come from typing
}

// Builds the depot shared by the block, storage and damage tests. It has three kinds of trade, a
// holding without trades, a negative balance and fractional amounts that a float holds exactly, so
// depots can be compared with == after writing and reading.
Depot Sample() {
  Depot d;
  d.number = "4711-0815";
  d.holder = "Erika Mustermann";
  d.bank = "Sparkasse";
  d.password_digest = PasswordDigest("GEHEIM");
  d.fees = {10, 20, 1, 5, 15, 40};
  // The holding's fields are the quantity, the number of the security and its trades, in this
  // order.
  Holding h{100, 3, {}};
  h.trades.push_back({kPurchase, 150, PackDate(4, 1, 1993), 0, 98.5f, 60, 1, 1.625f, 5000, 9.5f});
  // An order uses the second date for the last day it is valid; purchases and sales leave it 0
  // here.
  h.trades.push_back(
      {kSellOrder, 50, PackDate(5, 1, 1993), PackDate(29, 1, 1993), 120, 5, 0, 0, 0, 0});
  h.trades.push_back({kSale, 50, PackDate(6, 1, 1993), 0, 110, 20, 0, 0, 0, 0});
  d.holdings.push_back(h);
  // An empty holding with security 0 costs 8 bytes in the block and must come back as a holding of
  // its own, not be dropped.
  d.holdings.push_back({0, 0, {}});
  d.accounts = {{"Giro", -50.25}, {"Tagesgeld", 12000}};
  return d;
}

// Encodes the sample, checks its length against a sum made by hand, and decodes it again from the
// rounded block, so the decoder also has to cope with the padding behind the content.
TEST(DepotBlock, RoundTripsEveryFieldAndIsRoundedLikeEveryBlock) {
  Depot d = Sample();
  std::vector<uint8_t> bytes = EncodeDepotBlock(d);
  // 36 fixed bytes, the lengths of the three texts, 24 bytes for each of the two accounts, a
  // holding of 8 bytes with three trades of 31, and the empty holding of 8: 227 bytes in all.
  std::size_t content = 36 + 9 + 16 + 9 + 2 * 24 + (8 + 3 * 31) + 8;
  EXPECT_EQ(DepotContentSize(d), content);
  EXPECT_EQ(bytes.size(),
            static_cast<std::size_t>(RoundedBlockLength(static_cast<int32_t>(content))));
  // The first byte is the version of the layout. The encoder writes 2; the next test covers what
  // the decoder does with 0, 1 and 3.
  EXPECT_EQ(bytes[0], 2);
  Depot back;
  ASSERT_TRUE(DecodeDepotBlock(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back, d);
}

// Blocks of versions 0 and 1 still have to load, with the fields they lack left at zero or empty,
// while cut blocks and a newer version are refused.
TEST(DepotBlock, OlderVersionsAndDamagedBlocks) {
  // version 1: no account count; version 0: trades of 23 bytes as well
  for (int version : {0, 1}) {
    // The old layouts are written field by field, so their byte order is fixed here independently
    // of EncodeDepotBlock.
    ByteWriter w;
    w.U8(static_cast<uint8_t>(version));
    w.Str("OLD");
    w.Str("");
    w.Str("Bank");
    w.U32(1234);  // digest
    // The six fees are 0 to 5 in stored order, so a field read from the wrong place shows a wrong
    // number: limit_fees_total is the fifth and must be 4.
    for (int k = 0; k < 6; ++k) w.F32(static_cast<float>(k));
    w.U16(1);  // one holding
    w.U32(10);
    w.U16(7);
    w.U16(1);  // one trade
    // A trade takes 1 + 4 + 2 + 2 + 4 + 4 + 2 + 4 = 23 bytes up to its exchange rate.
    w.U8(kPurchase);
    w.U32(10);
    w.U16(PackDate(1, 2, 1990));
    w.U16(0);
    w.F32(12.5f);
    w.F32(3);
    w.U16(0);
    w.F32(0);
    // Version 1 adds the borrowed amount and the debit rate, two floats of 4 bytes, which makes
    // the trade 31 bytes long.
    if (version == 1) {
      w.F32(100);
      w.F32(8);
    }
    Depot d;
    // The block ends with the last trade and has no account count, so a decoder that looked for
    // one in these versions would run past the end and fail.
    ASSERT_TRUE(DecodeDepotBlock(w.bytes.data(), w.bytes.size(), d)) << version;
    EXPECT_EQ(d.password_digest, 1234u);
    EXPECT_EQ(d.fees.limit_fees_total, 4.0f);
    ASSERT_EQ(d.holdings.size(), 1u);
    EXPECT_EQ(d.holdings[0].trades[0].price, 12.5f);
    // The version 0 trade has no borrowed amount, so it must read as 0 and not pick up bytes that
    // follow.
    EXPECT_EQ(d.holdings[0].trades[0].borrowed, version == 1 ? 100.0f : 0.0f);
    EXPECT_TRUE(d.accounts.empty());
  }
  std::vector<uint8_t> bytes = EncodeDepotBlock(Sample());
  Depot d;
  // The cuts leave nothing, end inside the depot number, end inside the head, and end behind the
  // head but short of the 227 bytes of content. Each must be noticed from the size passed in.
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{40}, std::size_t{120}})
    EXPECT_FALSE(DecodeDepotBlock(bytes.data(), cut, d)) << cut;
  // The bytes are otherwise complete, so the refusal comes from version 3 alone.
  bytes[0] = 3;
  EXPECT_FALSE(DecodeDepotBlock(bytes.data(), bytes.size(), d));
}

// Fixture for tests on the table of depots: each test starts with a freshly loaded database and
// can compare the table in memory with what Reload brings back from the files.
class DepotTableTest : public testing::DbTest {
 protected:
  // The base fixture has to be set up before the database is loaded. A failed assertion here makes
  // googletest skip the test body.
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(LoadDatabase(db, false));
  }
  // Collects the depot numbers in table order from the loaded catalogue. Called after Reload, it
  // therefore shows what was saved and in which order.
  std::vector<std::string> Numbers() const {
    std::vector<std::string> n;
    for (const DepotRecord& d : db.catalogue.depots) n.push_back(d.texts[0]);
    return n;
  }
};

// Follows three depots through creation, renaming and removal. CreateDepot returns the 1-based
// place in the sorted table, or 0 when it refuses; places of other depots shift whenever a number
// is inserted before them.
TEST_F(DepotTableTest, NumbersAreOrderedByteWiseUniqueAndTrimmed) {
  EXPECT_EQ(CreateDepot(db, "9"), 1);
  EXPECT_EQ(CreateDepot(db, " 10 "), 1);  // "10" sorts before "9"
  // A number of blanks is empty after trimming. It is refused without a message, since the list of
  // reports below holds just the one for the duplicate.
  EXPECT_EQ(CreateDepot(db, "   "), 0);
  EXPECT_EQ(CreateDepot(db, "10"), 0);
  // 0x84 must compare as 132 and not as a negative char, or this number would move to the front.
  EXPECT_EQ(CreateDepot(db, "Z\x84"), 3);  // bytes above 127 sort last
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"10", "9", "Z\x84"}));
  EXPECT_EQ(reports, std::vector<std::string>{"Depot mit dieser Nummer existiert bereits"});
  // RenameDepot takes the place by reference and updates it: "10" at place 1 becomes "99", sorts
  // behind "9" and is now at place 2.
  int j = 1;
  EXPECT_TRUE(RenameDepot(db, j, "99"));
  EXPECT_EQ(j, 2);
  EXPECT_FALSE(RenameDepot(db, j, "9"));
  EXPECT_EQ(reports.back(), "Anderes Depot mit dieser Nummer existiert bereits");
  EXPECT_FALSE(RenameDepot(db, j, " "));
  // The expected messages are cleared so that the last check covers just the reloads and the
  // removal.
  reports.clear();
  ASSERT_TRUE(Reload());
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"9", "99", "Z\x84"}));
  // Place 2 is "99" at this moment, so "9" and the last number remain.
  ASSERT_TRUE(RemoveDepot(db, 2));
  ASSERT_TRUE(Reload());
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"9", "Z\x84"}));
  EXPECT_TRUE(reports.empty()) << reports[0];
}

// Stores the sample, lets it outgrow its block and then shrinks it, reloading in between so that
// comparisons are made with the files and not with memory.
TEST_F(DepotTableTest, AStoredDepotLoadsWithEveryFieldAndGrowsIntoABiggerBlock) {
  int j = CreateDepot(db, "4711-0815");
  Depot d = Sample();
  ASSERT_TRUE(StoreDepot(db, j, d));
  // Forty more trades of 31 bytes raise the content from 227 to 1,467 bytes.
  for (int k = 0; k < 40; ++k) d.holdings[0].trades.push_back(d.holdings[0].trades[0]);
  ASSERT_TRUE(StoreDepot(db, j, d));  // moves to a bigger block
  ASSERT_TRUE(Reload());
  // The unlocked mark does not survive a reload.
  EXPECT_FALSE(db.catalogue.depots[0].unlocked);
  // DepotHead gives the digest by itself; it must agree with the one in the complete depot read
  // next.
  EXPECT_EQ(DepotHead(db, 1).password_digest, d.password_digest);
  EXPECT_EQ(ReadDepot(db, 1), d);
  // accounts alone, without holdings, survive a write of the head
  d.holdings.clear();
  ASSERT_TRUE(StoreDepot(db, 1, d));
  // The depot is released and then written without a Depot being passed, so the accounts read
  // after the reload must have been kept by the database itself.
  ReleaseDepot(db, 1);
  ASSERT_TRUE(WriteDepot(db, 1, false, true));
  ASSERT_TRUE(Reload());
  EXPECT_EQ(ReadDepot(db, 1).accounts, d.accounts);
}

// Checks the refusals one after another: too many depots, a depot too large for a block, and
// changes in read-only mode, which must leave the stored depot as it was.
TEST_F(DepotTableTest, LimitsAndReadOnlyRefuseEveryChange) {
  // The limit is reached with empty records placed straight into the catalogue, without creating
  // files entries for them; they are cleared before real depots are used.
  for (int k = 0; k < kMaxDepots; ++k) db.catalogue.depots.emplace_back();
  EXPECT_EQ(CreateDepot(db, "X"), 0);
  EXPECT_EQ(reports.back(), "Max. Anzahl Depots eingerichtet");
  db.catalogue.depots.clear();
  int j = CreateDepot(db, "A");
  Depot d = ReadDepot(db, j);
  // 8,200 holdings of 8 bytes make 65,600 bytes before the head is counted, above the 65,500 a
  // depot block can take.
  d.holdings.resize(8200);  // 8 bytes each: more than a block holds
  EXPECT_FALSE(StoreDepot(db, j, d));
  reports.clear();
  db.files.read_only = true;
  // Reading still works in read-only mode. The holder is changed in this copy alone, so the empty
  // holder after the reload proves that StoreDepot wrote nothing.
  d = ReadDepot(db, j);
  d.holder = "X";
  EXPECT_EQ(CreateDepot(db, "B"), 0);
  EXPECT_FALSE(StoreDepot(db, j, d));
  EXPECT_FALSE(RenameDepot(db, j, "C"));
  EXPECT_FALSE(RemoveDepot(db, j));
  db.files.read_only = false;
  // One message for each of the four refused calls: create, store, rename and remove.
  EXPECT_EQ(reports, std::vector<std::string>(
                         4, std::string("Änderungen im Read-Only-Modus nicht möglich"_cp)));
  ASSERT_TRUE(Reload());
  EXPECT_EQ(ReadDepot(db, 1).holder, "");
}

// Fills the table up to kMaxDepots through CreateDepot and loads it again, so the largest
// permitted table is known to fit the files.
TEST_F(DepotTableTest, ThousandThirtyOneDepotsLoadAgain) {
  db.check_invariants = false;  // checked below, once
  // Numbers from 10000 upwards have five digits here, so byte order equals numeric order and each
  // new depot lands at the end, at place k + 1.
  for (int k = 0; k < kMaxDepots; ++k) ASSERT_EQ(CreateDepot(db, std::to_string(10000 + k)), k + 1);
  EXPECT_EQ(CreateDepot(db, "X"), 0);
  EXPECT_EQ(CheckDatabaseInvariants(db), std::vector<std::string>{});
  ASSERT_TRUE(Reload());
  EXPECT_EQ(db.catalogue.depots.size(), static_cast<std::size_t>(kMaxDepots));
  EXPECT_EQ(db.catalogue.depots.back().texts[0], std::to_string(10000 + kMaxDepots - 1));
}

// Damages the trade count of a stored depot directly in the data file. Reading must report the
// overrun, keep the head and drop the holding that could not be read in full.
TEST_F(DepotTableTest, ADamagedBlockGivesTheLoadersMessageAndWhatCouldBeRead) {
  int j = CreateDepot(db, "A");
  Depot d = Sample();
  d.holdings[0].security = 0;
  ASSERT_TRUE(StoreDepot(db, j, d));
  // the block claims 5000 trades for its first holding
  const DepotRecord& rec = db.catalogue.depots[0];
  // The count is stored with the low byte first: 0x88 and 0x13 are 0x1388, which is 5000.
  uint8_t many[2] = {0x88, 0x13};
  // A holding begins with 4 bytes of quantity and 2 of security number, so its trade count stands
  // 6 bytes in.
  ASSERT_EQ(WriteAt(db.files.data, rec.block.pos + rec.holdings_offset + 6, many, 2), 0);
  ASSERT_TRUE(Reload());
  Depot back = ReadDepot(db, 1);
  EXPECT_EQ(reports,
            std::vector<std::string>{std::string("Versuch, über Blockende hinauszulesen!"_cp)});
  EXPECT_TRUE(back.holdings.empty());
  // The holder lies before the holdings in the block and is read before the damage is met.
  EXPECT_EQ(back.holder, d.holder);
}

// A depot over the demo data's real series: trades on real trading days at their closes.
class RealDepot : public testing::DbTest {
 protected:
  // Runs the demo tool to write database files into a directory; the shell expands the pattern for
  // the price files. It must run before LoadDatabase on that directory. A failed assertion leaves
  // this helper only, not the test that called it.
  void Demo(const std::string& dir) {
    std::string command =
        std::string(ZENTAR_DEMO_TOOL) + " " + dir + " " + ZENTAR_DEMO_PRICES + "/*.csv";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Returns the index of the security with this identifier, which the tests below take as 0 when
  // there is none.
  int Index(const char* name) { return FindIdentifier(db, name).owner; }
  // Makes a trade from the k-th stored close of a security. The prices must have been loaded with
  // LoadPrices and k must be inside the series, as neither is checked here.
  TradeEntry At(int i, std::size_t k, uint8_t kind, int32_t n, float fee) {
    const SecurityRecord& r = db.Record(i);
    TradeEntry t;
    t.kind = kind;
    t.quantity = n;
    t.date = r.closes[k].date;
    // the file keeps two decimals
    t.price = static_cast<float>(std::round(100.0 * r.closes[k].close / r.price_factor) / 100);
    t.fee = fee;
    return t;
  }
};

// Takes one depot through both forms of storage: the database block, which must return it
// unchanged, and the text file, which is loaded into a second database and returns it with its
// sales already assigned to purchases.
TEST_F(RealDepot, WrittenLoadedSavedAndLoadedIntoAnEmptyDatabaseWithEveryFieldEqual) {
  // The calendar must be ready before IsTradingDay is asked further down.
  InitTradingCalendar();
  Demo(".");
  answer = false;
  ASSERT_TRUE(LoadDatabase(db, false));
  int ibm = Index("IBM"), msft = Index("MICROSOFT");
  ASSERT_TRUE(ibm && msft);
  LoadPrices(db, ibm);
  LoadPrices(db, msft);
  Depot d;
  d.number = "REAL";
  d.holder = "Max Muster";
  d.bank = "Volksbank";
  d.fees = {10, 20, 1, 5, 15, 40};
  Holding a{0, db.Record(ibm).number, {}};
  // Two purchases and a sale of IBM: 100 + 50 - 120 leaves the 30 pieces set as quantity below.
  a.trades = {At(ibm, 100, kPurchase, 100, 60), At(ibm, 120, kPurchase, 50, 35),
              At(ibm, 300, kSale, 120, 70)};
  // An open order is part of the trades but does not change the quantity held. Its second date is
  // the day of a later close, so it too is a real trading day.
  a.trades.push_back(At(ibm, 310, kBuyOrder, 30, 5));
  a.trades.back().second_date = db.Record(ibm).closes[330].date;
  a.quantity = 30;
  Holding m{200, db.Record(msft).number, {At(msft, 5, kPurchase, 200, 50)}};
  d.holdings = {a, m};
  d.accounts = {{"Giro", 1234.56}, {"Sparbuch", -20}};
  for (const TradeEntry& t : a.trades) EXPECT_TRUE(IsTradingDay(DayNumberFromPackedDate(t.date)));
  // The closes are no longer needed from here on; the trades hold their own copies of date and
  // price.
  UnloadPrices(db, ibm);
  UnloadPrices(db, msft);

  int j = CreateDepot(db, "REAL");
  ASSERT_TRUE(StoreDepot(db, j, d));
  ASSERT_TRUE(Reload());
  ASSERT_EQ(ReadDepot(db, 1), d);
  std::string text = DepotFileText(db, d, ValuationSettingsFromConfig(ConfigSettings), true, false);
  // The quantity is right-aligned in eight columns, six blanks before 30.
  EXPECT_NE(text.find("      30 St. IBM"), std::string::npos) << text;
  EXPECT_NE(text.find("Konten: 2\r\n"), std::string::npos);

  std::filesystem::create_directory("other");
  // The second database is made by the same tool from the same prices, so its securities have the
  // same numbers; otherwise the depots could not compare equal at the end.
  Demo("other");
  Database other;
  PrepareDatabase(other);
  other.settings.program_dir = std::filesystem::absolute("other").string();
  other.files.task_file_checked = true;
  ASSERT_TRUE(LoadDatabase(other, false));
  int k = CreateDepot(other, "REAL");
  Depot loaded = ReadDepot(other, k);
  // LoadDepotText returns an empty string on success and the message for the user on failure.
  ASSERT_EQ(LoadDepotText(other, loaded, text), "");
  // the file shows the purchases assigned to the sale (LIFO), as the trade list does
  Depot realised = d;
  // LIFO gives the sale of 120 all 50 of the second purchase and 70 of the first. The first splits
  // into a lot of 70 and a rest of 30, which with the second lot, the sale and the order makes
  // five entries.
  for (Holding& h : realised.holdings) Realise(h, kLifo, 1);
  EXPECT_EQ(realised.holdings[0].trades.size(), 5u);
  EXPECT_EQ(loaded, realised);
  ASSERT_TRUE(StoreDepot(other, k, loaded));
  // loading twice doubles quantities and trades but not the accounts
  ASSERT_EQ(LoadDepotText(other, loaded, text), "");
  // 30 + 30 pieces and 5 + 5 entries: holdings of a security already present are added to, whereas
  // the accounts are replaced by those of the file.
  EXPECT_EQ(loaded.holdings[0].quantity, 60);
  EXPECT_EQ(loaded.holdings[0].trades.size(), 10u);
  EXPECT_EQ(loaded.accounts, d.accounts);
  // This database is local to the test, so the test closes it itself.
  CloseDatabase(other);
}

// The closes of a demo price file as (date, close), read here without the program's code.
std::vector<std::pair<PackedDate, double>> FileCloses(const std::string& file) {
  std::ifstream in(std::string(ZENTAR_DEMO_PRICES) + "/" + file);
  std::vector<std::pair<PackedDate, double>> out;
  std::string line;
  // Drops the heading line.
  std::getline(in, line);
  while (std::getline(in, line)) {
    int y = 0, m = 0, d = 0;
    double close = 0;
    char rest[200] = "";
    // Expects a date and the remaining fields as one word; a line that does not give all four is
    // skipped. The width of 199 leaves room for the terminating zero in rest.
    if (std::sscanf(line.c_str(), "%d-%d-%d,%199s", &y, &m, &d, rest) != 4) continue;
    std::string fields = rest;  // open,high,low,close,volume
    // Cuts off open, high and low. From "5,7,4,6,900" this leaves "6,900", and atof stops at the
    // comma and gives the close 6.
    for (int i = 0; i < 3; ++i) fields = fields.substr(fields.find(',') + 1);
    close = std::atof(fields.c_str());
    out.emplace_back(PackDate(d, m, y), close);
  }
  return out;
}

// Values a depot of indexes, shares and a currency on ten dates and compares the totals with sums
// worked out from the price files alone. It covers dates on which some series have not begun or
// have already ended.
TEST_F(RealDepot, ValuedOnTenRealDatesAsThePriceFilesSay) {
  InitTradingCalendar();
  Demo(".");
  answer = false;
  ASSERT_TRUE(LoadDatabase(db, false));
  struct Held {
    const char* name;
    const char* file;
    int32_t quantity;
    float price, fee;
    double step;  // the database keeps the indexes to a tenth, the others to a hundredth
  } held[] = {{"DAX", "dax-1991-1998.csv", 3, 2200, 15, 0.1},
              {"FTSE 100", "ftse100-1991-1998.csv", 2, 3500, 10, 0.1},
              {"IBM", "ibm-1991-2000.csv", 100, 30, 25, 0.01},
              {"MICROSOFT", "msft-2000-2001.csv", 50, 40, 12, 0.01},
              {"SBI", "sbi-2000-2007.csv", 10, 96, 5, 0.01},
              {"US-DOLLAR/CHF", "usdchf-1996-2001.csv", 1000, 1.3f, 0, 0.0001}};
  // The same purchase date is used for each holding, even for series that start years later; until
  // their first close such holdings must add nothing to the totals.
  const PackedDate bought = PackDate(1, 4, 1996);
  // The fee schedule stays at its defaults, so no selling fee enters the unrealised balance and
  // the plain sum below can match it.
  Depot d;
  for (const Held& h : held) {
    int i = Index(h.name);
    ASSERT_NE(i, 0) << h.name;
    TradeEntry t;
    t.kind = kPurchase;
    t.quantity = h.quantity;
    t.date = bought;
    t.price = h.price;
    t.fee = h.fee;
    d.holdings.push_back({h.quantity, db.Record(i).number, {t}});
  }
  // ten trading days of the currency series, from mid-1996 to its end
  auto days = FileCloses("usdchf-1996-2001.csv");
  ValuationSettings s;
  s.last_trading_day = days.back().first;
  for (int n = 1; n <= 10; ++n) {
    // Picks the last day of each tenth of the series. With 1,000 days this would be index 99 for n
    // = 1 and 999 for n = 10, the end of the series.
    PackedDate on = days[days.size() * static_cast<std::size_t>(n) / 10 - 1].first;
    SCOPED_TRACE(DateText(on));
    double value = 0, gains = 0, losses = 0, tolerance = 0;
    DepotTotals t;
    for (std::size_t k = 0; k < std::size(held); ++k) {
      const Held& h = held[k];
      double latest = -1;
      // The file runs forward in time, so the last close not after the date wins. A series that
      // has ended keeps its final close, and -1 remains if it has not begun.
      for (const auto& [date, close] : FileCloses(h.file))
        if (date <= on) latest = close;
      SecurityContext c = MakeSecurityContext(db, d.holdings[k].security, on);
      // ValueHolding is called even for holdings without a price, so that the totals would show it
      // if they were counted after all.
      ValueHolding(d.fees, d.holdings[k], c, s, t);
      if (latest < 0) continue;  // no price yet: neither value nor balance
      value += h.quantity * latest;
      // Three DAX at 2,200 with a fee of 15 cost 6,615. At a close of 2,500 they are worth 7,500,
      // a gain of 885; losses are added up as positive amounts in their own total.
      double balance = h.quantity * latest - (h.quantity * static_cast<double>(h.price) + h.fee);
      (balance >= 0 ? gains : losses) += std::fabs(balance);
      // A stored close may be off by half its step. For 100 IBM that is 100 * 0.01 / 2 = 0.50, and
      // the allowances of all priced holdings add up.
      tolerance += h.quantity * h.step / 2;
    }
    EXPECT_NEAR(t.value, value, tolerance);
    EXPECT_NEAR(t.unrealised_gains, gains, tolerance);
    EXPECT_NEAR(t.unrealised_losses, losses, tolerance);
    EXPECT_EQ(t.realised_gains + t.realised_losses, 0);
  }
}

// Checks which orders CheckLimits reports against the last stored close, including limits met
// exactly, the last valid day, and an order without a limit.
TEST_F(RealDepot, LimitOrdersReachedByTheLatestPrice) {
  InitTradingCalendar();
  Demo(".");
  answer = false;
  ASSERT_TRUE(LoadDatabase(db, false));
  int ibm = Index("IBM");
  ASSERT_NE(ibm, 0);
  const PackedDate today = PackDate(2, 1, 2001), yesterday = PackDate(1, 1, 2001);
  // Makes an order for ten pieces; valid is its last day, and 0 means it has no end.
  auto order = [&](uint8_t kind, float limit, PackedDate valid) {
    TradeEntry t;
    t.kind = kind;
    t.quantity = 10;
    t.date = PackDate(1, 12, 2000);
    t.price = limit;
    t.second_date = valid;
    return t;
  };
  // the latest IBM close is 84.69
  Holding h{0,
            db.Record(ibm).number,
            {order(kBuyOrder, 84.69f, 0), order(kBuyOrder, 84.5f, 0),
             order(kSellOrder, 84.69f, today), order(kSellOrder, 85, 0), order(kStopLoss, 90, 0),
             order(kBuyOrder, 90, yesterday), order(kSellOrder, 0, 0)}};
  Depot d;
  d.holdings.push_back(h);
  // At 84.69 three orders count: the purchase at 84.69, the sale at 84.69 still valid today, and
  // the stop-loss at 90, as the price is below it. The purchase at 84.50, the sale at 85, the
  // expired order and the one with limit 0 do not.
  std::vector<FulfilledOrder> found = CheckLimits(db, d, today);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].kind, kBuyOrder);
  EXPECT_EQ(found[1].kind, kSellOrder);
  EXPECT_EQ(found[2].kind, kStopLoss);
  EXPECT_EQ(FulfilledText(found[0]),
            std::string("Kaufauftrag, Limit 84.69, erfüllt bei IBM (84.69)"_cp));
}

// Fixture for reading depot text: a share, a bond and a depot that already has a holder, fees and
// an account, so a test can see which of them a file replaces, keeps or leaves alone on failure.
class DepotFile : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(LoadDatabase(db, false));
    InsertSecurity(db, "ALPHA", kTypeShare);
    InsertSecurity(db, "RENTE", kTypeBond);
    d.number = "D";
    d.holder = "Alt";
    // Six different fees, so that a value kept or replaced in the wrong place shows.
    d.fees = {1, 2, 3, 4, 5, 6};
    d.accounts = {{"Giro", 10}};
  }
  Depot d;
};

// Reads a file with the less common forms: zero and negative fees, a bond priced in percent, an
// unknown security, an assigned lot and an order without an end date.
TEST_F(DepotFile, BondPricesZeroFeesAndExchangeRates) {
  const std::string file =
      std::string("Depot   :D\r\nInhaber :  Neu  \r\nBank    :B\r\n") +
      std::string("Gebühren: 0 0.00 -1 7.5 0 0\r\n\r\n"_cp) +
      "    1000 DM  RENTE                Kurs:  nicht\r\n\r\n"
      "1 Handelseintr\x84ge:\r\nAktion ...\r\n"
      "Ankauf          04.01.93    1000       98.50    10.00\r\n\r\n"
      "       5 ??  <unbekannt>          Kurs:\r\n"
      "2 x\r\nAktion\r\n"
      "Ankauf*         04.01.93      10       98.50    10.00  verk. am  06.01.93\r\n"
      "Kaufauftrag     04.01.93      10       98.50     1.00  g\x81lt. bis\r\n";
  ASSERT_EQ(LoadDepotText(db, d, file), "");
  EXPECT_EQ(d.holder, "Neu");
  // Only the fourth value of the fee line is above zero and is taken over; for the others the
  // depot keeps what it had.
  EXPECT_EQ(d.fees, (FeeSchedule{1, 2, 3, 7.5f, 5, 6}));
  ASSERT_EQ(d.holdings.size(), 2u);
  EXPECT_FLOAT_EQ(d.holdings[0].trades[0].price, 0.985f);  // shown in percent of par
  EXPECT_EQ(d.holdings[1].security, 0);
  // The asterisk after Ankauf marks a purchase already assigned to a sale, and the date at the end
  // of its line is that of the sale.
  EXPECT_EQ(d.holdings[1].trades[0].kind, kAssignedLot);
  EXPECT_EQ(d.holdings[1].trades[0].second_date, PackDate(6, 1, 1993));
  // The validity text without a date gives 0, an order with no end.
  EXPECT_EQ(d.holdings[1].trades[1].second_date, 0);
  std::string saved =
      DepotFileText(db, d, ValuationSettingsFromConfig(ConfigSettings), true, false);
  // The price 0.985 in memory must be shown as 98.50 again, or saving and loading would divide it
  // by 100 each time.
  EXPECT_NE(saved.find("       98.50     10.00"), std::string::npos) << saved;
}

// ALPHA quoted in US dollars: its purchases and sales carry an exchange rate in the file.
class ForeignDepotFile : public DepotFile {
 protected:
  void SetUp() override {
    DepotFile::SetUp();
    InsertSecurity(db, "USD", kTypeCurrency);
    int usd = FindIdentifier(db, "USD").owner, alpha = FindIdentifier(db, "ALPHA").owner;
    ASSERT_TRUE(usd && alpha);
    // The currency is stored as the number of its security, not as the index FindIdentifier
    // returns; holdings refer to ALPHA by its number in the same way.
    CurrencyField(db.Record(alpha)) = db.Record(usd).number;
    alpha_number = db.Record(alpha).number;
  }
  // A rate of 0 stands for a trade without an exchange rate and leaves the foreign mark unset.
  TradeEntry Entry(uint8_t kind, PackedDate date, int32_t n, float price, float fee, float rate) {
    TradeEntry t;
    t.kind = kind;
    t.date = date;
    t.quantity = n;
    t.price = price;
    t.fee = fee;
    t.foreign = rate != 0;
    t.rate = rate;
    return t;
  }
  // The trade lines of a text, in their order.
  static std::vector<std::string> TradeLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find("\r\n", at);
      // A last line without a line end is still taken; the next position then lies behind the text
      // and ends the loop.
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (line.starts_with("Ankauf") || line.starts_with("Verkauf")) lines.push_back(line);
      at = end + 2;
    }
    return lines;
  }
  uint16_t alpha_number = 0;
};

// Writes a depot with exchange rates as text and reads it into an empty one, which must equal the
// original after the same LIFO assignment.
TEST_F(ForeignDepotFile, PurchaseAndSaleWithRatesLoadBackEqual) {
  Holding h{40, alpha_number, {}};
  // the sale takes half the purchase: the fee splits without rounding
  h.trades = {Entry(kPurchase, PackDate(2, 1, 2001), 80, 60, 50, 1.6f),
              Entry(kSale, PackDate(1, 3, 2001), 40, 70, 30, 1.7f)};
  d.holdings = {h};
  std::string text = DepotFileText(db, d, ValuationSettingsFromConfig(ConfigSettings), true, false);
  Depot loaded;
  loaded.number = d.number;
  ASSERT_EQ(LoadDepotText(db, loaded, text), "") << text;
  // the file shows the purchase split into the lot the sale took and the rest (LIFO)
  Depot realised = d;
  // The purchase of 80 becomes a lot of 40 and a rest of 40 with a fee of 25 each; both keep the
  // rate 1.6, and the sale is the third entry with 1.7.
  Realise(realised.holdings[0], kLifo, 1);
  ASSERT_EQ(realised.holdings[0].trades.size(), 3u);
  EXPECT_EQ(loaded, realised) << text;
  EXPECT_FLOAT_EQ(loaded.holdings[0].trades[0].rate, 1.6f);
  EXPECT_FLOAT_EQ(loaded.holdings[0].trades[2].rate, 1.7f);
}

// Compares the start of each written trade line character by character. The loader and the
// reader's eye both depend on the columns staying under their heading.
TEST_F(ForeignDepotFile, TradeLinesKeepTheColumnsOfTheHeading) {
  // "(" in column 9, the rate from column 10 in 6 characters, ")" in column 16, the date in
  // column 18 under "Datum", the quantity from 27, the price from 35, the fee from 47
  struct Case {
    TradeEntry entry;
    std::string start;  // columns 1 to 54
  };
  // The four purchases share a day but differ in price, so realising them does not merge them into
  // one line.
  const PackedDate jan = PackDate(2, 1, 2001), mar = PackDate(1, 3, 2001);
  // 99.944 fills the six characters of the rate and 999999 those of the quantity, so the widest
  // values are seen not to push the columns after them.
  const Case cases[] = {
      // dated before the purchases, the sale takes none of them
      {Entry(kSale, jan, 40, 70, 30, 1.7f),
       "Verkauf ( 1.700) 02.01.01     40       70.00     30.00"},
      {Entry(kPurchase, mar, 100, 60, 50, 1.6f),
       "Ankauf  ( 1.600) 01.03.01    100       60.00     50.00"},
      {Entry(kPurchase, mar, 5, 61, 1, 12.5f),
       "Ankauf  (12.500) 01.03.01      5       61.00      1.00"},
      {Entry(kPurchase, mar, 7, 62, 1, 99.944f),
       "Ankauf  (99.944) 01.03.01      7       62.00      1.00"},
      {Entry(kPurchase, mar, 999999, 63.5f, 1234.5f, 0),  // no rate
       "Ankauf  (      ) 01.03.01 999999       63.50   1234.50"},
  };
  Holding h{0, alpha_number, {}};
  for (const Case& c : cases) h.trades.push_back(c.entry);
  d.holdings = {h};
  std::string text = DepotFileText(db, d, ValuationSettingsFromConfig(ConfigSettings), true, false);
  // The literal is divided after \x81 because the c that follows is a hexadecimal digit and would
  // be read as part of the escape.
  EXPECT_NE(text.find("\r\nAktion  (DM/Dev) Datum     St\x81"
                      "ck  Kurs/Limit  Geb\x81hren  Saldo/Laufzeit\r\n"),
            std::string::npos)
      << text;
  std::vector<std::string> lines = TradeLines(text);
  ASSERT_EQ(lines.size(), std::size(cases)) << text;
  for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].substr(0, 54), cases[k].start);
}

// Loads trade lines whose closing parenthesis is one column further right, beside the usual form.
// The extra blank must not disturb the date or the numbers behind it.
TEST_F(ForeignDepotFile, RatesWrittenWithABlankBeforeTheClosingParenthesisLoad) {
  const std::string head = std::string("Depot   :D\r\nInhaber :Neu\r\nBank    :B\r\n") +
                           std::string("Geb\x81hren: 1 1 1 1 1 1\r\n\r\n") +
                           "      60 St. ALPHA                Kurs:\r\n\r\n";
  struct Case {
    std::string line;
    float rate;
  };
  const Case cases[] = {
      {"Ankauf  ( 1.600 ) 02.01.01    100       60.00     50.00", 1.6f},
      {"Ankauf  (12.500 ) 02.01.01    100       60.00     50.00", 12.5f},
      {"Ankauf  ( 1.600) 02.01.01    100       60.00     50.00", 1.6f},
      {"Ankauf  (12.500) 02.01.01    100       60.00     50.00", 12.5f},
      {"Ankauf  (      ) 02.01.01    100       60.00     50.00", 1},  // empty: rate 1
  };
  for (const Case& c : cases) {
    Depot loaded;
    std::string text = head + "1 Handelseintr\x84ge:\r\nAktion\r\n" + c.line + "\r\n";
    ASSERT_EQ(LoadDepotText(db, loaded, text), "") << c.line;
    ASSERT_EQ(loaded.holdings.size(), 1u);
    ASSERT_EQ(loaded.holdings[0].trades.size(), 1u);
    const TradeEntry& t = loaded.holdings[0].trades[0];
    // Parentheses mark the trade as foreign even when nothing stands between them; the rate is
    // then 1.
    EXPECT_EQ(t.foreign, 1) << c.line;
    EXPECT_FLOAT_EQ(t.rate, c.rate) << c.line;
    EXPECT_EQ(t.date, PackDate(2, 1, 2001)) << c.line;
    EXPECT_EQ(t.quantity, 100) << c.line;
    EXPECT_FLOAT_EQ(t.price, 60) << c.line;
    EXPECT_FLOAT_EQ(t.fee, 50) << c.line;
  }
}

// Each text breaks off or goes wrong at another point of the format. The loader must name the
// offending word and leave the depot untouched, even when the head with a new holder and fees was
// read before the error.
TEST_F(DepotFile, BadFilesStopWithTheirMessageAndChangeNothing) {
  const std::string head = std::string("Depot   :D\r\nInhaber :Neu\r\nBank    :B\r\n") +
                           std::string("Gebühren: 1 1 1 1 1 1\r\n"_cp);
  // Announces one trade entry and stops before it, so a case can append a faulty line or leave it
  // out.
  const std::string alpha = "      10 St. ALPHA                Kurs:\r\n1 x\r\nAktion\r\n";
  struct Case {
    std::string text, message;
  };
  // The last text contains a zero byte, so its length is given explicitly, as is that of its
  // message; the word quoted ends at the blank after three bytes.
  const Case cases[] = {
      {"", "Ungültige Datei"},
      {"Depot   :D\r\nInhaber :X\r\n", "Ungültige Datei"},
      {Utf8ToCp437("Depot   :D\r\nInhaber :X\r\nBank    :\r\nGebühren: 1 2 x\r\n"),
       "Ungültige Gebührendefinition x"},
      {head + "zehn St. ALPHA\r\n", "Ungültige Stückzahl zehn"},
      {head + "10 St. BETA\r\n1\r\n", "Unbekannter Wert: BETA"},
      {head + "10 St. ALPHA\r\nviele\r\n", "Ungültige Anzahl Handelseinträge bei ALPHA"},
      {head + alpha, "Ungültige Anzahl Handelseinträge bei ALPHA"},  // the trade line is missing
      {head + alpha + "Kauf 04.01.93 1 1 1\r\n", "Ungültige Bezeichnung: Kauf"},
      {head + alpha + "Ankauf 32.01.93 1 1 1\r\n", "Ungültiges Datum: 32.01.93"},
      {head + alpha + "Ankauf 04.01.93 1,5 1 1\r\n", "Ungültige Stückzahl: 1,5"},
      {head + alpha + "Ankauf 04.01.93 1 x 1\r\n", "Ungültiger Kurs: x"},
      {head + alpha + "Ankauf 04.01.93 1 1\r\n", "Ungültige Gebühr: "},
      {head + alpha + "Stop-Loss 04.01.93 1 1 1 g b 99.99.99\r\n", "Ungültiges Datum: 99.99.99"},
      {head + "Konten: x\r\n", "Ungültige Kontenzahl x"},
      {head + "Konten: 256\r\n", "Ungültige Kontenzahl 256"},
      {head + "Konten: 2\r\nGiro           1\r\n", "Ungültige Kontenzahl 2"},
      {head + "Konten: 1\r\nGiro           viel\r\n", "Ungültiger Kontostand viel"},
      {head + std::string(10000, 'A') + "\r\n", "Ungültige Stückzahl " + std::string(10000, 'A')},
      {head + std::string("\0\x01\x02 \x03\r\n", 6),
       "Ungültige Stückzahl " + std::string("\0\x01\x02", 3)},
  };
  // The same depot is used for the whole loop without being reset, so any change a failed load
  // left behind would show in this comparison.
  const Depot before = d;
  for (const Case& c : cases) {
    std::string cp = Utf8ToCp437(c.message);  // the messages come in code page 437
    EXPECT_EQ(LoadDepotText(db, d, c.text), cp) << c.text.substr(0, 200);
    EXPECT_EQ(d, before);
  }
  // more holdings than a depot block holds
  std::string many = head;
  // 2,200 holdings with one trade each need 2,200 * (8 + 31) = 85,800 bytes, above the 65,500 of a
  // block.
  for (int k = 0; k < 2200; ++k) many += "1 ?? x\r\n1\r\nAktion\r\nAnkauf 04.01.93 1 1 1\r\n";
  EXPECT_NE(LoadDepotText(db, d, many), "");
  EXPECT_EQ(d, before);
}

// A depot block holds 65,500 bytes of content: here 73 bytes and 31 for each trade, so 2,110
// trades. A file that announces more is refused as soon as its count is read, whatever follows.
TEST_F(DepotFile, TradesBeyondADepotBlockStopTheReadingAtTheirCount) {
  const std::string head = std::string("Depot   :D\r\nInhaber :Neu\r\nBank    :B\r\n") +
                           std::string("Gebühren: 1 1 1 1 1 1\r\n"_cp);
  // Writes a holding that announces count entries but contains written of them, followed by any
  // further text, so the announced and the real number can differ.
  auto holding = [&](int count, int written, const std::string& after) {
    std::string text = head + "10 St. ALPHA\r\n" + std::to_string(count) + " x\r\nAktion\r\n";
    for (int k = 0; k < written; ++k) text += "Ankauf 04.01.93 1 1 1\r\n";
    return text + after;
  };
  const std::string too_large = Utf8ToCp437("Depot D ist zu groß für die Datenbank");
  struct Case {
    std::string text, message;
  };
  // 73 + 2,110 * 31 is 65,483 and fits; one more trade makes 65,514. In the fourth case the faulty
  // line after the count would give another message if it were reached, and the last shows that
  // entries of all holdings are added up.
  const Case cases[] = {
      {holding(2110, 2110, ""), ""},
      {holding(2111, 2111, ""), too_large},
      {holding(2111, 0, ""), too_large},  // the entries are not read
      {holding(60000, 0, "zehn St. ALPHA\r\n"), too_large},
      {holding(2000, 2000, "5 St. ALPHA\r\n111 x\r\nAktion\r\n"), too_large},  // added up
  };
  const Depot before = d;
  for (const Case& c : cases) {
    Depot loaded = before;
    EXPECT_EQ(LoadDepotText(db, loaded, c.text), c.message) << c.text.substr(0, 160);
    if (c.message.empty()) {
      ASSERT_EQ(loaded.holdings.size(), 1u);
      EXPECT_EQ(loaded.holdings[0].trades.size(), 2110u);
    } else {
      EXPECT_EQ(loaded, before);
    }
  }
}

// Adds accounts up to the limit. AddAccount returns the 1-based place of the new account and 0
// when no more fit.
TEST(Accounts, AddChangeAndTheLimitOf255) {
  Depot d;
  for (int k = 0; k < kMaxAccounts; ++k) ASSERT_EQ(AddAccount(d), k + 1);
  EXPECT_EQ(AddAccount(d), 0);
  d.accounts[0].balance = -50;
  // ChangeBalance adds the amount to the balance, -50 + 100 = 50, and counts accounts from 1,
  // unlike the vector.
  EXPECT_TRUE(ChangeBalance(d, 1, 100));
  EXPECT_EQ(d.accounts[0].balance, 50);
  RemoveAccount(d, 1);
  EXPECT_EQ(d.accounts.size(), 254u);
}

}  // namespace
}  // namespace zentar
