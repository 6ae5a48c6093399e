// The securities data model: records, price series, adjustments, type data, the identifier
// table, sectors, groups and depots as they are held in memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calendar/calendar.h"

namespace zentar {

enum SecurityType : uint8_t { kTypeShare = 1, kTypeOption = 2, kTypeBond = 3, kTypeCurrency = 4 };
// Display names, entry 0 first ("Eingabe", offered by selection menus before the four types).
std::string_view SecurityTypeName(int type);

struct PriceEntry {
  PackedDate date = 0;
  uint16_t close = 0;
};

struct ExtendedPriceEntry {
  PackedDate date = 0;
  uint16_t open = 0, high = 0, low = 0;  // 0: not known
  int32_t volume = 0;
};

// Kinds of adjustments (flag bits 0-2) and the amount form (bit 3).
constexpr uint8_t kAdjustDividend = 0;
constexpr uint8_t kAdjustSubscription = 1;
constexpr uint8_t kAdjustForeignForm = 0x08;

struct AdjustmentEntry {
  PackedDate date = 0;
  std::array<uint8_t, 6> amount{};  // a 6-byte real, or a float and a rate * 10000
  uint8_t flags = 0;
};

struct ShareData {           // shares and currencies
  uint16_t currency = 0;     // security number of the currency, 0: DM
  uint16_t correlation = 0;  // security number of the reference, 0: none
  uint16_t reserved = 0;
};
struct OptionData {
  bool put = false;
  uint16_t base = 0;
  float strike = 0;
  uint16_t currency = 0;
  float ratio_numerator = 1, ratio_denominator = 1;
  PackedDate expiry = 0;
};
struct BondData {
  float coupon = 0;
  PackedDate coupon_date = 0;
  uint8_t coupons_per_year = 0;
  uint16_t currency = 0;
  PackedDate maturity = 0;
};

struct SecurityRecord {
  int64_t block_pos = 0;
  uint16_t block_len = 0;
  uint8_t version = 5;
  std::string name;
  std::vector<uint32_t> identifiers;  // positions in the identifier pool; the first is the name
  bool series_loaded = false;
  bool modified = false;
  // The head of the block (factor, number ...) changed: the next write is a whole one.
  bool head_changed = false;
  // The series could not be read (its counts run past the block): it stays on disk as it is
  // and the record is never written back.
  bool series_unreadable = false;
  // A block the load could not use: the index keeps pointing where it did (the rest of the
  // program sees an empty block) until the record gets a block of its own.
  bool kept_pointer = false;
  int64_t index_pos = 0;
  uint16_t index_len = 0;
  uint8_t wpkn = 0;    // 1-based position of the WPKN identifier, 0: none
  uint8_t sector = 0;  // 1-based position in the sector list, 0: none
  uint16_t price_factor = 0;
  float eps = 0;  // earnings per share; the unit of a currency
  uint16_t number = 0;
  std::vector<AdjustmentEntry> adjustments;
  uint16_t close_count = 0, extended_count = 0;  // stored counts, loaded or not
  std::vector<PriceEntry> closes;
  std::vector<ExtendedPriceEntry> extended;
  uint16_t price_offset = 0;  // offset of the first close entry in the block
  // What the block on disk holds, so that new closes can be appended in place: the counts
  // and fingerprints of the head (the bytes before the counts) and of the close entries.
  uint16_t disk_close_count = 0, disk_extended_count = 0;
  uint64_t disk_head_print = 0, disk_closes_print = 0;
  SecurityType type = kTypeShare;
  ShareData share;
  OptionData option;
  BondData bond;
};

// The currency reference of a security (a security number, 0 for DM): the field its type
// keeps it in.
inline uint16_t& CurrencyField(SecurityRecord& r) {
  return r.type == kTypeOption ? r.option.currency
         : r.type == kTypeBond ? r.bond.currency
                               : r.share.currency;
}
inline uint16_t CurrencyOf(const SecurityRecord& r) {
  return r.type == kTypeOption ? r.option.currency
         : r.type == kTypeBond ? r.bond.currency
                               : r.share.currency;
}

// Identifier texts of all securities: a pool of (owner, text) entries and an index sorted by
// text. Positions are 1-based and point at the text's length byte; the owner is the 16-bit
// word before it (0: no security owns the text any more).
struct IdentifierTable {
  static constexpr std::size_t kMaxPool = 65520;
  std::vector<uint8_t> pool;
  std::vector<uint32_t> index;

  // Adds an entry; 0 when the pool is full. The text must not be in the table yet.
  uint32_t Add(uint16_t owner, std::string_view text);
  uint32_t Find(std::string_view text) const;
  std::string_view Text(uint32_t pos) const;
  uint16_t Owner(uint32_t pos) const;
  void SetOwner(uint32_t pos, uint16_t owner);
  void Clear() {
    pool.clear();
    index.clear();
  }
};

struct Group {
  std::string name;
  std::vector<std::pair<uint16_t, uint8_t>> members;  // security number, colour
};

struct BlockPointer {
  int64_t pos = 0;
  uint16_t len = 0;
};

// A depot as the database part knows it; the fields are the depot subsystem's.
struct DepotRecord {
  BlockPointer block;
  // A block the load could not use: the index keeps this pointer until the depot is written.
  bool kept_pointer = false;
  BlockPointer index_pointer;
  uint8_t version = 2;
  std::array<std::string, 3> texts;
  std::array<uint8_t, 30> fixed{};  // the first word is the count of account records
  uint16_t holdings_count = 0;
  uint16_t holdings_offset = 0;  // offset of the first holding in the block
  bool body_loaded = false;
  // holdings with their trades (31 bytes each, also for blocks of version 0), then the
  // account records
  std::vector<uint8_t> body;
  bool unlocked = false;  // the password was given in this program run
  uint16_t AccountCount() const { return static_cast<uint16_t>(fixed[0] | fixed[1] << 8); }
};

// The price factor for the first price x (a bond's as a fraction of par).
uint16_t ChoosePriceFactor(SecurityType type, double x);
// x * factor (a bond's percent value / 100), rounded.
long ScaledValue(const SecurityRecord& r, double x);
// Binary search in the extended series: true when found; pos is where the date stands or
// would be inserted (0-based).
bool FindExtendedEntry(const SecurityRecord& r, PackedDate date, std::size_t& pos);

}  // namespace zentar
