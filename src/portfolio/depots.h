// Depots: the records of a depot with its holdings, trade entries and accounts, their bytes
// in the depot blocks of the database, the table of depots (creating, renaming, deleting),
// the password, the "Depot" pull-down with the depot screen, and the depot files (".DPT").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "db/database.h"
#include "ui/menus.h"

namespace zentar {

struct Ui;
struct ValuationSettings;

constexpr std::size_t kMaxDepotNumber = 20;
constexpr std::size_t kMaxHolder = 31;
constexpr std::size_t kMaxBank = 26;
constexpr std::size_t kMaxAccountName = 15;
constexpr int kMaxAccounts = 255;
constexpr int kPasswordLength = 8;
constexpr int kTradeSizeV0 = 23;         // blocks of version 0: no borrowed amount, no debit rate
constexpr uint8_t kPasswordColour = 68;  // red on red
constexpr std::size_t kMaxDepotFile = 4u << 20;  // larger files are no depot files

// The fees of a depot, in the order they are stored.
struct FeeSchedule {
  float fixed_cost = 0;        // per order, DM
  float minimum_fee = 0;       // additional minimum fee, DM
  float variable_percent = 0;  // per order, percent of the order value
  float limit_fee = 0;
  float limit_fees_total = 0;   // limit fees paid so far
  float annual_fees_total = 0;  // annual depot fees paid so far
  std::array<float*, 6> Fields() {
    return {&fixed_cost, &minimum_fee,      &variable_percent,
            &limit_fee,  &limit_fees_total, &annual_fees_total};
  }
  bool operator==(const FeeSchedule&) const = default;
};

enum TradeKind : uint8_t {
  kTradeNone = 0,  // a new entry whose kind is not chosen yet
  kBuyOrder = 1,
  kPurchase = 2,
  kSellOrder = 3,
  kSale = 4,
  kStopLoss = 5,
  kAssignedLot = 6,  // a purchase lot assigned to the sale on its second date
};
// "Kaufauftrag" ... "Ankauf*"; empty for kinds outside 1..6.
std::string_view TradeKindName(int kind);

struct TradeEntry {
  uint8_t kind = kTradeNone;
  int32_t quantity = 0;
  PackedDate date = 0;
  PackedDate second_date = 0;  // orders: valid until; lots: the date of the sale
  float price = 0;             // per piece, or the limit; a bond's as a fraction of par
  float fee = 0;
  uint16_t foreign = 0;  // non-zero: the exchange rate is set
  float rate = 0;        // DM per unit of the security's currency
  float borrowed = 0;
  float debit_rate = 0;  // percent a year on the borrowed amount
  bool operator==(const TradeEntry&) const = default;
};

struct Holding {
  int32_t quantity = 0;   // pieces; a bond's nominal in DM
  uint16_t security = 0;  // security number; 0: not in the database
  std::vector<TradeEntry> trades;
  bool operator==(const Holding&) const = default;
};

struct Account {
  std::string name;  // at most 15 characters
  double balance = 0;
  bool operator==(const Account&) const = default;
};

// One depot as its screens work on it: the stored fields, the holdings and the accounts.
struct Depot {
  std::string number, holder, bank;
  uint32_t password_digest = 0;  // 0: no password
  FeeSchedule fees;
  std::vector<Holding> holdings;
  std::vector<Account> accounts;
  bool operator==(const Depot&) const = default;
};

// All depots, in ascending byte order of their numbers, as the database keeps them.
using DepotTable = std::vector<DepotRecord>;

// The digest stored for a password: blanks around it do not count; 0 for an empty text.
uint32_t PasswordDigest(std::string_view password);

// The bytes of a whole depot block (version 2, padded to its block length), and a block read
// back; false (with the depot as far as it could be read) when the block ends too early or
// has an unknown version.
std::vector<uint8_t> EncodeDepotBlock(const Depot& depot);
bool DecodeDepotBlock(const uint8_t* data, std::size_t size, Depot& depot);
// Content bytes of the depot's block before rounding; above 65535 it cannot be stored.
std::size_t DepotContentSize(const Depot& depot);

// Depot j (1-based) of the database: the head fields alone, or everything with the holdings
// and accounts read from the block. ReadDepot reports a damaged block and gives what could
// be read.
Depot DepotHead(const Database& db, int j);
Depot ReadDepot(Database& db, int j);
// Puts the depot into record j and writes its block; false when it was refused (read-only)
// or does not fit into a block (reported).
bool StoreDepot(Database& db, int j, const Depot& depot);
// Drops the holdings and accounts of depot j from memory.
void ReleaseDepot(Database& db, int j);

// The table: where a number stands, and the changes. Numbers are trimmed and compared byte
// by byte. Each change is written to the database files before it returns; refusals are
// reported with the texts of the depot menu and give 0 / false.
int FindDepot(const Database& db, std::string_view number);
int CreateDepot(Database& db, std::string_view number);
bool RenameDepot(Database& db, int& j, std::string_view number);
bool RemoveDepot(Database& db, int j);

// The depot screens.
uint8_t DepotMenu(Database& db, Ui& ui);
// Lists the depot numbers; current is the chosen depot (0 after Esc).
KeyPress ChooseDepot(Database& db, Ui& ui, int& current, std::string_view title, int left, int top,
                     const ExitKeys& extra = {});
// Asks for a password in a message box: hidden, capitals, at most 8 characters (the eighth
// ends the input). False after Esc; digest is the entered password's.
bool AskPassword(Ui& ui, std::string_view prompt, uint32_t& digest);
// Asks "Passwort:" until the right one or Esc; a depot without password or already
// unlocked opens at once. Unlocks the depot for the program run.
bool UnlockDepot(Database& db, Ui& ui, int j);
// The depot screen of depot j (which follows the depot when its number changes).
KeyPress DepotScreen(Database& db, Ui& ui, int& j);

// Depot files. DepotFileText is the text "Alles sichern" writes (holdings of quantity 0 or
// below too when all_holdings; the yield columns when yields); DepotListText the list "Nur
// Posten listen" writes. SaveDepotFile writes the first, false on a write error (an old file
// of the name stays as it was then).
// LoadDepotText reads such a text (of at most kMaxDepotFile bytes) into the depot and gives ""
// or the message that stopped it; the depot is then as it was. A depot that outgrows its
// database block stops the reading at once.
// The valuation of the yield columns and balances follows settings.
std::string DepotFileText(Database& db, const Depot& depot, const ValuationSettings& settings,
                          bool all_holdings, bool yields);
std::string DepotListText(Database& db, const Depot& depot, const ValuationSettings& settings,
                          bool yields);
bool SaveDepotFile(Database& db, const Depot& depot, const ValuationSettings& settings,
                   const std::string& path, bool all_holdings);
std::string LoadDepotText(Database& db, Depot& depot, std::string_view text);

}  // namespace zentar
